// Runs the tests that the command line selects, and fails a run that selects
// none: GoogleTest itself passes a run whose filter matches nothing, so a
// renamed or removed test would drop out of a filtered run without a sign.
#pragma once

namespace bmi_tests {

// After testing::InitGoogleTest. Before running anything, every pattern of
// the filter's positive part must select at least one test that will run;
// otherwise prints which pattern selects none and returns 1. A listing
// (--gtest_list_tests) is left alone.
int RunSelectedTests();

}  // namespace bmi_tests
