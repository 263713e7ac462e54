// The test programs run in the program's own floating-point environment:
// Windows x64 starts with a 53-bit x87 significand, which would change every
// extended result.
#include <gtest/gtest.h>

#include "bmi/extended.h"
#include "tests/support/run_tests.h"

int main(int argc, char** argv) {
  bmi::InitializeFloatingPoint();
  testing::InitGoogleTest(&argc, argv);
  return bmi_tests::RunSelectedTests();
}
