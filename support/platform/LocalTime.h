#pragma once
// The broken-down local time of a moment, as each system's thread-safe call
// gives it.
#include <ctime>

namespace orv::platform {

std::tm LocalTime(std::time_t moment);

}  // namespace orv::platform
