#pragma once
// A flat horizontal progress bar without border or text: the bar colour from
// the left up to the whole percentage done, the background colour after it.
#include <QtGui/QColor>
#include <QtWidgets/QWidget>

#include <cstdint>

#include "support/GaugeModel.h"

namespace orv {

class TBarGauge : public QWidget {
 public:
  TBarGauge(const QColor& barColor, const QColor& backColor, QWidget* parent = nullptr);

  // Raises for a negative maximum.
  void SetMaxValue(std::int32_t maximum);
  void SetProgress(std::int32_t position);
  const TGaugeModel& Model() const { return model_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  TGaugeModel model_;
  QColor barColor_;
  QColor backColor_;
};

}  // namespace orv
