# The program's toolchain: the win32 thread model, whose runtime is the
# smaller one; the program starts no C++ threads.
set(TWK_THREAD_MODEL win32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
