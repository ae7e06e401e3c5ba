# Run as a script: turns INPUT into a C++ source defining a constant
# std::string_view named NAME. With ASCII_ONLY, a byte above 0x7F or a
# carriage return stops the build. With POWERSHELL, whole-line comments,
# indentation and blank lines are left out: PowerShell needs none of them
# (the scripts hold no here-strings), and in the program they only cost room.
if(POWERSHELL)
  file(READ "${INPUT}" text)
  string(REGEX REPLACE "\n[ \t]+" "\n" text "\n${text}")
  string(REGEX REPLACE "\n#[^\n]*" "" text "${text}")
  string(REGEX REPLACE "\n\n+" "\n" text "${text}")
  string(REGEX REPLACE "^\n" "" text "${text}")
  set(INPUT "${OUTPUT}.ps1")
  file(WRITE "${INPUT}" "${text}")
endif()
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR size "${hex_length} / 2")
string(REGEX MATCHALL ".." bytes "${hex}")
if(ASCII_ONLY)
  foreach(byte IN LISTS bytes)
    if(byte MATCHES "^[89a-f]" OR byte STREQUAL "0d")
      message(FATAL_ERROR "${INPUT}: only ASCII with LF line ends is allowed (found byte 0x${byte})")
    endif()
  endforeach()
endif()
list(TRANSFORM bytes PREPEND "'\\x")
list(TRANSFORM bytes APPEND "'")
list(JOIN bytes "," body)
if(size EQUAL 0)
  set(body "0")
endif()
file(WRITE "${OUTPUT}.tmp"
"// Generated from ${INPUT}; do not edit.
#include <string_view>
namespace { constexpr char bytes[] = {${body}}; }
extern const std::string_view ${NAME}{bytes, ${size}};
")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
