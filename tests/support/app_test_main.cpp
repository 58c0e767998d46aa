// Test main for tests that show windows: a Qt application named as the
// program is, and the one application object the receiver's icon comes from.
#include <gtest/gtest.h>

#include "framework.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ScopedAppContext qt("Polvane");
  CWinApp app("Polvane");
  return RUN_ALL_TESTS();
}
