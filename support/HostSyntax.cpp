/*
 * Checks address and host-name syntax by splitting text on its separators with Parts and testing
 * each piece. Dotted quads go part by part through IsIpv4Part. IPv6 text is checked by counting
 * groups on each side of a single "::". Host names are checked label by label.
 */
#include "support/HostSyntax.h"

#include <algorithm>
#include <vector>

namespace orv {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool IsLetterOrDigit(char c) { return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The parts of text between separators, empty parts kept.
std::vector<std::string_view> Parts(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find(separator, start);
    // With no separator left, the rest is the last part, so "a..b" gives three parts and empty
    // text gives one empty part.
    parts.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

bool IsIpv4Part(std::string_view part) {
  if (part.empty() || part.size() > 3 || !std::all_of(part.begin(), part.end(), IsDigit)) return false;
  if (part.size() > 1 && part.front() == '0') return false;  // octal to some readers
  int value = 0;
  // There are at most three digits, so value stays at or below 999 and cannot overflow.
  for (const char digit : part) value = value * 10 + (digit - '0');
  return value <= 255;
}

bool IsIpv4(std::string_view text) {
  const std::vector<std::string_view> parts = Parts(text, '.');
  return parts.size() == 4 && std::all_of(parts.begin(), parts.end(), IsIpv4Part);
}

// How many 16-bit groups a run of colon-separated groups stands for (an
// IPv4 tail, where allowed, counts two), -1 when it is malformed.
int Ipv6Groups(std::string_view run, bool ipv4TailAllowed) {
  if (run.empty()) return 0;
  const std::vector<std::string_view> groups = Parts(run, ':');
  int count = 0;
  for (std::size_t i = 0; i < groups.size(); ++i) {
    const std::string_view group = groups[i];
    if (ipv4TailAllowed && i + 1 == groups.size() && group.find('.') != std::string_view::npos)
      return IsIpv4(group) ? count + 2 : -1;
    if (group.empty() || group.size() > 4 || !std::all_of(group.begin(), group.end(), IsHexDigit)) return -1;
    ++count;
  }
  return count;
}

bool IsIpv6(std::string_view text) {
  const std::size_t gap = text.find("::");
  if (gap == std::string_view::npos) return Ipv6Groups(text, true) == 8;
  if (text.find("::", gap + 1) != std::string_view::npos) return false;
  // An IPv4 tail is allowed only after the gap. An empty head, as in "::1", counts 0.
  const int head = Ipv6Groups(text.substr(0, gap), false);
  const int tail = Ipv6Groups(text.substr(gap + 2), true);
  return head >= 0 && tail >= 0 && head + tail <= 7;  // "::" stands for one group at least
}

bool IsLabel(std::string_view label) {
  return !label.empty() && label.size() <= 63 && label.front() != '-' && label.back() != '-' &&
         std::all_of(label.begin(), label.end(), [](char c) { return IsLetterOrDigit(c) || c == '-'; });
}

}  // namespace

bool IsIpAddressLiteral(std::string_view text) { return IsIpv4(text) || IsIpv6(text); }

bool IsHostName(std::string_view text) {
  if (text.empty() || text.size() > 253) return false;
  const std::vector<std::string_view> labels = Parts(text, '.');
  return std::all_of(labels.begin(), labels.end(), IsLabel) &&
         !std::all_of(labels.back().begin(), labels.back().end(), IsDigit);
}

}  // namespace orv
