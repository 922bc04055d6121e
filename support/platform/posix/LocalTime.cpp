/*
 * Converts a moment to local calendar fields through reentrant localtime_r.
 */
#include "support/platform/LocalTime.h"

namespace orv::platform {

std::tm LocalTime(std::time_t moment) {
  std::tm local{};
  localtime_r(&moment, &local);
  return local;
}

}  // namespace orv::platform
