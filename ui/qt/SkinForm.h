#pragma once
// A borderless window painted from a skin picture and shaped by it: every
// pixel of the key colour, the colour of the picture's top-left pixel, is cut
// out of the window. Having no title bar, the window is moved by dragging its
// background with any mouse button. Its text is in the 11-pixel font the
// layouts are measured in.
#include <QtGui/QImage>
#include <QtGui/QRegion>
#include <QtWidgets/QWidget>

namespace orv {

// The part of a skin that is not of its key colour, in the skin's
// coordinates; nothing outside the picture's own rectangle.
QRegion SkinRegion(const QImage& skin);

// Sets SkinRegion(skin) as the window's outline.
void MakeSkinRegion(QWidget& window, const QImage& skin);

class TSkinForm : public QWidget {
 public:
  // skinFile: a picture of the window's size; raises when it cannot be read.
  explicit TSkinForm(const QString& skinFile, QWidget* parent = nullptr);

 protected:
  const QImage& Skin() const { return Image1; }

  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void FormMouseDown(int X, int Y);
  void FormMouseMove(int X, int Y);
  void FormMouseUp();
  bool OnBackground(const QMouseEvent& event) const;

  QImage Image1;
  bool dragging_ = false;
  int pressX_ = 0;
  int pressY_ = 0;
};

}  // namespace orv
