/*
 * Prepares the test process, refuses to run without DISPLAY, then runs the gtest cases under a
 * QApplication.
 */
#include "xcb_helper_main.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "testenv.h"

namespace xcbtest {

int helperMain(int argc, char** argv) {
  t4kvrtest::setUpProcessEnvironment();
  if (std::getenv("DISPLAY") == nullptr) return 2;
  // Set before QApplication exists, as Qt picks its platform when the application is built.
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}

}  // namespace xcbtest
