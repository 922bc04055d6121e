/*
 * Keeps a gauge position within 0..maximum and turns it into a percentage.
 */
#include "support/GaugeModel.h"

#include <algorithm>
#include <string>

#include "support/Exception.h"

namespace orv {

void TGaugeModel::SetMaxValue(std::int32_t maximum) {
  if (maximum < 0) throw Exception("A progress gauge cannot have the negative maximum " + std::to_string(maximum));
  maximum_ = maximum;
  position_ = std::min(position_, maximum_);
}

void TGaugeModel::SetProgress(std::int32_t position) { position_ = std::clamp(position, 0, maximum_); }

int TGaugeModel::PercentDone() const {
  if (maximum_ == 0) return 0;
  // The 64-bit product cannot overflow. For example, position 1 of maximum 3 gives 33.
  return static_cast<int>(std::int64_t{100} * position_ / maximum_);
}

}  // namespace orv
