#pragma once
// The options dialog's and the failure details box's controls, once for
// every toolkit. Both lie on the dialog skin, 220 by 328 pixels.
#include <string>
#include <vector>

#include "ui/behaviour/Layout.h"

namespace orv::dialoglayout {

inline constexpr const char* kSkin = "dialog";
inline constexpr TColour kTextColour{202, 202, 202};
inline constexpr TColour kButtonTextColour{232, 232, 232};
// Frames a text button while the pointer is over it.
inline constexpr TColour kHoverFrameColour{133, 157, 179};
inline constexpr TColour kComboBackground{47, 60, 83};
inline constexpr TColour kCheckBackground{34, 53, 83};
// The margin of the skin around the dialog's panel: a text that needs more
// room than its place grows from its anchor but stays inside it.
inline constexpr int kPanelMargin = 8;

// ---------------------------------------------------------------- options dialog

// The skin's title band carries no words (scripts/erase-skin-title.sh makes
// a reskin's so): each box draws its own title there, clear of the details
// box's cross on the band's right.
inline constexpr TColour kTitleColour{170, 148, 96};
inline constexpr TPlace kTitleBand{30, 8, 160, 26};
inline constexpr TCaption kOptionsTitle{"Title", "Options", kTitleBand, kTitleColour, TAlign::Centre, TTextStyle::Bold};

inline constexpr TCaption kCaptions[] = {
    {"", "Updater settings ", {67, 42, 98, 13}, kTextColour, TAlign::Centre, TTextStyle::Bold},
    {"", "Download speed limit :", {8, 81, 138, 13}, kTextColour, TAlign::Right, TTextStyle::Plain},
    {"", "Language :", {16, 103, 59, 13}, kTextColour, TAlign::Right, TTextStyle::Plain},
    {"", "Game settings ", {73, 128, 85, 13}, kTextColour, TAlign::Centre, TTextStyle::Bold},
    {"", "Resolution :", {35, 146, 56, 13}, kTextColour, TAlign::Right, TTextStyle::Plain},
    {"", "Color quality :", {28, 168, 63, 13}, kTextColour, TAlign::Right, TTextStyle::Plain},
    {"", "Refresh rate :", {27, 190, 64, 13}, kTextColour, TAlign::Right, TTextStyle::Plain},
    {"", "Loot :", {32, 249, 27, 13}, kTextColour, TAlign::Right, TTextStyle::Plain},
};

// The boxes that choose from a list, and what each offers.
// Channels: filled at run time with the offered channels' titles.
enum class TChoiceList { Resolutions, ColorQualities, RefreshRates, LootRules, SpeedLimits, Languages, Channels };
// The texts a list offers as shown, in the order of the choices' indexes.
std::vector<std::string> ChoiceTexts(TChoiceList list);

// The layout is measured in MS Sans Serif. Where another font or a language
// needs more room (needed: the text's width, and a check box's square), a
// text's place grows from its anchor instead of the text being cut off, up
// to the panel's edge in a window windowWidth wide; what still does not fit
// is shortened with an ellipsis.
TPlace WidenedPlace(const TPlace& place, TAlign anchor, int needed, int windowWidth);
// Made, and tabbed through, in the order resolution, colour quality, refresh
// rate, Low Detail, FullScreen, loot, backup, speed limit, language.
struct TComboBoxLook {
  const char* name;
  TPlace place;
  TChoiceList items;
  bool framed;
};
inline constexpr TComboBoxLook kResolutionBox{"ComboBox1", {100, 143, 93, 21}, TChoiceList::Resolutions, false};
inline constexpr TComboBoxLook kColorQualityBox{"ComboBox2", {100, 165, 93, 21}, TChoiceList::ColorQualities, false};
inline constexpr TComboBoxLook kRefreshRateBox{"ComboBox3", {100, 187, 93, 21}, TChoiceList::RefreshRates, true};
inline constexpr TComboBoxLook kLootBox{"ComboBox4", {66, 246, 127, 21}, TChoiceList::LootRules, true};
inline constexpr TComboBoxLook kSpeedLimitBox{"ComboBox5", {150, 78, 58, 21}, TChoiceList::SpeedLimits, false};
inline constexpr TComboBoxLook kLanguageBox{"ComboBox6", {80, 100, 120, 21}, TChoiceList::Languages, false};

struct TCheckBoxLook {
  const char* name;
  TText text;
  TPlace place;
};
inline constexpr TCheckBoxLook kLowDetailBox{"CheckBox1", "Low Detail", {100, 210, 97, 17}};
inline constexpr TCheckBoxLook kFullScreenBox{"CheckBox2", "FullScreen", {100, 227, 97, 17}};
inline constexpr TCheckBoxLook kBackupBox{"CheckBox3", "Create Backup before update", {8, 58, 204, 17}};

// The release channel box, below the language, shown only when the
// patch server offers more than one channel (ui/behaviour/ChannelChoice.h);
// its items are the channels' titles. While it shows, every control from
// kGameSettingsTop down moves down by kChannelRowShift.
inline constexpr TCaption kChannelCaption{
    "", "Release channel :", {8, 126, 115, 13}, kTextColour, TAlign::Right, TTextStyle::Plain};
inline constexpr const char* kChannelBoxName = "ComboBox7";
inline constexpr TPlace kChannelBoxPlace{128, 123, 72, 21};
inline constexpr int kGameSettingsTop = 127;
inline constexpr int kChannelRowShift = 18;

inline constexpr TTextButtonLook kApplyButton{"SpeedButton1", "Apply", {48, 290, 59, 25}};
inline constexpr TTextButtonLook kCancelButton{"SpeedButton2", "Cancel", {114, 290, 59, 25}};

// ---------------------------------------------------------------- failure details box

inline constexpr TCaption kDetailsTitle{"Title", "Details", kTitleBand, kTitleColour, TAlign::Centre, TTextStyle::Bold};

inline constexpr TCaption kDetailsHeading{
    "", "Why the update failed", {16, 40, 188, 14}, kTextColour, TAlign::Centre, TTextStyle::Plain};
inline constexpr TCaption kLogHeading{
    "", "The log file:", {16, 200, 188, 14}, kTextColour, TAlign::Left, TTextStyle::Plain};
// Read-only texts on kCheckBackground.
inline constexpr TPlace kCausesText{16, 58, 188, 136};
inline constexpr TPlace kLogPathText{16, 216, 188, 34};
inline constexpr TTextButtonLook kCopyButton{"Copy", "Copy", {80, 256, 59, 25}};
inline constexpr TPictureButton kDetailsCross{"Close", "close", {190, 12, 20, 20}};

}  // namespace orv::dialoglayout
