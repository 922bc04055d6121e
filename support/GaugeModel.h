#pragma once
// The arithmetic of a progress gauge, shared by every front end: a position
// kept within 0..maximum, shown as a whole percentage.
#include <cstdint>

namespace orv {

class TGaugeModel {
 public:
  // A maximum below 0 is refused (raises); one below the position lowers it.
  void SetMaxValue(std::int32_t maximum);
  // Clamped into 0..maximum.
  void SetProgress(std::int32_t position);

  std::int32_t MaxValue() const { return maximum_; }
  std::int32_t Progress() const { return position_; }
  // trunc(100 * position / maximum); 0 while the maximum is 0.
  int PercentDone() const;

 private:
  std::int32_t maximum_ = 100;
  std::int32_t position_ = 0;
};

}  // namespace orv
