/*
 * Forwards values to TGaugeModel, asks for a repaint on each change, and paints the background and
 * then the filled part.
 */
#include "ui/qt/BarGauge.h"

#include <QtGui/QPainter>

namespace orv {

TBarGauge::TBarGauge(const QColor& barColor, const QColor& backColor, QWidget* parent)
    : QWidget(parent), barColor_(barColor), backColor_(backColor) {}

void TBarGauge::SetMaxValue(std::int32_t maximum) {
  model_.SetMaxValue(maximum);
  update();
}

void TBarGauge::SetProgress(std::int32_t position) {
  model_.SetProgress(position);
  update();
}

void TBarGauge::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), backColor_);
  // Integer arithmetic: at width 200 and 37 percent done, 74 pixels are filled.
  const int filled = width() * model_.PercentDone() / 100;
  painter.fillRect(QRect(0, 0, filled, height()), barColor_);
}

}  // namespace orv
