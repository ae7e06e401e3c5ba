# embed_file(<target> <input> <name> [ASCII_ONLY] [POWERSHELL]): compiles
# <input> into <target> as the constant std::string_view <name>; a PowerShell
# script without its comments and indentation.
function(embed_file target input name)
  cmake_parse_arguments(EMBED "ASCII_ONLY;POWERSHELL" "" "" ${ARGN})
  set(output "${CMAKE_CURRENT_BINARY_DIR}/embedded/${name}.cpp")
  add_custom_command(
    OUTPUT "${output}"
    COMMAND ${CMAKE_COMMAND} -DINPUT=${input} -DOUTPUT=${output} -DNAME=${name}
            -DASCII_ONLY=${EMBED_ASCII_ONLY} -DPOWERSHELL=${EMBED_POWERSHELL} -P ${PROJECT_SOURCE_DIR}/cmake/EmbedFile.cmake
    DEPENDS "${input}" "${PROJECT_SOURCE_DIR}/cmake/EmbedFile.cmake"
    COMMENT "Embedding ${input}"
    VERBATIM)
  target_sources(${target} PRIVATE "${output}")
endfunction()
