/*
 * Checks the test filter against the registered tests before GoogleTest runs them. The filter is
 * cut at its first '-' into wanted and excluded patterns, each test's full name is matched against
 * both lists here, and a tally is kept per wanted pattern. A tally of zero is reported on stderr
 * and ends the run with 1 before any test starts. GoogleTest's flags must be parsed by then, as
 * the filter is read from them.
 */
#include "tests/support/run_tests.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace bmi_tests {
namespace {

// Empty pieces are dropped, so "a::b:" gives "a" and "b", and an empty text gives no patterns.
std::vector<std::string> Split(std::string_view text) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find(':', start), text.size());
    if (end > start) parts.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// GoogleTest's filter patterns: '*' any run of characters, '?' any one.
bool Matches(std::string_view pattern, std::string_view name) {
  std::size_t p = 0, n = 0, star = std::string_view::npos, resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = n;
    } else if (star != std::string_view::npos) {
      // On a mismatch the latest '*' takes in one more character and matching resumes after it:
      // "*ab" on "aab" fails at the second 'a', then restarts at index 1 and succeeds.
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

// GoogleTest leaves out a test whose suite or own name starts with
// "DISABLED_", also after a parameterised instance's "Prefix/".
bool Disabled(std::string_view name) {
  return name.starts_with("DISABLED_") || name.find("/DISABLED_") != std::string_view::npos;
}

bool MatchesAny(const std::vector<std::string>& patterns, std::string_view name) {
  for (const auto& pattern : patterns) {
    if (Matches(pattern, name)) return true;
  }
  return false;
}

}  // namespace

int RunSelectedTests() {
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();

  // The filter as GoogleTest reads it: "POSITIVE[-NEGATIVE]", each a list of
  // patterns separated by ':'; an empty positive part selects every test.
  const std::string filter = GTEST_FLAG_GET(filter);
  const std::size_t dash = filter.find('-');
  // Without a dash the length is npos, which takes the whole filter.
  std::vector<std::string> positive = Split(std::string_view(filter).substr(0, dash));
  const std::vector<std::string> negative =
      dash == std::string::npos ? std::vector<std::string>{} : Split(std::string_view(filter).substr(dash + 1));
  if (positive.empty()) positive.emplace_back("*");
  const bool runDisabled = GTEST_FLAG_GET(also_run_disabled_tests);

  std::vector<int> selected(positive.size(), 0);
  const testing::UnitTest& unit = *testing::UnitTest::GetInstance();
  for (int s = 0; s < unit.total_test_suite_count(); ++s) {
    const testing::TestSuite& suite = *unit.GetTestSuite(s);
    for (int t = 0; t < suite.total_test_count(); ++t) {
      const testing::TestInfo& test = *suite.GetTestInfo(t);
      const std::string name = std::string(suite.name()) + "." + test.name();
      // Suite and test are checked apart, since in the joined name a test's own prefix would
      // follow the dot and be missed.
      const bool disabled = Disabled(suite.name()) || Disabled(test.name());
      if ((disabled && !runDisabled) || MatchesAny(negative, name)) continue;
      // No stop at the first match: overlapping patterns must each be credited.
      for (std::size_t i = 0; i < positive.size(); ++i) {
        if (Matches(positive[i], name)) ++selected[i];
      }
    }
  }
  bool missing = false;
  for (std::size_t i = 0; i < positive.size(); ++i) {
    if (selected[i] == 0) {
      std::fprintf(stderr, "No test to run: the filter's pattern \"%s\" selects none of this program's %d tests\n",
                   positive[i].c_str(), unit.total_test_count());
      missing = true;
    }
  }
  if (missing) return 1;

  const int status = RUN_ALL_TESTS();
  // GoogleTest settles which tests run inside RUN_ALL_TESTS, so this count is read only
  // afterwards.
  if (unit.test_to_run_count() == 0) {
    std::fprintf(stderr, "No test ran (filter \"%s\")\n", filter.c_str());
    return 1;
  }
  return status;
}

}  // namespace bmi_tests
