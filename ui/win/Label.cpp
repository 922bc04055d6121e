/*
 * Keeps the label's text as the window text, converting to and from wide text at each access.
 * Every measure and paint first selects the label's font into a DC, then restores the old object.
 * Painting and ShownText shorten the text with FitText to the label's width, while TextWidth and
 * TextRight measure the whole text. With OnClick set, the label takes the hand cursor and runs
 * OnClick on a release or BM_CLICK.
 */
#include "ui/win/Label.h"

#include <algorithm>
#include <vector>

#include "support/platform/win/WideText.h"
#include "ui/win/LayoutControls.h"
#include "ui/win/TextFit.h"

namespace orv::win {

TLabel::TLabel(HWND parent, const RECT& place, const TPicture& skin, const std::string& text, COLORREF colour,
               UINT alignment, FontStyle style)
    : TControl(parent, place, skin), colour_(colour), alignment_(alignment), font_(LayoutFont(style)) {
  SetText(text);
}

TLabel::TLabel(HWND parent, const TPicture& skin, const TCaption& caption)
    : TLabel(parent, Rect(caption.place), skin, caption.text.Shown(), Colour(caption.colour), Alignment(caption.align),
             Style(caption.style)) {}

void TLabel::SetText(const std::string& text) {
  SetWindowTextW(Handle(), platform::Widen(text).c_str());
  Repaint();
}

std::string TLabel::Text() const {
  // One more than the length, for the terminating null that GetWindowTextW writes; the returned
  // length, not the buffer size, bounds the result.
  std::vector<wchar_t> text(static_cast<std::size_t>(GetWindowTextLengthW(Handle())) + 1);
  const int length = GetWindowTextW(Handle(), text.data(), static_cast<int>(text.size()));
  return platform::Narrow(std::wstring_view(text.data(), static_cast<std::size_t>(length)));
}

int TLabel::TextWidth() const {
  HDC dc = GetDC(Handle());
  HGDIOBJ old = SelectObject(dc, font_);
  const int width = win::TextWidth(dc, platform::Widen(Text()));
  SelectObject(dc, old);
  ReleaseDC(Handle(), dc);
  return width;
}

std::string TLabel::ShownText() const {
  RECT area;
  GetClientRect(Handle(), &area);
  HDC dc = GetDC(Handle());
  HGDIOBJ old = SelectObject(dc, font_);
  // A client rectangle starts at 0, so area.right is the label's width.
  const std::wstring shown = FitText(dc, platform::Widen(Text()), area.right);
  SelectObject(dc, old);
  ReleaseDC(Handle(), dc);
  return platform::Narrow(shown);
}

int TLabel::TextRight() const {
  RECT place;
  GetWindowRect(Handle(), &place);
  // Two points: the screen rectangle's corners become the parent's coordinates.
  MapWindowPoints(nullptr, GetParent(Handle()), reinterpret_cast<POINT*>(&place), 2);
  const int width = TextWidth();
  // Centred: a 100-pixel label at left 10 with 40-pixel text ends at 10 + (100 + 40) / 2 = 80,
  // leaving 30 pixels on each side.
  if (alignment_ == DT_CENTER) return place.left + (place.right - place.left + width) / 2;
  if (alignment_ == DT_RIGHT) return place.right;
  return place.left + width;
}

void TLabel::FitToText(int widest) {
  RECT place;
  GetClientRect(Handle(), &place);
  // The height is kept. A 300-pixel text with widest 200 gives a 200-pixel label, whose paint then
  // shortens the text.
  SetWindowPos(Handle(), nullptr, 0, 0, std::min(TextWidth(), widest), place.bottom,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TLabel::Paint(HDC dc, const RECT& area) {
  HGDIOBJ old = SelectObject(dc, font_);
  const std::wstring text = FitText(dc, platform::Widen(Text()), area.right - area.left);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, colour_);
  RECT box = area;
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &box, alignment_ | DT_SINGLELINE | DT_NOPREFIX);
  SelectObject(dc, old);
}

LRESULT TLabel::Message(UINT message, WPARAM wParam, LPARAM lParam) {
  // Without OnClick every message goes to TControl, so a plain label shows the default cursor and
  // has no click.
  if (OnClick) {
    switch (message) {
      case WM_SETCURSOR:
        SetCursor(LoadCursorW(nullptr, MAKEINTRESOURCEW(32649)));  // IDC_HAND
        return TRUE;
      case WM_LBUTTONUP:
      case BM_CLICK:
        OnClick();
        return 0;
      default:
        break;
    }
  }
  return TControl::Message(message, wParam, lParam);
}

}  // namespace orv::win
