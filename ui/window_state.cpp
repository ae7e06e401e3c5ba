#include "ui/window_state.h"

MainWindowState g_state;
