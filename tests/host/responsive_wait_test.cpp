/*
 * Posts a quit message before waiting. WaitResponsively must end well before its 5000 ms limit and
 * leave WM_QUIT, with its code 7, queued for the caller's loop.
 */
#include "host/responsive_wait.h"

#include <gtest/gtest.h>

namespace {

TEST(WaitResponsively, AQuitMessageEndsTheWaitAndStaysForTheLoop) {
    PostQuitMessage(7);
    const ULONGLONG start = GetTickCount64();
    WaitResponsively(nullptr, 5000);
    EXPECT_LT(GetTickCount64() - start, 4000u) << "the wait went on";
    MSG message;
    ASSERT_TRUE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) << "the quit message was swallowed";
    EXPECT_EQ(message.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(message.wParam, 7u);
}

}  // namespace
