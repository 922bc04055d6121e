// The news view's site rule over any address: an origin found is an http or
// https one with a host and a port; the address it stands for has that same
// origin, and so has the address with a path after it, so that two
// spellings of one site are never taken for two sites.
#include <string>

#include "FuzzInput.h"
#include "ui/behaviour/UrlOrigin.h"

namespace {

using orv::fuzz::Check;

bool HasUpperCase(const std::string& text) {
  for (const char c : text)
    if (c >= 'A' && c <= 'Z') return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string url(reinterpret_cast<const char*>(data), size);
  const std::optional<orv::UrlOrigin> origin = orv::HttpOrigin(url);
  if (!origin) return 0;
  Check(origin->scheme == "http" || origin->scheme == "https");
  Check(!origin->host.empty() && !HasUpperCase(origin->host));
  // The authority ends before any of these, and the user part goes.
  Check(origin->host.find_first_of("/\\?#@") == std::string::npos);
  Check(origin->port >= 0 && origin->port <= 65535);
  const std::string rebuilt = origin->scheme + "://" + origin->host + ":" + std::to_string(origin->port) + "/";
  Check(orv::HttpOrigin(rebuilt) == origin);
  Check(orv::HttpOrigin(url + "/x") == origin);
  return 0;
}
