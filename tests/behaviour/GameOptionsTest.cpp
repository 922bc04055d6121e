// The options dialog's boxes over the game's options file: which item a
// value selects, and what a choice writes back.
#include <gtest/gtest.h>

#include <climits>

#include "fixtures/TempDir.h"
#include "support/IniFile.h"
#include "ui/behaviour/GameOptions.h"
#include "ui/behaviour/OptionsChoices.h"

namespace orv {
namespace {

using test::ReadFileBytes;
using test::TempDir;
using test::WriteFileBytes;

TEST(GameOptionsTest, AValueSelectsItsItemAndAnyOtherValueNone) {
  EXPECT_EQ(ResolutionItem(1024, 768), 2);
  // The item is found by the sum of the two values.
  EXPECT_EQ(ResolutionItem(768, 1024), 2);
  EXPECT_EQ(ResolutionItem(1024, 769), -1);
  EXPECT_EQ(ResolutionItem(INT_MAX, INT_MAX), -1) << "no overflow into another item";
  EXPECT_EQ(ChoiceItem(kRefreshRates, 85), 2);
  EXPECT_EQ(ChoiceItem(kRefreshRates, 0), -1);
  EXPECT_EQ(ChoiceItem(kSpeedLimits, 0), 0) << "no limit is an item of its own";
  EXPECT_EQ(LootItem(4), 4);
  EXPECT_EQ(LootItem(5), -1);
  EXPECT_EQ(LootItem(-1), -1);
}

TEST(GameOptionsTest, ChoicesReadFromTheFileWriteBackItsValuesAndBoxesWithoutOneWriteNothing) {
  TempDir dir;
  const std::string text =
      "[Video]\r\nGamePlayViewportX=1280\r\nGamePlayViewportY=1024\r\nColorBits=16\r\nRefreshRate=75\r\n"
      "IsKeepMinFrameRate=false\r\nStartupFullScreen=true\r\n; the game's own comment\r\n[Game]\r\nPartyLooting=3\r\n";
  WriteFileBytes(dir / "option.ini", text);
  TIniFile ini(dir / "option.ini");
  OptionsChoices choices;
  ReadGameOptions(ini, choices);
  EXPECT_EQ(choices, (OptionsChoices{4, 1, 1, false, true, 3, false, -1}));
  WriteGameOptions(ini, choices);
  EXPECT_EQ(ReadFileBytes(dir / "option.ini"), text);

  OptionsChoices none;
  none.lowDetail = true;
  WriteGameOptions(ini, none);
  OptionsChoices after;
  ReadGameOptions(ini, after);
  EXPECT_EQ(after, (OptionsChoices{4, 1, 1, true, false, 3, false, -1}));
}

}  // namespace
}  // namespace orv
