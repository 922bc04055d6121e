#include "ui/win/Fonts.h"

namespace orv::win {

namespace {

HFONT Make(FontStyle style) {
  return CreateFontW(-11, 0, 0, 0, style == FontStyle::Bold ? FW_BOLD : FW_NORMAL, FALSE,
                     style == FontStyle::Underlined, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                     DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, L"MS Sans Serif");
}

}  // namespace

HFONT LayoutFont(FontStyle style) {
  static const HFONT fonts[] = {Make(FontStyle::Plain), Make(FontStyle::Bold), Make(FontStyle::Underlined)};
  return fonts[static_cast<int>(style)];
}

}  // namespace orv::win
