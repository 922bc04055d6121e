// The layout tables both windows are built from: every control lies on its
// window's skin, every name the tests and the player's tools find a control
// by is used once, and every list box offers its whole list.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "ui/behaviour/DialogLayout.h"
#include "ui/behaviour/GameOptions.h"
#include "ui/behaviour/MainWindowLayout.h"

namespace orv {
namespace {

// The skins as the checks assume them: the main window's is 800 by 599 pixels, the dialog's 220 by
// 328.
constexpr TPlace kMainSkin{0, 0, 800, 599};
constexpr TPlace kDialogSkin{0, 0, 220, 328};

::testing::AssertionResult Inside(const TPlace& place, const TPlace& skin, const std::string& name) {
  // A place needs a positive width and height and must lie wholly on the skin. For example, left
  // 100 with width 120 fits the 220-pixel dialog skin, since 100 + 120 ≤ 220, but left 101 does
  // not.
  if (place.width > 0 && place.height > 0 && place.left >= skin.left && place.top >= skin.top &&
      place.left + place.width <= skin.left + skin.width && place.top + place.height <= skin.top + skin.height)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << name << " lies outside its skin or has no size";
}

TEST(LayoutTest, TheMainWindowsControlsLieOnItsSkinUnderNamesOfTheirOwn) {
  using namespace mainlayout;
  std::set<std::string> names;
  // Each named control is checked against the skin and its name recorded; set::insert returns
  // false for a name already in, which flags the repeat.
  const auto place = [&](const char* name, const TPlace& where) {
    EXPECT_TRUE(Inside(where, kMainSkin, name));
    EXPECT_TRUE(names.insert(name).second) << name << " is used twice";
  };
  for (const TGaugeLook& gauge : {kFileGauge, kTotalGauge}) place(gauge.name, gauge.place);
  for (const TCaption& caption : kGaugeCaptions) place(caption.name, caption.place);
  for (const TCaption& caption : {kStatusLine, kDownloadLine, kDetailsLink, kNewsNotice})
    place(caption.name, caption.place);
  for (const TPictureButton& button : kButtons) place(button.name, button.place);
  for (const TPictureStrip& strip : kNewsFrame) place(strip.name, strip.place);
  EXPECT_TRUE(Inside(kNewsPanel, kMainSkin, "the news panel"));
  // The view hangs over the panel's edge by the same margin on every side.
  EXPECT_EQ(kNewsView.left + kNewsView.width, kNewsPanel.width - kNewsView.left);
  EXPECT_EQ(kNewsView.top + kNewsView.height, kNewsPanel.height - kNewsView.top);
}

TEST(LayoutTest, ThePauseButtonCoversNoOtherControl) {
  using namespace mainlayout;
  // Two places overlap when each begins before the other ends on both axes; edges that only touch,
  // as a.left + a.width == b.left, don't count.
  const auto overlap = [](const TPlace& a, const TPlace& b) {
    return a.left < b.left + b.width && b.left < a.left + a.width && a.top < b.top + b.height &&
           b.top < a.top + a.height;
  };
  std::vector<TPlace> others = {kFileGauge.place, kTotalGauge.place, kStatusLine.place, kDownloadLine.place,
                                kNewsPanel};
  for (const TCaption& caption : kGaugeCaptions) others.push_back(caption.place);
  // A button at the pause button's own corner is taken for the pause button itself and left out.
  for (const TPictureButton& button : kButtons)
    if (button.place.left != kPauseButton.place.left || button.place.top != kPauseButton.place.top)
      others.push_back(button.place);
  for (const TPlace& other : others)
    EXPECT_FALSE(overlap(kPauseButton.place, other)) << other.left << "," << other.top;
}

TEST(LayoutTest, TheDialogsControlsLieOnItsSkinAndItsBoxesOfferTheirWholeLists) {
  using namespace dialoglayout;
  // A caption is reported by its English text.
  for (const TCaption& caption : kCaptions) EXPECT_TRUE(Inside(caption.place, kDialogSkin, caption.text.english));
  for (const TComboBoxLook& box : {kResolutionBox, kColorQualityBox, kRefreshRateBox, kLootBox, kSpeedLimitBox,
                                      kLanguageBox})
    EXPECT_TRUE(Inside(box.place, kDialogSkin, box.name));
  for (const TCheckBoxLook& box : {kLowDetailBox, kFullScreenBox, kBackupBox})
    EXPECT_TRUE(Inside(box.place, kDialogSkin, box.name));
  for (const TTextButtonLook& button : {kApplyButton, kCancelButton, kCopyButton})
    EXPECT_TRUE(Inside(button.place, kDialogSkin, button.name));
  // The failure-details texts are checked as bare places, under one shared label.
  for (const TPlace& text : {kCausesText, kLogPathText, kDetailsHeading.place, kLogHeading.place, kTitleBand})
    EXPECT_TRUE(Inside(text, kDialogSkin, "a text of the failure details"));
  EXPECT_TRUE(Inside(kDetailsCross.place, kDialogSkin, kDetailsCross.name));

  // Each list's texts must number as many as its value table has entries, so no item is left
  // without a text or a value.
  EXPECT_EQ(ChoiceTexts(TChoiceList::Resolutions).size(), std::size(kResolutions));
  EXPECT_EQ(ChoiceTexts(TChoiceList::ColorQualities).size(), std::size(kColorQualities));
  EXPECT_EQ(ChoiceTexts(TChoiceList::RefreshRates).size(), std::size(kRefreshRates));
  EXPECT_EQ(ChoiceTexts(TChoiceList::LootRules).size(), std::size(kLootRules));
  const std::vector<std::string> limits = ChoiceTexts(TChoiceList::SpeedLimits);
  ASSERT_EQ(limits.size(), std::size(kSpeedLimits));
  // The speed limits run from no limit first to 10 MB/s last.
  EXPECT_EQ(limits.front(), "No limit");
  EXPECT_EQ(limits.back(), "10 MB/s");
  // The system's language first, then every language by its own name.
  const std::vector<std::string> languages = ChoiceTexts(TChoiceList::Languages);
  EXPECT_EQ(languages, (std::vector<std::string>{"System language", "English", "Deutsch", "Español",
                                                 "Português (Brasil)", "Русский", "简体中文"}));
}

// A dialog text that needs more room grows from its anchor and stops at the
// panel's edge, 8 pixels in from the 220-pixel skin's sides.
TEST(LayoutTest, ADialogTextGrowsFromItsAnchorUpToThePanelsEdge) {
  // needed is the width in pixels the text wants; grown is the place expected back.
  struct Case {
    TAlign anchor;
    TPlace place;
    int needed;
    TPlace grown;
  };
  // Right anchor keeps the right edge at 35 + 56 = 91: needing 70 moves left to 21, and needing
  // 120 stops at the margin with width 91 − 8 = 83. Centre keeps the middle near 116: width 111
  // gives left 116 − 55 = 61, and 300 fills 8 to 212, width 204. Left anchor keeps 100 and stops
  // at 212, width 112.
  const Case cases[] = {
      {TAlign::Right, {35, 146, 56, 13}, 50, {35, 146, 56, 13}},  // fits: as laid out
      {TAlign::Right, {35, 146, 56, 13}, 70, {21, 146, 70, 13}},
      {TAlign::Right, {35, 146, 56, 13}, 120, {8, 146, 83, 13}},
      {TAlign::Centre, {67, 42, 98, 13}, 111, {61, 42, 111, 13}},
      {TAlign::Centre, {67, 42, 98, 13}, 300, {8, 42, 204, 13}},
      {TAlign::Left, {100, 210, 97, 17}, 105, {100, 210, 105, 17}},
      {TAlign::Left, {100, 210, 97, 17}, 150, {100, 210, 112, 17}},
  };
  for (const Case& c : cases) {
    // The skin's width is passed in, so the 8-pixel margin is measured in from both of its sides.
    const TPlace grown = dialoglayout::WidenedPlace(c.place, c.anchor, c.needed, kDialogSkin.width);
    // Comparing as vectors prints all four numbers of a mismatch at once.
    EXPECT_EQ(std::vector<int>({grown.left, grown.top, grown.width, grown.height}),
              std::vector<int>({c.grown.left, c.grown.top, c.grown.width, c.grown.height}))
        << "anchor " << static_cast<int>(c.anchor) << ", " << c.needed << " pixels needed";
  }
}

}  // namespace
}  // namespace orv
