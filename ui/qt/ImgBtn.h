#pragma once
// A button made of three pictures of its own size: Pic normally, PicUp while
// the pointer is over it, PicDown while the left button is held on it. It
// takes no keyboard focus.
#include <QtCore/QEvent>
#include <QtCore/QPoint>
#include <QtCore/QRect>
#include <QtGui/QColor>
#include <QtGui/QFont>
#include <QtGui/QPixmap>
#include <QtWidgets/QWidget>

#include <functional>

#include "ui/behaviour/ButtonPictures.h"

namespace orv {

// The mouse message that raised an event: its kind, the buttons held and the
// pointer's position (none for entering and leaving).
struct TWMMouse {
  QEvent::Type Msg = QEvent::None;
  Qt::MouseButtons Keys;
  QPoint Pos;
};

using TOnMouseEvent = std::function<void(const TWMMouse& Msg)>;

// Words drawn over whichever picture shows, centred in place (the button's
// own pixels), in the colour of that picture: normal, hover, pressed. Over
// the pressed picture they sink by drop pixels, as its face does.
struct TImgBtnCaption {
  QString text;
  QRect place;
  QFont font;
  QColor colours[3];
  int drop = 0;
};

class TImgBtn : public QWidget {
 public:
  explicit TImgBtn(QWidget* parent = nullptr);

  // Shows a copy of the picture at once, and keeps another copy as Pic.
  void SetPic(const QPixmap& picture);
  // Kept for the next time the button is pressed or hovered.
  void SetPicDown(const QPixmap& picture) { PicDown_ = picture; }
  void SetPicUp(const QPixmap& picture) { PicUp_ = picture; }

  const QPixmap& Pic() const { return Pic_; }
  const QPixmap& PicDown() const { return PicDown_; }
  const QPixmap& PicUp() const { return PicUp_; }
  // The picture shown now.
  const QPixmap& Picture() const { return Picture_; }

  // The words over the pictures; without a caption the pictures say it all.
  void SetCaption(const TImgBtnCaption& caption);
  const TImgBtnCaption& Caption() const { return caption_; }
  // The caption's words as drawn: shortened with an ellipsis to its place.
  const QString& ShownCaption() const { return shownCaption_; }

  // Off: the pictures never change and the four mouse events stay silent.
  bool& Supported = pictures_.Supported;
  TOnMouseEvent OnMouseDown;
  TOnMouseEvent OnMouseEnter;
  TOnMouseEvent OnMouseLeave;
  TOnMouseEvent OnMouseUp;
  // A left press and release both on the button.
  std::function<void()> OnClick;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  void PointerEnters(const TWMMouse& Msg);
  void PointerLeaves(const TWMMouse& Msg);
  void LeftPressed(const TWMMouse& Msg);
  void LeftReleased(const TWMMouse& Msg, bool inside);
  void React(const ButtonReaction& reaction, const TOnMouseEvent& handler, const TWMMouse& Msg);
  void Show(const QPixmap& picture, ButtonPicture which);

  ButtonPictures pictures_;
  QPixmap Pic_;
  QPixmap PicDown_;
  QPixmap PicUp_;
  QPixmap Picture_;
  ButtonPicture shown_ = ButtonPicture::Pic;
  TImgBtnCaption caption_;
  QString shownCaption_;
};

}  // namespace orv
