// The outline of a skin: the key colour is the top-left pixel's, the top
// byte never counts, and a picture too small for its size gives nothing.
#include <gtest/gtest.h>

#include <vector>

#include "ui/behaviour/SkinShape.h"

namespace orv {
namespace {

bool operator==(const SkinRun& a, const SkinRun& b) { return a.left == b.left && a.right == b.right && a.y == b.y; }

TEST(SkinShapeTest, KeepsRunsOfEveryPixelNotOfTheKeyColour) {
  constexpr std::uint32_t K = 0x00FF00FF;  // the key, from the top-left pixel
  constexpr std::uint32_t k = 0xFFFF00FF;  // the key with another top byte
  constexpr std::uint32_t s = 0x00123456;
  const std::vector<std::uint32_t> pixels = {
      K, s, s, K,  //
      s, k, s, s,  //
      K, K, K, K,  //
  };
  const std::vector<SkinRun> expected = {{1, 3, 0}, {0, 1, 1}, {2, 4, 1}};
  const std::vector<SkinRun> runs = SkinRuns(pixels, 4, 3);
  ASSERT_EQ(runs.size(), expected.size());
  for (std::size_t i = 0; i < runs.size(); ++i) EXPECT_TRUE(runs[i] == expected[i]) << i;
}

TEST(SkinShapeTest, APictureShorterThanItsSizeOrOfNoSizeHasNoOutline) {
  const std::vector<std::uint32_t> pixels(5, 0x123456);
  EXPECT_TRUE(SkinRuns(pixels, 3, 2).empty());
  EXPECT_TRUE(SkinRuns(pixels, 0, 1).empty());
  EXPECT_TRUE(SkinRuns(pixels, 5, -1).empty());
  EXPECT_TRUE(SkinRuns({}, 1, 1).empty());
}

}  // namespace
}  // namespace orv
