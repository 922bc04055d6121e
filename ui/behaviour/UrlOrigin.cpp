/*
 * Splits an address at its first colon, accepts only http or https followed by "//", and then cuts
 * the authority at the first slash, backslash, question mark or hash. The user part is dropped,
 * the host is lowered, and the port is parsed or replaced by the scheme's default.
 */
#include "ui/behaviour/UrlOrigin.h"

#include <algorithm>
#include <cctype>

namespace orv {

namespace {

std::string Lower(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  return lower;
}

std::optional<int> PortNumber(std::string_view digits, int defaultPort) {
  if (digits.empty()) return defaultPort;
  // More than five characters are refused before the loop, so the int cannot overflow before the
  // 65535 check.
  if (digits.size() > 5) return std::nullopt;
  int port = 0;
  for (const char digit : digits) {
    if (digit < '0' || digit > '9') return std::nullopt;
    port = port * 10 + (digit - '0');
  }
  if (port > 65535) return std::nullopt;
  return port;
}

}  // namespace

std::optional<UrlOrigin> HttpOrigin(std::string_view url) {
  const std::size_t colon = url.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  UrlOrigin origin;
  origin.scheme = Lower(url.substr(0, colon));
  if (origin.scheme != "http" && origin.scheme != "https") return std::nullopt;
  std::string_view rest = url.substr(colon + 1);
  if (!rest.starts_with("//")) return std::nullopt;
  rest.remove_prefix(2);
  // Browsers end the authority at a backslash too, so "a.com\@b.com" is a.com.
  std::string_view authority = rest.substr(0, rest.find_first_of("/\\?#"));
  if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  std::size_t hostEnd = authority.find(':');
  if (authority.starts_with('[')) {
    const std::size_t bracket = authority.find(']');
    if (bracket == std::string_view::npos) return std::nullopt;
    // "[::1]:8443" keeps "[::1]" as the host; any character after the bracket other than ':' makes
    // the address invalid.
    hostEnd = bracket + 1;
    if (hostEnd < authority.size() && authority[hostEnd] != ':') return std::nullopt;
  }
  origin.host = Lower(authority.substr(0, hostEnd));
  if (origin.host.empty()) return std::nullopt;
  const std::string_view port = hostEnd < authority.size() ? authority.substr(hostEnd + 1) : std::string_view();
  const std::optional<int> number = PortNumber(port, origin.scheme == "http" ? 80 : 443);
  if (!number) return std::nullopt;
  origin.port = *number;
  return origin;
}

}  // namespace orv
