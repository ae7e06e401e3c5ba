#include "ui/display_scale.h"
#include "ui/startup.h"

#include <cstdlib>

// The program throws nothing, so a terminate can only mean a bug. The
// library's handler would print the exception's demangled name, and bring a
// demangler and printf with it: a third of the program's size.
namespace __gnu_cxx {
void __verbose_terminate_handler() { std::abort(); }
}  // namespace __gnu_cxx

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand) {
    // DLLs that the shell loads later come from the system directory only.
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
    DeclareDpiAwareness();
    return RunTarnwick(instance, showCommand);
}
