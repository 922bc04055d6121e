/*
 * Passes the maximum and the progress to the model, repainting after each change. Painting fills
 * the whole area with the background, then covers the done part from the left with the bar colour.
 */
#include "ui/win/Gauge.h"

namespace orv::win {

namespace {

void Fill(HDC dc, const RECT& area, COLORREF colour) {
  HBRUSH brush = CreateSolidBrush(colour);
  FillRect(dc, &area, brush);
  DeleteObject(brush);
}

}  // namespace

TBarGauge::TBarGauge(HWND parent, const RECT& place, const TPicture& skin, COLORREF bar, COLORREF back)
    : TControl(parent, place, skin), bar_(bar), back_(back) {}

void TBarGauge::SetMaxValue(std::int32_t maximum) {
  model_.SetMaxValue(maximum);
  Repaint();
}

void TBarGauge::SetProgress(std::int32_t position) {
  model_.SetProgress(position);
  Repaint();
}

void TBarGauge::Paint(HDC dc, const RECT& area) {
  Fill(dc, area, back_);
  RECT done = area;
  // A 200-pixel area at 37 percent gives 200 * 37 / 100 = 74 pixels of bar.
  done.right = area.left + (area.right - area.left) * model_.PercentDone() / 100;
  Fill(dc, done, bar_);
}

}  // namespace orv::win
