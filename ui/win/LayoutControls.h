#pragma once
// The layout table's words as Win32's.
#include <windows.h>

#include <cctype>
#include <string>

#include "ui/behaviour/Layout.h"
#include "ui/win/Fonts.h"

namespace orv::win {

// A system check box's square and the gap after it: its text has the rest.
inline constexpr int kCheckMarkRoom = 18;

inline RECT Rect(const TPlace& place) {
  return {place.left, place.top, place.left + place.width, place.top + place.height};
}

inline COLORREF Colour(const TColour& colour) {
  return RGB(static_cast<BYTE>(colour.red), static_cast<BYTE>(colour.green), static_cast<BYTE>(colour.blue));
}

inline UINT Alignment(TAlign align) {
  switch (align) {
    case TAlign::Centre:
      return DT_CENTER;
    case TAlign::Right:
      return DT_RIGHT;
    case TAlign::Middle:
      return DT_CENTER | DT_VCENTER;
    case TAlign::Left:
      break;
  }
  return DT_LEFT;
}

inline FontStyle Style(TTextStyle style) {
  switch (style) {
    case TTextStyle::Bold:
      return FontStyle::Bold;
    case TTextStyle::Underlined:
      return FontStyle::Underlined;
    case TTextStyle::Plain:
      break;
  }
  return FontStyle::Plain;
}

// A picture's resource name: its file's name, without ".png", in upper case.
inline std::wstring ResourceName(const char* picture) {
  std::wstring name;
  for (const char* c = picture; *c; ++c) name += static_cast<wchar_t>(std::toupper(static_cast<unsigned char>(*c)));
  return name;
}

}  // namespace orv::win
