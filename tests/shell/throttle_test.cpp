/*
 * Checks the external-open throttle's admission rule against instants given as millisecond offsets
 * from one base. The first call always passes. Each later call passes only when at least two
 * seconds have passed since the last admitted call.
 */
#include <gtest/gtest.h>

#include <vector>

#include "navigation.h"

namespace brisca::navigation {
namespace {

// Every case's times are offsets from this single base instant.
platform::MonotonicInstant at_millis(std::uint64_t ms) {
  return platform::MonotonicInstant{1000, 0} + platform::Duration::from_millis(ms);
}

struct ThrottleCase {
  const char* name;
  std::vector<std::uint64_t> calls_ms;
  std::vector<bool> admitted;
};

class ThrottleTest : public ::testing::TestWithParam<ThrottleCase> {};

TEST_P(ThrottleTest, AdmitsAtMostOneHandOffEveryTwoSeconds) {
  ExternalOpenThrottle throttle;
  const auto& c = GetParam();
  for (std::size_t i = 0; i < c.calls_ms.size(); ++i) {
    EXPECT_EQ(throttle.allow(at_millis(c.calls_ms[i])), c.admitted[i])
        << "call at " << c.calls_ms[i] << " ms";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Calls, ThrottleTest,
    ::testing::Values(
        ThrottleCase{"FirstCallIsAdmitted", {0}, {true}},
        ThrottleCase{"ExactlyTwoSecondsIsAdmitted", {0, 1500, 2000}, {true, false, true}},
        ThrottleCase{"ARefusalDoesNotExtendTheWait", {0, 1900, 2100}, {true, false, true}},
        ThrottleCase{
            "MeasuredFromTheLastAdmission", {0, 2000, 3999, 4000}, {true, true, false, true}},
        ThrottleCase{"NanosecondsCount", {0, 1999}, {true, false}}),
    [](const auto& info) { return info.param.name; });

TEST(Throttle, AClockThatGoesBackCountsAsNoTimeElapsed) {
  ExternalOpenThrottle throttle;
  EXPECT_TRUE(throttle.allow(at_millis(5000)));
  // An instant before the mark is refused and leaves last_open at 5000 ms, so 7000 ms counts as
  // two seconds on.
  EXPECT_FALSE(throttle.allow(at_millis(0)));
  EXPECT_EQ(throttle.last_open, at_millis(5000));
  EXPECT_TRUE(throttle.allow(at_millis(7000)));
}

TEST(Throttle, TheFirstCallIsAdmittedWhateverTheInstant) {
  ExternalOpenThrottle throttle;
  EXPECT_TRUE(throttle.allow(platform::MonotonicInstant{0, 0}));
}

}  // namespace
}  // namespace brisca::navigation
