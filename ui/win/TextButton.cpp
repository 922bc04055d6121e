/*
 * Draws a label with centred text and adds a frame in the hover colour while the pointer is over
 * it. Entry is noticed through WM_MOUSEMOVE and exit through WM_MOUSELEAVE, with a repaint on each
 * change.
 */
#include "ui/win/TextButton.h"

#include <utility>

#include "ui/behaviour/DialogLayout.h"
#include "ui/win/LayoutControls.h"

namespace orv::win {

namespace {

const COLORREF kText = Colour(dialoglayout::kButtonTextColour);
const COLORREF kHoverFrame = Colour(dialoglayout::kHoverFrameColour);

}  // namespace

TTextButton::TTextButton(HWND parent, const RECT& place, const TPicture& skin, const std::string& text,
                         std::function<void()> onClick)
    : TLabel(parent, place, skin, text, kText, DT_CENTER | DT_VCENTER) {
  OnClick = std::move(onClick);
}

// Raised while the pointer is over it, as flat buttons are.
void TTextButton::Paint(HDC dc, const RECT& area) {
  if (hovered_) {
    HBRUSH frame = CreateSolidBrush(kHoverFrame);
    FrameRect(dc, &area, frame);
    DeleteObject(frame);
  }
  TLabel::Paint(dc, area);
}

LRESULT TTextButton::Message(UINT message, WPARAM wParam, LPARAM lParam) {
  // Tracking is asked for only when hovering begins; after the system sends one WM_MOUSELEAVE the
  // tracking ends, and the next move asks for it again.
  if (message == WM_MOUSEMOVE && !hovered_) {
    TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, Handle(), 0};
    TrackMouseEvent(&track);
    hovered_ = true;
    Repaint();
  } else if (message == WM_MOUSELEAVE) {
    hovered_ = false;
    Repaint();
  }
  // Every message, the hover ones included, still reaches TLabel.
  return TLabel::Message(message, wParam, lParam);
}

}  // namespace orv::win
