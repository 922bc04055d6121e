#pragma once
// A flat horizontal progress bar without border or text: the bar colour from
// the left up to the whole percentage done, the background colour after it.
// Drawn by hand: the common progress bar ignores its bar colour under some
// systems' themes.
#include "support/GaugeModel.h"
#include "ui/win/Control.h"

namespace orv::win {

class TBarGauge : public TControl {
 public:
  TBarGauge(HWND parent, const RECT& place, const TPicture& skin, COLORREF bar, COLORREF back);

  // Raises for a negative maximum.
  void SetMaxValue(std::int32_t maximum);
  void SetProgress(std::int32_t position);
  const TGaugeModel& Model() const { return model_; }

 protected:
  void Paint(HDC dc, const RECT& area) override;

 private:
  TGaugeModel model_;
  COLORREF bar_;
  COLORREF back_;
};

}  // namespace orv::win
