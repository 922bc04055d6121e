// Paints the default artwork of the launcher into a folder: the two skins,
// the news frame strips and three pictures per image button (START, Full Check,
// Cancel, the close cross, the options button, and Pause and Resume), none
// with words: the windows draw the captions in the player's language. An operator who
// brands the launcher replaces the PNG files under resources/ instead; this
// tool only keeps the default set reproducible:
//   make_artwork <resources folder>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QLinearGradient>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QRadialGradient>

#include <cstdio>
#include <functional>

namespace {

const QColor kMainKey(31, 255, 8);
const QColor kDialogKey(0, 255, 24);
const QColor kFrameDark(14, 19, 30);
const QColor kFrameEdge(92, 112, 140);
const QColor kGold(170, 148, 96);

// The outline is painted without anti-aliasing: a pixel blended with the key
// colour would survive the cut as a green fringe.
void PaintOutline(QImage& skin, const QColor& key, const QRect& frame, int radius) {
  skin.fill(key);
  QPainter p(&skin);
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setPen(Qt::NoPen);
  p.setBrush(kFrameEdge);
  p.drawRoundedRect(frame, radius, radius);
  p.setBrush(kFrameDark);
  p.drawRoundedRect(frame.adjusted(2, 2, -2, -2), radius - 2, radius - 2);
}

void PaintMainSkin(QImage& skin) {
  PaintOutline(skin, kMainKey, QRect(2, 8, 796, 589), 22);
  QPainter p(&skin);
  p.setRenderHint(QPainter::Antialiasing, false);
  // The ornament at the top centre, rising above the frame into the margin.
  p.setPen(Qt::NoPen);
  p.setBrush(kFrameEdge);
  p.drawEllipse(QPoint(400, 16), 46, 15);
  p.setBrush(kFrameDark);
  p.drawEllipse(QPoint(400, 16), 43, 12);
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setBrush(kGold);
  p.drawEllipse(QPoint(400, 16), 6, 6);
  QLinearGradient band(0, 480, 0, 595);
  band.setColorAt(0, QColor(24, 31, 46));
  band.setColorAt(1, QColor(10, 13, 20));
  p.fillRect(QRect(6, 484, 788, 106), band);
  p.setPen(QColor(60, 74, 96));
  p.drawLine(14, 484, 786, 484);
  // Slots behind the gauges and the status line.
  p.fillRect(QRect(125, 529, 434, 9), QColor(4, 6, 10));
  p.fillRect(QRect(125, 544, 434, 9), QColor(4, 6, 10));
  p.setPen(kGold);
  QFont title("DejaVu Serif", 11, QFont::Bold);
  p.setFont(title);
  p.drawText(QRect(24, 12, 300, 22), Qt::AlignLeft | Qt::AlignVCenter, "OrvKestrin Dawnfall");
  p.fillRect(QRect(12, 42, 774, 439), QColor(8, 11, 17));
}

void PaintDialogSkin(QImage& skin) {
  PaintOutline(skin, kDialogKey, QRect(4, 4, 212, 320), 12);
  QPainter p(&skin);
  QLinearGradient band(0, 8, 0, 34);
  band.setColorAt(0, QColor(52, 70, 100));
  band.setColorAt(1, QColor(26, 36, 54));
  // No title: each box draws its own over the band, in the player's language.
  p.fillRect(QRect(8, 8, 204, 26), band);
}

QImage Crop(const QImage& skin, const QRect& place) { return skin.copy(place).convertToFormat(QImage::Format_RGB32); }

// One face of a rectangular caption button over the skin behind it.
QImage FlatButton(const QImage& skin, const QRect& place, int state) {
  QImage face = Crop(skin, place);
  QPainter p(&face);
  p.setRenderHint(QPainter::Antialiasing, true);
  const QColor top[] = {QColor(48, 62, 88), QColor(70, 90, 126), QColor(24, 32, 48)};
  const QColor bottom[] = {QColor(22, 29, 44), QColor(34, 46, 68), QColor(44, 58, 84)};
  QLinearGradient fill(0, 0, 0, place.height());
  fill.setColorAt(0, top[state]);
  fill.setColorAt(1, bottom[state]);
  p.setPen(state == 1 ? kGold : kFrameEdge);
  p.setBrush(fill);
  p.drawRoundedRect(QRectF(0.5, 0.5, place.width() - 1, place.height() - 1), 4, 4);
  return face;
}

QImage RoundButton(const QImage& skin, const QRect& place, int state) {
  QImage face = Crop(skin, place);
  QPainter p(&face);
  p.setRenderHint(QPainter::Antialiasing, true);
  const QPointF centre(place.width() / 2.0, place.height() / 2.0);
  const qreal radius = qMin(place.width(), place.height()) / 2.0 - 2;
  QRadialGradient fill(centre - QPointF(12, 14), radius * 1.4);
  const QColor light[] = {QColor(150, 70, 78), QColor(196, 96, 104), QColor(110, 46, 54)};
  fill.setColorAt(0, light[state]);
  fill.setColorAt(1, QColor(52, 18, 24));
  p.setPen(QPen(state == 1 ? kGold : kFrameEdge, 3));
  p.setBrush(fill);
  p.drawEllipse(centre, radius, radius);
  return face;
}

// The glyph colour of the small frame buttons, normal, hover and pressed.
const QColor kGlyph[] = {QColor(150, 164, 184), QColor(236, 214, 160), QColor(110, 120, 136)};

QImage CloseButton(const QImage& skin, const QRect& place, int state) {
  QImage face = Crop(skin, place);
  QPainter p(&face);
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setPen(QPen(kGlyph[state], 2.5, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(5, 5), QPointF(place.width() - 5, place.height() - 5));
  p.drawLine(QPointF(place.width() - 5, 5), QPointF(5, place.height() - 5));
  return face;
}

// A cog wheel: eight teeth around a ring.
QImage OptionsButton(const QImage& skin, const QRect& place, int state) {
  QImage face = Crop(skin, place);
  QPainter p(&face);
  p.setRenderHint(QPainter::Antialiasing, true);
  p.translate(place.width() / 2.0, place.height() / 2.0 + (state == 2 ? 0.5 : 0));
  QPainterPath wheel;
  wheel.addEllipse(QPointF(0, 0), 5.5, 5.5);
  for (int tooth = 0; tooth < 8; ++tooth) {
    QPainterPath shape;
    shape.addRect(QRectF(-1.5, -8, 3, 4));
    wheel = wheel.united(QTransform().rotate(45.0 * tooth).map(shape));
  }
  QPainterPath hole;
  hole.addEllipse(QPointF(0, 0), 2.4, 2.4);
  p.setPen(Qt::NoPen);
  p.setBrush(kGlyph[state]);
  p.drawPath(wheel.subtracted(hole));
  return face;
}

QImage Strip(const QSize& size, Qt::Orientation across) {
  QImage strip(size, QImage::Format_RGB32);
  QPainter p(&strip);
  QLinearGradient bevel(0, 0, across == Qt::Horizontal ? size.width() : 0, across == Qt::Vertical ? size.height() : 0);
  bevel.setColorAt(0, QColor(38, 48, 66));
  bevel.setColorAt(0.5, kFrameEdge);
  bevel.setColorAt(1, QColor(20, 26, 38));
  p.fillRect(strip.rect(), bevel);
  return strip;
}

bool Save(const QImage& image, const QString& folder, const QString& name) {
  const QString path = folder + "/" + name;
  if (image.convertToFormat(QImage::Format_RGB888).save(path, "PNG")) return true;
  std::fprintf(stderr, "make_artwork: cannot write %s\n", qPrintable(path));
  return false;
}

bool SaveButton(const QString& folder, const QString& name, const std::function<QImage(int)>& face) {
  return Save(face(0), folder, "buttons/" + name + "_normal.png") &&
         Save(face(1), folder, "buttons/" + name + "_hover.png") &&
         Save(face(2), folder, "buttons/" + name + "_pressed.png");
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_artwork <resources folder>\n");
    return 2;
  }
  const QString folder = QString::fromLocal8Bit(argv[1]);
  QImage main(800, 599, QImage::Format_RGB32);
  PaintMainSkin(main);
  QImage dialog(220, 328, QImage::Format_RGB32);
  PaintDialogSkin(dialog);
  const QRect fullCheck(575, 506, 101, 27);
  const QRect cancel(575, 535, 101, 27);
  const QRect pause(26, 560, 92, 25);
  const bool saved =
      Save(main, folder, "skins/main.png") && Save(dialog, folder, "skins/dialog.png") &&
      Save(Strip({6, 444}, Qt::Horizontal), folder, "skins/news_left.png") &&
      Save(Strip({779, 7}, Qt::Vertical), folder, "skins/news_top.png") &&
      Save(Strip({8, 444}, Qt::Horizontal), folder, "skins/news_right.png") &&
      SaveButton(folder, "start", [&](int s) { return RoundButton(main, QRect(686, 485, 96, 99), s); }) &&
      SaveButton(folder, "fullcheck", [&](int s) { return FlatButton(main, fullCheck, s); }) &&
      SaveButton(folder, "cancel", [&](int s) { return FlatButton(main, cancel, s); }) &&
      SaveButton(folder, "close", [&](int s) { return CloseButton(main, QRect(768, 15, 20, 20), s); }) &&
      SaveButton(folder, "options", [&](int s) { return OptionsButton(main, QRect(744, 15, 20, 20), s); }) &&
      SaveButton(folder, "pause", [&](int s) { return FlatButton(main, pause, s); }) &&
      SaveButton(folder, "resume", [&](int s) { return FlatButton(main, pause, s); });
  return saved ? 0 : 1;
}
