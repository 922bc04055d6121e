#include "engine/ListRevalidation.h"

namespace orv {

namespace {

constexpr long kNotModified = 304;

}  // namespace

TListRevalidation::TListRevalidation(const TRevalidationCache* cache, HttpClient::Request& request,
                                     std::int64_t maxBytes)
    : cache_(cache), url_(request.url) {
  if (cache_) kept_ = cache_->Load(url_, maxBytes);
  if (kept_) {
    request.ifNoneMatch = kept_->etag;
    request.ifModifiedSince = kept_->lastModified;
  }
}

bool TListRevalidation::Settle(const HttpClient::Answer& answer, bool arrived, std::string& body) const {
  // A 304 to a request that did not ask so has nothing to stand for.
  if (answer.status == kNotModified) {
    if (!kept_) return false;
    body = kept_->body;
    return true;
  }
  if (arrived && cache_) cache_->Store(url_, {answer.etag, answer.lastModified, body});
  return arrived;
}

}  // namespace orv
