/*
 * Sets up the per-process environment, picks the offscreen Qt platform unless one is already set,
 * and runs every test under one QApplication.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "testenv.h"

// Widget tests run without a display.
int main(int argc, char** argv) {
  t4kvrtest::setUpProcessEnvironment();
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
