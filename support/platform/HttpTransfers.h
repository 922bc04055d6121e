#pragma once
// Several GET requests at once over a few kept-alive connections, for many
// small files: asked one after the other, each file waits a round trip of
// its own. The transfers run on the facility's own threads; the handlers of
// one transfer run there one at a time, in order, and must not block for
// long. No speed limit is kept here: a caller under one asks one at a time.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "support/platform/HttpClient.h"

namespace orv::platform {

class HttpTransfers {
 public:
  struct Ending {
    HttpClient::Outcome outcome = HttpClient::Outcome::NotOpened;
    std::string error;     // why, unless Complete
    bool stalled = false;  // Interrupted by the stall rule
  };
  struct Handlers {
    // The server has answered, before any body byte.
    std::function<void(const HttpClient::Answer&)> onOpened;
    // Body bytes as they arrive. An exception ends the transfer as
    // Interrupted, its message the error.
    HttpClient::BodyHandler onBody;
    // The transfer's last call, made exactly once.
    std::function<void(const Ending&)> onEnded;
  };

  // inFlight: requests under way at most. While *options.cancelled is true
  // every transfer ends within a fraction of a second, its connection
  // closed, and requests still waiting end NotOpened.
  HttpTransfers(const HttpClient::Options& options, std::size_t inFlight);
  // Ends every transfer (each onEnded runs) and closes the connections.
  ~HttpTransfers();
  HttpTransfers(const HttpTransfers&) = delete;
  HttpTransfers& operator=(const HttpTransfers&) = delete;

  // Queues a request, started once fewer than inFlight are under way. Any
  // thread may call it, a handler too.
  void Start(const HttpClient::Request& request, Handlers handlers);

  // A request waiting for its turn, for the implementations.
  struct TQueued {
    HttpClient::Request request;
    Handlers handlers;
  };
  struct TImpl;

 private:
  // The transfer's last word to its owner; a failure of the owner's there
  // is the owner's alone.
  static void Tell(const Handlers& handlers, const Ending& ending) noexcept;
  // How a cancel ends a transfer, opened or not.
  static Ending Cancelled(bool opened);

  std::unique_ptr<TImpl> impl_;
};

}  // namespace orv::platform
