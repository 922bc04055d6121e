/*
 * Percent-encodes a path byte by byte, leaving letters, digits and the characters a path segment
 * allows as they are.
 */
#include "support/UrlPath.h"

namespace orv {

namespace {

// RFC 3986: unreserved, sub-delims, ":" and "@" in a segment, "/" between.
bool StaysAsItIs(unsigned char byte) {
  if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9')) return true;
  return std::string_view("-._~!$&'()*+,;=:@/").find(static_cast<char>(byte)) != std::string_view::npos;
}

}  // namespace

std::string UrlPathText(std::string_view path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(path.size());
  for (const char c : path) {
    const auto byte = static_cast<unsigned char>(c);
    if (StaysAsItIs(byte)) {
      text += c;
    } else {
      // Two uppercase hex digits of the byte: a blank (0x20) becomes "%20", and the UTF-8 lead
      // byte 0xC3 becomes "%C3".
      text += {'%', kHex[byte >> 4], kHex[byte & 15]};
    }
  }
  return text;
}

}  // namespace orv
