#pragma once
// Which of its three pictures a picture button shows, and which of its
// events a mouse event raises: Pic normally, PicUp while the pointer is over
// it, PicDown while the left button is held on it. With Supported off the
// pictures never change and only the click is raised.
#include <optional>

namespace orv {

enum class ButtonPicture { Pic, PicUp, PicDown };

// What a button does for one mouse event, in this order: click, show, raise.
struct ButtonReaction {
  bool click = false;                 // OnClick
  std::optional<ButtonPicture> show;  // the picture to show now; none: keep it
  bool raise = false;                 // the event's own handler (OnMouseEnter...)
};

class ButtonPictures {
 public:
  bool Supported = true;

  ButtonReaction PointerEnters();
  ButtonReaction PointerLeaves();
  ButtonReaction LeftPressed();
  // The second press of a double click is no press: it neither presses nor
  // clicks, and its release still lets go of the button.
  // inside: the release lies on the button.
  ButtonReaction LeftReleased(bool inside);

  bool MouseInside() const { return mouseInside_; }

 private:
  bool mouseInside_ = false;
  bool buttonDown_ = false;
  // Set by a press (not by the second press of a double click) and spent by
  // the release: only such a release can click.
  bool clickArmed_ = false;
};

}  // namespace orv
