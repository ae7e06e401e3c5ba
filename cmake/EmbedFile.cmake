# Run as a script: turns INPUT into a C++ source defining a constant
# std::string_view named NAME.
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR size "${hex_length} / 2")
string(REGEX MATCHALL ".." bytes "${hex}")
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
