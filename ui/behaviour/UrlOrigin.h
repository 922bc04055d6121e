#pragma once
// The origin (scheme, host, port) of a web address, as browsers compare them
// to tell one site from another.
#include <optional>
#include <string>
#include <string_view>

namespace orv {

struct UrlOrigin {
  std::string scheme;  // "http" or "https"
  std::string host;    // lower case; an IPv6 address keeps its brackets
  int port = 0;        // the scheme's default port when the address names none

  bool operator==(const UrlOrigin&) const = default;
};

// The origin of an http or https address; none for any other scheme, and for
// an address with no host or with a port that is no port number.
std::optional<UrlOrigin> HttpOrigin(std::string_view url);

}  // namespace orv
