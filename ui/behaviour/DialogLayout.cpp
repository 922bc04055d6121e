/*
 * Supplies the texts that each choice box lists, and widens a text's place from its anchor when
 * the text needs more room than the layout gives it.
 */
#include "ui/behaviour/DialogLayout.h"

#include <algorithm>

#include "ui/behaviour/GameOptions.h"
#include "ui/behaviour/WindowLanguage.h"

namespace orv::dialoglayout {

namespace {

// Resolutions are figures, the same in every language.
std::string TextOf(const TResolution& item) { return item.text; }
std::string TextOf(const TChoice& item) { return item.text.Shown(); }
std::string TextOf(const TText& item) { return item.Shown(); }

template <class Items>
std::vector<std::string> Texts(const Items& items) {
  std::vector<std::string> texts;
  for (const auto& item : items) texts.push_back(TextOf(item));
  return texts;
}

}  // namespace

std::vector<std::string> ChoiceTexts(TChoiceList list) {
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
    case TChoiceList::Languages:
      return LanguageBoxTexts();
    // Empty here because the channel titles are filled at run time. The return after the switch
    // covers a value outside the enumeration.
    case TChoiceList::Channels:
      return {};
  }
  return {};
}

// Example: Centre anchor, place {67,42,98,13}, needed 120. Then extra is 22, left moves from 67 to
// 56 and right from 165 to 176, giving {56,42,120,13}. An odd extra puts its spare pixel on the
// right. Clamping to kPanelMargin can leave the width below what is needed.
TPlace WidenedPlace(const TPlace& place, TAlign anchor, int needed, int windowWidth) {
  const int extra = needed - place.width;
  if (extra <= 0) return place;
  int left = place.left;
  int right = place.left + place.width;
  if (anchor == TAlign::Right) {
    left -= extra;
  } else if (anchor == TAlign::Centre || anchor == TAlign::Middle) {
    left -= extra / 2;
    right += extra - extra / 2;
  } else {
    right += extra;
  }
  left = std::max(left, kPanelMargin);
  right = std::min(right, windowWidth - kPanelMargin);
  return {left, place.top, right - left, place.height};
}

}  // namespace orv::dialoglayout
