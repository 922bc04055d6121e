#pragma once
// A button made of three pictures of its own size: Pic normally, PicUp while
// the pointer is over it, PicDown while the left button is held on it. It
// takes no keyboard focus; BM_CLICK clicks it as a press and release would.
#include <functional>
#include <string>

#include "ui/behaviour/ButtonPictures.h"
#include "ui/behaviour/Layout.h"
#include "ui/win/Control.h"
#include "ui/win/Picture.h"

namespace orv::win {

// The mouse message that raised an event (none for entering and leaving).
struct TWMMouse {
  UINT Msg = 0;
  WPARAM Keys = 0;
  POINT Pos{};
};

using TOnMouseEvent = std::function<void(const TWMMouse& Msg)>;

// A button's three pictures, the resources <stem>_NORMAL, _HOVER and _PRESSED.
struct TButtonPictures {
  explicit TButtonPictures(const std::wstring& stem);
  // Those of a layout table's button.
  explicit TButtonPictures(const TPictureButton& button);
  TPicture normal;
  TPicture hover;
  TPicture pressed;
};

class TImgBtn : public TControl {
 public:
  TImgBtn(HWND parent, const RECT& place, const TPicture& skin, const TPicture& Pic, const TPicture& PicUp,
          const TPicture& PicDown);
  // The button of a layout table.
  TImgBtn(HWND parent, const TPicture& skin, const TPictureButton& button, const TButtonPictures& pictures);

  ButtonPicture Shown() const { return shown_; }
  // Words drawn over every picture (none when the caption's text is empty),
  // in the player's language, shortened with an ellipsis to their place.
  void ShowCaption(const TButtonCaption& caption);
  const TButtonCaption& Caption() const { return captionLook_; }
  // The caption's words as drawn; empty without a caption.
  std::string ShownCaption() const;
  bool& Supported = pictures_.Supported;
  TOnMouseEvent OnMouseDown;
  TOnMouseEvent OnMouseEnter;
  TOnMouseEvent OnMouseLeave;
  TOnMouseEvent OnMouseUp;
  std::function<void()> OnClick;

 protected:
  void Paint(HDC dc, const RECT& area) override;
  LRESULT Message(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void MouseMoved(const TWMMouse& Msg);
  void React(const ButtonReaction& reaction, const TOnMouseEvent& handler, const TWMMouse& Msg);
  bool Inside(POINT point) const;
  std::wstring FittedCaption(HDC dc) const;

  ButtonPictures pictures_;
  const TPicture& Pic_;
  const TPicture& PicUp_;
  const TPicture& PicDown_;
  ButtonPicture shown_ = ButtonPicture::Pic;
  bool tracking_ = false;  // the system reports the pointer leaving
  TButtonCaption captionLook_{};
  std::wstring caption_;
};

}  // namespace orv::win
