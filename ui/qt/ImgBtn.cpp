/*
 * Turns Qt's mouse events into four steps for the ButtonPictures tracker: pointer enters, pointer
 * leaves, left press and left release. Each step returns a reaction, and React carries it out in a
 * fixed order: the click first, then the picture to show, then the matching mouse event. Show
 * changes the shown picture and which of the three it is together, so painting draws the caption
 * in the colour of that picture.
 */
#include "ui/qt/ImgBtn.h"

#include <QtGui/QEnterEvent>
#include <QtGui/QFontMetrics>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>

namespace orv {

namespace {

TWMMouse Message(const QMouseEvent& event) {
  return {event.type(), event.buttons(), event.position().toPoint()};
}

}  // namespace

TImgBtn::TImgBtn(QWidget* parent) : QWidget(parent) {
  // Only a starting size; MakePictureButton sets the geometry from the layout.
  resize(105, 105);
  setFocusPolicy(Qt::NoFocus);
}

void TImgBtn::SetPic(const QPixmap& picture) {
  // Shows it at once, whatever state the tracker is in. shown_ returns to Pic, so the caption
  // takes its normal colour until the next reaction.
  Show(picture, ButtonPicture::Pic);
  Pic_ = picture;
}

void TImgBtn::SetCaption(const TImgBtnCaption& caption) {
  caption_ = caption;
  // Elided once here, against the place's width: a text wider than the place is drawn cut short
  // with a trailing ellipsis.
  shownCaption_ = QFontMetrics(caption.font).elidedText(caption.text, Qt::ElideRight, caption.place.width());
  update();
}

void TImgBtn::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawPixmap(0, 0, Picture_);
  if (shownCaption_.isEmpty()) return;
  painter.setFont(caption_.font);
  // The enum's value indexes colours, so ButtonPicture's order must match normal, hover, pressed.
  painter.setPen(caption_.colours[static_cast<int>(shown_)]);
  // With a drop of 2, the caption's rectangle moves 2 pixels down, and only while PicDown shows.
  const int drop = shown_ == ButtonPicture::PicDown ? caption_.drop : 0;
  painter.drawText(caption_.place.translated(0, drop), Qt::AlignCenter | Qt::TextSingleLine, shownCaption_);
}

void TImgBtn::enterEvent(QEnterEvent*) { PointerEnters({QEvent::Enter, {}, {}}); }

void TImgBtn::leaveEvent(QEvent*) { PointerLeaves({QEvent::Leave, {}, {}}); }

// Qt tells a held button of neither leaving nor entering until the release,
// so the pointer's crossings are taken from the moves meanwhile.
void TImgBtn::mouseMoveEvent(QMouseEvent* event) {
  const bool inside = rect().contains(event->position().toPoint());
  // Only crossings are passed on. The tracker's MouseInside keeps moves that stay inside or stay
  // outside from repeating them.
  if (inside && !pictures_.MouseInside()) PointerEnters(Message(*event));
  if (!inside && pictures_.MouseInside()) PointerLeaves(Message(*event));
}

void TImgBtn::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) LeftPressed(Message(*event));
}

void TImgBtn::mouseReleaseEvent(QMouseEvent* event) {
  // Whether the release lies inside decides, together with the tracker, whether it counts as a
  // click.
  if (event->button() == Qt::LeftButton) LeftReleased(Message(*event), rect().contains(event->position().toPoint()));
}

// The second press of a double click neither presses nor clicks; its
// release still lets go of the button.
void TImgBtn::mouseDoubleClickEvent(QMouseEvent*) {}

void TImgBtn::PointerEnters(const TWMMouse& Msg) { React(pictures_.PointerEnters(), OnMouseEnter, Msg); }

void TImgBtn::PointerLeaves(const TWMMouse& Msg) { React(pictures_.PointerLeaves(), OnMouseLeave, Msg); }

void TImgBtn::LeftPressed(const TWMMouse& Msg) { React(pictures_.LeftPressed(), OnMouseDown, Msg); }

void TImgBtn::LeftReleased(const TWMMouse& Msg, bool inside) {
  React(pictures_.LeftReleased(inside), OnMouseUp, Msg);
}

void TImgBtn::React(const ButtonReaction& reaction, const TOnMouseEvent& handler, const TWMMouse& Msg) {
  if (reaction.click && OnClick) OnClick();
  if (reaction.show == ButtonPicture::Pic) Show(Pic_, ButtonPicture::Pic);
  if (reaction.show == ButtonPicture::PicUp) Show(PicUp_, ButtonPicture::PicUp);
  if (reaction.show == ButtonPicture::PicDown) Show(PicDown_, ButtonPicture::PicDown);
  if (reaction.raise && handler) handler(Msg);
}

void TImgBtn::Show(const QPixmap& picture, ButtonPicture which) {
  Picture_ = picture;
  shown_ = which;
  update();
}

}  // namespace orv
