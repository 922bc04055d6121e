// A navigation counts as the player's only right after their click or key,
// and one click lets one page out.
#include <gtest/gtest.h>

#include "ui/behaviour/UserActivation.h"

namespace orv {
namespace {

TEST(UserActivationTest, AClickCountsOnceAndOnlyWithinItsWindow) {
  using namespace std::chrono_literals;
  const UserActivation::Clock::time_point click{100s};
  UserActivation activation;
  EXPECT_FALSE(activation.Consume(click)) << "no click yet";

  activation.Touched(click);
  EXPECT_TRUE(activation.Consume(click + UserActivation::kWindow));
  EXPECT_FALSE(activation.Consume(click + 10ms)) << "spent by the first navigation";

  activation.Touched(click);
  EXPECT_FALSE(activation.Consume(click + UserActivation::kWindow + 1ms)) << "too late";
  activation.Touched(click);
  EXPECT_FALSE(activation.Consume(click - 1ms)) << "a navigation from before the click";
}

}  // namespace
}  // namespace orv
