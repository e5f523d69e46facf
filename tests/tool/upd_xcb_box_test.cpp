// The boxes of an update on a real X display, touched as the operator
// touches them: the cases of xcb_box_helper, run on Qt's xcb platform
// against an X server (Xvfb) that this test starts on a display of its own.
// The other update tests answer their boxes through the box's responder,
// which runs no dialog: what shows, covers or blocks a box on the screen
// is seen only here.
#include <gtest/gtest.h>

#include "xcb_helper_run.h"
#include "xvfb_server.h"

TEST(XcbBox, TheBoxOfALinkDroppedInTheDownloadClosesAtOneTouch) {
  if (!XvfbServer::installed()) GTEST_SKIP() << "Xvfb is not installed (scripts/deps installs it)";
  EXPECT_TRUE(xcbtest::runHelper("xcb_box_helper", 1, 100000));
}
