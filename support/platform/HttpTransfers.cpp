#include "support/platform/HttpTransfers.h"

namespace orv::platform {

void HttpTransfers::Tell(const Handlers& handlers, const Ending& ending) noexcept {
  try {
    if (handlers.onEnded) handlers.onEnded(ending);
  } catch (...) {
    // the transfer is over; its owner learns no more from it
  }
}

HttpTransfers::Ending HttpTransfers::Cancelled(bool opened) {
  return {opened ? HttpClient::Outcome::Interrupted : HttpClient::Outcome::NotOpened, "the transfer was cancelled", false};
}

}  // namespace orv::platform
