/*
 * Maps values read from the game's options file to the indexes of the dialog's box items, giving
 * -1 when no item matches.
 */
#include "ui/behaviour/GameOptions.h"

#include <cstdint>
#include <iterator>

namespace orv {

std::filesystem::path OptionsFileName() { return std::filesystem::current_path() / "system" / "option.ini"; }

int ResolutionItem(int viewportX, int viewportY) {
  // The file may hold any two 32-bit values: their sum is taken in 64 bits.
  const std::int64_t sum = std::int64_t{viewportX} + viewportY;
  for (int item = 0; item < static_cast<int>(std::size(kResolutions)); ++item) {
    // Example: a stored 1024 by 768 sums to 1792 and selects "1024x768". Since only the sum is
    // compared, an unlisted pair such as 1000 by 792 selects the same item.
    if (sum == kResolutions[item].width + kResolutions[item].height) return item;
  }
  return -1;
}

int ChoiceItem(std::span<const TChoice> choices, int value) {
  for (int item = 0; item < static_cast<int>(choices.size()); ++item) {
    if (choices[static_cast<std::size_t>(item)].value == value) return item;
  }
  return -1;
}

int LootItem(int partyLooting) {
  return partyLooting >= 0 && partyLooting < static_cast<int>(std::size(kLootRules)) ? partyLooting : -1;
}

}  // namespace orv
