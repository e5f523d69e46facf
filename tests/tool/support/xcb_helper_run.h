#pragma once
// Runs a helper program of the X-display tests (built beside the test
// programs) on an X server that this call starts on a display of its own,
// with Qt's xcb platform. The helper makes its own data folders, and IPC
// names of its own under the calling test's prefix.
//
//   if (!XvfbServer::installed()) GTEST_SKIP() << "Xvfb is not installed";
//   EXPECT_TRUE(xcbtest::runHelper("xcb_progress_helper", 2, 100000));
#include <gtest/gtest.h>

namespace xcbtest {

// Success when the helper ended normally, with 0, having passed `tests`
// cases; its output otherwise. boundMs (scaled as every wait bound) only
// stops a helper that is stuck.
::testing::AssertionResult runHelper(const char* helper, int tests, int boundMs);

}  // namespace xcbtest
