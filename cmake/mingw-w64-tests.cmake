# The tests' toolchain: GoogleTest, Boost.Asio and the tests' own threads
# need the posix thread model.
set(TWK_THREAD_MODEL posix)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
