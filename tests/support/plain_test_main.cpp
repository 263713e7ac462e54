// The main routine of the test programs that need no set-up of their own.
#include <gtest/gtest.h>

#include "tests/support/run_tests.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  return bmi_tests::RunSelectedTests();
}
