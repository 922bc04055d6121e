#pragma once
// One request for a list of the pass (the update list, the side list, their
// signatures) that asks only whether the list changed since the copy kept
// by the last pass, and what its answer comes to: on "304 Not Modified" the
// kept bytes, on a whole body the new ones, kept in turn. Either way the
// caller judges the bytes as downloaded ones: a kept copy is no more
// trusted than the server.
#include <cstdint>
#include <optional>
#include <string>

#include "support/RevalidationCache.h"
#include "support/platform/HttpClient.h"

namespace orv {

class TListRevalidation {
 public:
  // Adds the validators of the copy kept for request's URL to request, when
  // ask is true, a cache is given and its copy is whole and at most
  // maxBytes long; otherwise the request goes as it is, for the whole body.
  // A signature is asked so only when the file it signs was not modified:
  // a new file and an old signature may share their validators (a date to
  // the second, a size).
  TListRevalidation(const TRevalidationCache* cache, HttpClient::Request& request, std::int64_t maxBytes,
                    bool ask = true);

  // After the transfer: arrived tells whether a whole body came with a 2xx
  // status. True when body now holds the URL's bytes: the kept copy on a
  // 304 to a request that asked so, else what arrived.
  bool Settle(const HttpClient::Answer& answer, bool arrived, std::string& body);
  // Whether Settle gave the kept copy.
  bool Reused() const { return reused_; }

 private:
  const TRevalidationCache* cache_;
  std::string url_;
  std::optional<TRevalidationCache::TEntry> kept_;
  bool reused_ = false;
};

}  // namespace orv
