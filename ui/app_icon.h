#pragma once
// Window icons made from the embedded icon image at start-up.
#include <windows.h>

#include <string_view>

// The whole .ico file, compiled in.
extern const std::string_view AppIconImage;

// An icon of the requested size, or null on any failure. The image goes
// through a temporary .ico file, which is deleted again.
HICON LoadAppIcon(int width, int height);
