#pragma once
// The layout table's words as Qt's, and the widgets made from its rows.
#include <QtCore/QRect>
#include <QtCore/QString>
#include <QtGui/QColor>
#include <QtGui/QFontMetrics>

#include "ui/behaviour/Layout.h"

class QLabel;
class QWidget;

namespace orv {

class TImgBtn;

inline QRect Rect(const TPlace& place) { return QRect(place.left, place.top, place.width, place.height); }
inline QColor Colour(const TColour& colour) { return QColor(colour.red, colour.green, colour.blue); }
// A catalogue text as shown in the chosen language.
inline QString Shown(const TText& text) { return QString::fromStdString(text.Shown()); }

// A label of the caption, as plain text: what it shows is never read as markup.
QLabel* MakeCaption(QWidget* parent, const TCaption& caption);
// A box's title over the skin's title band, shortened with an ellipsis when
// a language's is longer than the band.
QLabel* MakeTitle(QWidget* parent, const TCaption& caption);
// Shortens a one-line widget's text with an ellipsis until the widget's
// size hint fits its width: a text never spills over its neighbours.
template <class Widget>
void ElideToFit(Widget& widget) {
  const QString full = widget.text();
  const int extra = widget.sizeHint().width() - widget.width();
  if (extra <= 0) return;
  const int room = widget.fontMetrics().horizontalAdvance(full) - extra;
  widget.setText(widget.fontMetrics().elidedText(full, Qt::ElideRight, room));
}
// A picture button with the artwork's three pictures, and the table's
// caption over them when captions are drawn (TLauncherSettings::ButtonCaptions);
// the caller sets OnClick.
TImgBtn* MakePictureButton(QWidget* parent, const TPictureButton& button, bool drawCaption = false);
// A picture strip of the skin, hidden.
QLabel* MakeStrip(QWidget* parent, const TPictureStrip& strip);

}  // namespace orv
