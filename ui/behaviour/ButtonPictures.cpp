/*
 * Turns each mouse event into a ButtonReaction, keeping the pointer position, the held button and
 * an armed click across calls. Only a press followed by a release on the button raises a click.
 */
#include "ui/behaviour/ButtonPictures.h"

namespace orv {

ButtonReaction ButtonPictures::PointerEnters() {
  if (!Supported) return {};
  mouseInside_ = true;
  return {false, buttonDown_ ? ButtonPicture::PicDown : ButtonPicture::PicUp, true};
}

ButtonReaction ButtonPictures::PointerLeaves() {
  if (!Supported) return {};
  mouseInside_ = false;
  return {false, ButtonPicture::Pic, true};
}

ButtonReaction ButtonPictures::LeftPressed() {
  clickArmed_ = true;
  // The click is armed before this check, so a button whose pictures never change still clicks.
  if (!Supported) return {};
  buttonDown_ = true;
  return {false, mouseInside_ ? std::optional(ButtonPicture::PicDown) : std::nullopt, true};
}

ButtonReaction ButtonPictures::LeftReleased(bool inside) {
  const bool click = clickArmed_ && inside;
  clickArmed_ = false;
  if (!Supported) return {click, std::nullopt, false};
  buttonDown_ = false;
  return {click, mouseInside_ ? std::optional(ButtonPicture::PicUp) : std::nullopt, true};
}

}  // namespace orv
