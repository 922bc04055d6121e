/*
 * Turns mouse messages into the button's picture state and events. Each message handler asks
 * pictures_ for a reaction, and React applies it: a click, a new picture to show, a mouse event to
 * raise. Entering and leaving come from a TrackMouseEvent request while the mouse is free, and
 * from the moves themselves while it is captured. Painting draws the current picture and, over it,
 * the caption fitted to its place, in the colour matching that picture.
 */
#include "ui/win/ImgBtn.h"

#include "support/platform/win/WideText.h"
#include "ui/win/LayoutControls.h"
#include "ui/win/Picture.h"
#include "ui/win/TextFit.h"

namespace orv::win {

namespace {

// The casts go through short, so positions left of or above the button, which arrive negative
// while the mouse is captured, stay negative.
TWMMouse Mouse(UINT message, WPARAM wParam, LPARAM lParam) {
  return {message, wParam, {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))}};
}

}  // namespace

// The stem L"OK" gives the resources OK_NORMAL, OK_HOVER and OK_PRESSED.
TButtonPictures::TButtonPictures(const std::wstring& stem)
    : normal((stem + L"_NORMAL").c_str()), hover((stem + L"_HOVER").c_str()), pressed((stem + L"_PRESSED").c_str()) {}

// The three pictures are kept by reference, so they must outlive the button.
TImgBtn::TImgBtn(HWND parent, const RECT& place, const TPicture& skin, const TPicture& Pic, const TPicture& PicUp,
                 const TPicture& PicDown)
    : TControl(parent, place, skin), Pic_(Pic), PicUp_(PicUp), PicDown_(PicDown) {}

// ResourceName upper-cases the layout's picture name, so "ok" becomes the stem OK.
TButtonPictures::TButtonPictures(const TPictureButton& button) : TButtonPictures(ResourceName(button.pictures)) {}

// The pictures object's members are held by reference, so that object has to outlive the button
// too.
TImgBtn::TImgBtn(HWND parent, const TPicture& skin, const TPictureButton& button, const TButtonPictures& pictures)
    : TImgBtn(parent, Rect(button.place), skin, pictures.normal, pictures.hover, pictures.pressed) {}

// Hover colours go with PicUp and pressed colours with PicDown, and the pressed caption is drawn
// kPressedCaptionDrop pixels lower.
void TImgBtn::Paint(HDC dc, const RECT&) {
  const TPicture& picture = shown_ == ButtonPicture::PicUp     ? PicUp_
                            : shown_ == ButtonPicture::PicDown ? PicDown_
                                                               : Pic_;
  picture.Draw(dc, 0, 0);
  if (caption_.empty()) return;
  HGDIOBJ old = SelectObject(dc, CaptionFont(captionLook_.pixels));
  const std::wstring text = FittedCaption(dc);
  const TButtonCaptionColours& colours = captionLook_.colours;
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, Colour(shown_ == ButtonPicture::PicUp     ? colours.hover
                          : shown_ == ButtonPicture::PicDown ? colours.pressed
                                                             : colours.normal));
  RECT place = Rect(captionLook_.place);
  if (shown_ == ButtonPicture::PicDown) OffsetRect(&place, 0, kPressedCaptionDrop);
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &place, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  SelectObject(dc, old);
}

void TImgBtn::ShowCaption(const TButtonCaption& caption) {
  captionLook_ = caption;
  caption_ = platform::Widen(caption.text.Shown());
  Repaint();
}

// The text is fitted to the caption's place width, not the button's, since it is drawn inside that
// place.
std::wstring TImgBtn::FittedCaption(HDC dc) const { return FitText(dc, caption_, captionLook_.place.width); }

// Uses a DC of its own with the caption font selected, because the fitted text depends on that
// font's measures; the old font goes back before the DC is released.
std::string TImgBtn::ShownCaption() const {
  if (caption_.empty()) return {};
  HDC dc = GetDC(Handle());
  HGDIOBJ old = SelectObject(dc, CaptionFont(captionLook_.pixels));
  const std::wstring shown = FittedCaption(dc);
  SelectObject(dc, old);
  ReleaseDC(Handle(), dc);
  return platform::Narrow(shown);
}

// Client coordinates, the same as a mouse message's position, so Msg.Pos is passed as it came.
bool TImgBtn::Inside(POINT point) const {
  RECT area;
  GetClientRect(Handle(), &area);
  return PtInRect(&area, point) != FALSE;
}

// While the button is held the mouse is captured and the system reports no
// leaving: the crossings are taken from the moves meanwhile.
void TImgBtn::MouseMoved(const TWMMouse& Msg) {
  const bool inside = Inside(Msg.Pos);
  // One leave request at a time: tracking_ stays set until WM_MOUSELEAVE clears it, and a failed
  // request leaves it false so the next move asks again.
  if (inside && !tracking_ && GetCapture() != Handle()) {
    TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, Handle(), 0};
    tracking_ = TrackMouseEvent(&track) != FALSE;
  }
  // Enter and leave are raised only when MouseInside changes, so repeated moves on one side raise
  // nothing.
  if (inside && !pictures_.MouseInside()) React(pictures_.PointerEnters(), OnMouseEnter, {});
  if (!inside && pictures_.MouseInside()) React(pictures_.PointerLeaves(), OnMouseLeave, {});
}

LRESULT TImgBtn::Message(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_MOUSEMOVE:
      MouseMoved(Mouse(message, wParam, lParam));
      return 0;
    case WM_MOUSELEAVE:
      // The request is spent; the next move inside asks again.
      tracking_ = false;
      // Under capture, leaving is judged by the moves, so this message raises nothing then.
      if (GetCapture() != Handle() && pictures_.MouseInside())
        React(pictures_.PointerLeaves(), OnMouseLeave, {});
      return 0;
    case WM_LBUTTONDOWN:
      // Capture keeps the release coming to the button even when it happens outside, and the
      // release then tells LeftReleased whether it was still inside.
      SetCapture(Handle());
      React(pictures_.LeftPressed(), OnMouseDown, Mouse(message, wParam, lParam));
      return 0;
    case WM_LBUTTONDBLCLK:
      // No press: only the release is to come.
      SetCapture(Handle());
      return 0;
    case WM_LBUTTONUP: {
      const TWMMouse Msg = Mouse(message, wParam, lParam);
      // Capture is given up before React, so no handler runs with the mouse still held by the
      // button.
      if (GetCapture() == Handle()) ReleaseCapture();
      React(pictures_.LeftReleased(Inside(Msg.Pos)), OnMouseUp, Msg);
      return 0;
    }
    case BM_CLICK:
      // A press and a release inside, each with an empty mouse message.
      React(pictures_.LeftPressed(), OnMouseDown, {});
      React(pictures_.LeftReleased(true), OnMouseUp, {});
      return 0;
    default:
      return TControl::Message(message, wParam, lParam);
  }
}

// The click first: its handler may hide the button or close the window, and
// the pictures still follow the mouse after it.
void TImgBtn::React(const ButtonReaction& reaction, const TOnMouseEvent& handler, const TWMMouse& Msg) {
  if (reaction.click && OnClick) OnClick();
  if (reaction.show && *reaction.show != shown_) {
    shown_ = *reaction.show;
    Repaint();
  }
  // The mouse event is raised only when the model asks for it, with the message that caused it.
  if (reaction.raise && handler) handler(Msg);
}

}  // namespace orv::win
