#include "engine/ListRevalidation.h"

#include "support/platform/HttpHeaders.h"

namespace orv {

namespace {

constexpr long kNotModified = 304;

// A file changed within the second it was sent may change again under the
// same date, and servers make their ETags of that date and the size: the
// validators of such an answer could let a new list pass for the old one.
bool ValidatorsHold(const HttpClient::Answer& answer) {
  if (answer.lastModified.empty()) return !answer.etag.empty();
  const std::optional<std::int64_t> modified = platform::HttpDateSeconds(answer.lastModified);
  const std::optional<std::int64_t> sent = platform::HttpDateSeconds(answer.date);
  return modified && sent && *modified < *sent;
}

}  // namespace

TListRevalidation::TListRevalidation(const TRevalidationCache* cache, HttpClient::Request& request,
                                     std::int64_t maxBytes, bool ask)
    : cache_(cache), url_(request.url) {
  if (cache_ && ask) kept_ = cache_->Load(url_, maxBytes);
  if (kept_) {
    request.ifNoneMatch = kept_->etag;
    request.ifModifiedSince = kept_->lastModified;
  }
}

bool TListRevalidation::Settle(const HttpClient::Answer& answer, bool arrived, std::string& body) {
  // A 304 to a request that did not ask so has nothing to stand for.
  if (answer.status == kNotModified) {
    if (!kept_) return false;
    body = kept_->body;
    reused_ = true;
    return true;
  }
  if (arrived && cache_) {
    if (ValidatorsHold(answer)) {
      cache_->Store(url_, {answer.etag, answer.lastModified, body});
    } else {
      cache_->Forget(url_);
    }
  }
  return arrived;
}

}  // namespace orv
