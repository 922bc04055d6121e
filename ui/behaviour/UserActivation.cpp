/*
 * A touch counts only within kWindow after it and never for a time before it; Consume clears it
 * whatever the answer.
 */
#include "ui/behaviour/UserActivation.h"

namespace orv {

bool UserActivation::Consume(Clock::time_point now) {
  const bool active = touched_ && now >= *touched_ && now - *touched_ <= kWindow;
  touched_.reset();
  return active;
}

}  // namespace orv
