#pragma once
// The game's own settings that the options dialog edits, in the game's
// options file, and how their values map to the items of the dialog's boxes.
#include <filesystem>
#include <span>

#include "i18n/Texts.h"

namespace orv {

// system/option.ini in the current directory (the game folder) of this moment.
std::filesystem::path OptionsFileName();

// An item of a box and the value that selects it and that it writes.
struct TChoice {
  TText text;
  int value;
};

// A resolution item: selected by the sum of the two sides alone, as the
// game's own options screen stores pairs that no item lists.
struct TResolution {
  const char* text;
  int width;
  int height;
};

inline constexpr TResolution kResolutions[] = {
    {"640x480", 640, 480},   {"800x600", 800, 600},    {"1024x768", 1024, 768},
    {"1280x960", 1280, 960}, {"1280x1024", 1280, 1024},
};
inline constexpr TChoice kColorQualities[] = {{"32 Bit", 32}, {"16 Bit", 16}};
// The launcher's download speed limits, in MB/s; 0 for none.
inline constexpr TChoice kSpeedLimits[] = {{"No limit", 0}, {"1 MB/s", 1}, {"2 MB/s", 2}, {"5 MB/s", 5}, {"10 MB/s", 10}};
inline constexpr TChoice kRefreshRates[] = {{"60 hz", 60}, {"75 hz", 75}, {"85 hz", 85}, {"100 hz", 100}};
// The looting rule is stored as the item's index.
inline constexpr TText kLootRules[] = {"Finders Keepers", "Random", "Random including spoil", "By turn",
                                             "By turn including spoil"};

// The index of the item a value selects; -1 when none does.
int ResolutionItem(int viewportX, int viewportY);
int ChoiceItem(std::span<const TChoice> choices, int value);
int LootItem(int partyLooting);

}  // namespace orv
