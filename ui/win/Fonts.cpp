/*
 * Makes fonts on first request and keeps them. The three layout styles share one static array made
 * on the first LayoutFont call, and caption fonts are cached by pixel height in a map.
 */
#include "ui/win/Fonts.h"

#include <map>

namespace orv::win {

namespace {

HFONT Make(FontStyle style, int pixels = 11) {
  // A negative height asks for that character height in pixels rather than the cell height.
  return CreateFontW(-pixels, 0, 0, 0, style == FontStyle::Bold ? FW_BOLD : FW_NORMAL, FALSE,
                     style == FontStyle::Underlined, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                     DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, L"MS Sans Serif");
}

}  // namespace

HFONT LayoutFont(FontStyle style) {
  static const HFONT fonts[] = {Make(FontStyle::Plain), Make(FontStyle::Bold), Make(FontStyle::Underlined)};
  // The array follows the enum's order: Plain, Bold, Underlined.
  return fonts[static_cast<int>(style)];
}

HFONT CaptionFont(int pixels) {
  static std::map<int, HFONT> fonts;
  auto [made, added] = fonts.try_emplace(pixels, nullptr);
  if (added) made->second = Make(FontStyle::Bold, pixels);
  return made->second;
}

}  // namespace orv::win
