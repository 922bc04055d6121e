#include "ui/behaviour/DialogLayout.h"

#include "ui/behaviour/GameOptions.h"

namespace orv::dialoglayout {

namespace {

const char* TextOf(const TResolution& item) { return item.text; }
const char* TextOf(const TChoice& item) { return item.text; }
const char* TextOf(const char* item) { return item; }

template <class Items>
std::vector<const char*> Texts(const Items& items) {
  std::vector<const char*> texts;
  for (const auto& item : items) texts.push_back(TextOf(item));
  return texts;
}

}  // namespace

std::vector<const char*> ChoiceTexts(TChoiceList list) {
  switch (list) {
    case TChoiceList::Resolutions:
      return Texts(kResolutions);
    case TChoiceList::ColorQualities:
      return Texts(kColorQualities);
    case TChoiceList::RefreshRates:
      return Texts(kRefreshRates);
    case TChoiceList::LootRules:
      return Texts(kLootRules);
    case TChoiceList::SpeedLimits:
      return Texts(kSpeedLimits);
    case TChoiceList::Channels:
      return {};
  }
  return {};
}

}  // namespace orv::dialoglayout
