// The gauge widget: how much of its width the bar fills.
#include <gtest/gtest.h>

#include "support/Exception.h"
#include "ui/qt/BarGauge.h"

namespace orv::test {
namespace {

// FilledPixels counts only exact matches of this colour, so the black background never counts as
// bar.
const QColor kBar(62, 91, 150);

// Renders the widget and counts bar pixels along row 2, the middle row of the 5-pixel-high gauge.
int FilledPixels(TBarGauge& gauge) {
  const QImage picture = gauge.grab().toImage();
  int filled = 0;
  for (int x = 0; x < picture.width(); ++x) filled += picture.pixelColor(x, 2) == kBar ? 1 : 0;
  return filled;
}

struct Fill {
  std::int32_t maximum;
  std::int32_t position;
  int pixels;  // of 430
};

class BarGaugeFillTest : public ::testing::TestWithParam<Fill> {};

TEST_P(BarGaugeFillTest, FillsTheWholePercentageOfItsWidth) {
  TBarGauge gauge(kBar, Qt::black);
  gauge.resize(430, 5);
  gauge.SetMaxValue(GetParam().maximum);
  gauge.SetProgress(GetParam().position);
  EXPECT_EQ(FilledPixels(gauge), GetParam().pixels);
}

// Each case computes pixels as 430 times the whole percentage: 1 of 3 is 33 %, so 430*33/100 =
// 141, where a third would give 143. Positions below zero show no bar, positions above the maximum
// fill the width, and the largest int32 pair still gives 430 without overflowing.
INSTANTIATE_TEST_SUITE_P(Cases, BarGaugeFillTest,
                         ::testing::Values(Fill{100, 0, 0}, Fill{100, 50, 215},
                                           Fill{3, 1, 141},      // 33 % of 430, not a third
                                           Fill{0, 5, 0},        // no maximum: no bar
                                           Fill{100, 150, 430},  // clamped to the maximum
                                           Fill{10, -5, 0}, Fill{2147483647, 2147483647, 430}));

// 172 is 40 % of 430, so the default maximum acts as 100, and the refused SetMaxValue(-1) leaves
// the bar unchanged.
TEST(BarGaugeTest, RefusesANegativeMaximumAndKeepsItsState) {
  TBarGauge gauge(kBar, Qt::black);
  gauge.resize(430, 5);
  gauge.SetProgress(40);
  EXPECT_THROW(gauge.SetMaxValue(-1), Exception);
  EXPECT_EQ(FilledPixels(gauge), 172);
}

}  // namespace
}  // namespace orv::test
