// What the operator sees of a flashing and of the download's sends on a
// real X display: the cases of xcb_progress_helper, run on Qt's xcb
// platform against an X server (Xvfb) that this test starts on a display
// of its own. The other progress tests run on the offscreen platform,
// where a shown widget is painted whenever it is asked; on an X display a
// window is mapped and painted only when the event loop serves the
// server's events.
#include <gtest/gtest.h>

#include "xcb_helper_run.h"
#include "xvfb_server.h"

TEST(XcbProgress, TheDialogIsOnTheXDisplayThroughEveryLoaderStepAndEverySend) {
  if (!XvfbServer::installed()) GTEST_SKIP() << "Xvfb is not installed (scripts/deps installs it)";
  EXPECT_TRUE(xcbtest::runHelper("xcb_progress_helper", 2, 100000));
}
