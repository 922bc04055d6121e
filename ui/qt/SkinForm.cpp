#include "ui/qt/SkinForm.h"

#include <QtGui/QMouseEvent>
#include <QtGui/QPalette>

#include <cstdint>
#include <vector>

#include "i18n/Texts.h"
#include "support/Exception.h"
#include "ui/qt/LauncherResources.h"
#include "ui/behaviour/SkinShape.h"

namespace orv {

namespace {

QImage LoadSkin(const QString& skinFile) {
  UseLauncherResources();
  QImage skin(skinFile);
  if (skin.isNull()) throw Exception(Tr("The skin picture {file} cannot be read", {{"file", skinFile.toStdString()}}));
  return skin.convertToFormat(QImage::Format_RGB32);
}

}  // namespace

QRegion SkinRegion(const QImage& skin) {
  if (skin.isNull()) return {};
  const QImage pixels = skin.convertToFormat(QImage::Format_RGB32);
  const auto* first = reinterpret_cast<const std::uint32_t*>(pixels.constBits());
  // Rows are bands of height one, their runs sorted from the left, as setRects wants them.
  std::vector<QRect> runs;
  for (const SkinRun& run : SkinRuns({first, static_cast<std::size_t>(pixels.width()) * pixels.height()},
                                     pixels.width(), pixels.height()))
    runs.emplace_back(run.left, run.y, run.right - run.left, 1);
  QRegion region;
  region.setRects(runs.data(), static_cast<int>(runs.size()));
  return region;
}

void MakeSkinRegion(QWidget& window, const QImage& skin) {
  window.setMask(SkinRegion(skin.convertToFormat(QImage::Format_RGB32)));
}

TSkinForm::TSkinForm(const QString& skinFile, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), Image1(LoadSkin(skinFile)) {
  setFixedSize(Image1.size());
  // 8 points at 96 dots per inch, whatever the screen's: the layouts place
  // every control by the pixel.
  QFont font("MS Sans Serif");
  font.setPixelSize(11);
  setFont(font);
  QPalette background = palette();
  background.setBrush(QPalette::Window, QBrush(QPixmap::fromImage(Image1)));
  setPalette(background);
  setAutoFillBackground(true);
  MakeSkinRegion(*this, Image1);
}

void TSkinForm::mousePressEvent(QMouseEvent* event) {
  if (OnBackground(*event)) FormMouseDown(event->position().toPoint().x(), event->position().toPoint().y());
}

void TSkinForm::mouseMoveEvent(QMouseEvent* event) {
  FormMouseMove(event->position().toPoint().x(), event->position().toPoint().y());
}

void TSkinForm::mouseReleaseEvent(QMouseEvent*) { FormMouseUp(); }

// A child that lets a press through (a label) hands it on to the window;
// only a press on the bare background drags.
bool TSkinForm::OnBackground(const QMouseEvent& event) const {
  return childAt(event.position().toPoint()) == nullptr;
}

void TSkinForm::FormMouseDown(int X, int Y) {
  dragging_ = true;
  pressX_ = X;
  pressY_ = Y;
}

void TSkinForm::FormMouseMove(int X, int Y) {
  if (dragging_) move(x() + X - pressX_, y() + Y - pressY_);
}

void TSkinForm::FormMouseUp() { dragging_ = false; }

}  // namespace orv
