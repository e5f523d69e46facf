/*
 * Gives this process its own test environment, then runs every test.
 */
#include <gtest/gtest.h>

#include "testenv.h"

int main(int argc, char** argv) {
  t4kvrtest::setUpProcessEnvironment();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
