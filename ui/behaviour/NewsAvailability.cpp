/*
 * A finished load chooses page or notice, with HTTP 400 and above failing and status 0 passing; a
 * timeout replaces only a still-empty skin.
 */
#include "ui/behaviour/NewsAvailability.h"

namespace orv {

NewsArea NewsAvailability::LoadFinished(bool succeeded, int httpStatus) {
  shown_ = succeeded && httpStatus < 400 ? NewsArea::Page : NewsArea::Unavailable;
  return shown_;
}

NewsArea NewsAvailability::TimedOut() {
  if (shown_ == NewsArea::Skin) shown_ = NewsArea::Unavailable;
  return shown_;
}

}  // namespace orv
