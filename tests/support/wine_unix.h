#pragma once
// Wine's doors to the Linux side, for test code only.
#include "host/text_files.h"

#include <vector>

// The Linux path of a Windows path; empty when Wine cannot map it.
Utf8String UnixPath(const WString& windowsPath);
// Runs a Linux program with the Linux environment of the wine process and
// returns its exit code; -1 when Wine offers no way to run it.
int RunUnixProgram(std::vector<Utf8String> words);
