/*
 * Implements a picture button that paints one of three pixmaps (normal, hover or pressed),
 * according to whether the pointer is inside and the left button is down. It calls OnClick when a
 * left press is released inside. Qt mouse events become TWMMouse messages for PointerEnters,
 * PointerLeaves, LeftPressed and LeftReleased, which update the state, pick the picture and pass
 * the message to any set handler. When Supported is false, the pictures and the hover and press
 * state stay put, but clicks still fire.
 */
#include "ui/ImgBtn.h"

#include <QtGui/QEnterEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>

namespace orv {

namespace {

TWMMouse Message(const QMouseEvent& event) {
  return {event.type(), event.buttons(), event.position().toPoint()};
}

}  // namespace

TImgBtn::TImgBtn(QWidget* parent) : QWidget(parent) {
  resize(105, 105);
  setFocusPolicy(Qt::NoFocus);
}

void TImgBtn::SetPic(const QPixmap& picture) {
  Show(picture);
  // Also shows the picture at once, so the button starts in its normal look.
  Pic_ = picture;
}

void TImgBtn::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawPixmap(0, 0, Picture_);
}

void TImgBtn::enterEvent(QEnterEvent*) { PointerEnters({QEvent::Enter, {}, {}}); }

void TImgBtn::leaveEvent(QEvent*) { PointerLeaves({QEvent::Leave, {}, {}}); }

// Qt tells a held button of neither leaving nor entering until the release,
// so the pointer's crossings are taken from the moves meanwhile.
void TImgBtn::mouseMoveEvent(QMouseEvent* event) {
  // Checking against mouseInside_ keeps repeated moves on one side from raising enter or leave
  // more than once.
  const bool inside = rect().contains(event->position().toPoint());
  if (inside && !mouseInside_) PointerEnters(Message(*event));
  if (!inside && mouseInside_) PointerLeaves(Message(*event));
}

void TImgBtn::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) LeftPressed(Message(*event));
}

void TImgBtn::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) LeftReleased(Message(*event), rect().contains(event->position().toPoint()));
}

// The second press of a double click neither presses nor clicks; its
// release still lets go of the button.
void TImgBtn::mouseDoubleClickEvent(QMouseEvent*) {}

void TImgBtn::PointerEnters(const TWMMouse& Msg) {
  if (!Supported) return;
  mouseInside_ = true;
  Show(buttonDown_ ? PicDown_ : PicUp_);
  Raise(OnMouseEnter, Msg);
}

void TImgBtn::PointerLeaves(const TWMMouse& Msg) {
  if (!Supported) return;
  mouseInside_ = false;
  // Leaving always shows the normal picture, even while the button is held.
  Show(Pic_);
  Raise(OnMouseLeave, Msg);
}

void TImgBtn::LeftPressed(const TWMMouse& Msg) {
  clickArmed_ = true;
  if (!Supported) return;
  buttonDown_ = true;
  if (mouseInside_) Show(PicDown_);
  Raise(OnMouseDown, Msg);
}

void TImgBtn::LeftReleased(const TWMMouse& Msg, bool inside) {
  // A click needs both the press and the release on this button. clickArmed_ is cleared on every
  // release, so a release without a press does nothing.
  const bool clicks = clickArmed_ && inside;
  clickArmed_ = false;
  if (clicks && OnClick) OnClick();
  if (!Supported) return;
  buttonDown_ = false;
  if (mouseInside_) Show(PicUp_);
  Raise(OnMouseUp, Msg);
}

void TImgBtn::Show(const QPixmap& picture) {
  Picture_ = picture;
  update();
}

void TImgBtn::Raise(const TOnMouseEvent& handler, const TWMMouse& Msg) {
  if (handler) handler(Msg);
}

}  // namespace orv
