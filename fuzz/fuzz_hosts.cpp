// Hosts patching over any hosts file and any entries: it takes exactly the
// entries that another reading of the rules takes (the C library's address
// parser, a pattern for host names) and refuses the whole section
// otherwise; it raises only its own error, keeps every line it does not
// comment out, adds only plain "address TAB name" lines, and a file patched
// for independent entries needs no second patch.
#include <arpa/inet.h>

#include <algorithm>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "FuzzInput.h"
#include "engine/HostsPatch.h"
#include "support/Exception.h"
#include "support/Misc.h"
#include "support/TextFile.h"

namespace {

using orv::fuzz::Check;
using orv::fuzz::FuzzInput;

// Lines as the pass hands them over: cut at LF, trimmed.
std::vector<std::string> Lines(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    lines.emplace_back(orv::TrimLine(text.substr(0, end)));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  }
  return lines;
}

bool IsAddress(const std::string& text) {
  unsigned char bytes[16];
  return text.find('\0') == std::string::npos &&
         (inet_pton(AF_INET, text.c_str(), bytes) == 1 || inet_pton(AF_INET6, text.c_str(), bytes) == 1);
}

bool IsHostName(const std::string& text) {
  static const std::regex name(
      R"([A-Za-z0-9]([-A-Za-z0-9]{0,61}[A-Za-z0-9])?(\.[A-Za-z0-9]([-A-Za-z0-9]{0,61}[A-Za-z0-9])?)*)");
  static const std::regex numericLast(R"((.*\.)?[0-9]+)");
  return text.size() <= 253 && std::regex_match(text, name) && !std::regex_match(text, numericLast);
}

bool IsValidEntry(const std::string& entry) {
  const std::size_t bar = entry.find('|');
  return bar != std::string::npos && entry.find('|', bar + 1) == std::string::npos &&
         IsAddress(entry.substr(0, bar)) && IsHostName(entry.substr(bar + 1));
}

// Entries whose mappings a second patch is sure to find again: no host name
// inside another entry's mapping. (Names are matched as substrings, so
// "game" beside "login.game" would have each pass comment out the other's
// line and add both again.)
bool Independent(const std::vector<std::string>& entries) {
  std::vector<std::pair<std::string, std::string>> mappings;
  for (const std::string& entry : entries) {
    const orv::TFieldList fields = orv::SplitFields(entry, "|");
    mappings.emplace_back(fields[1] + "\t" + fields[0], fields[0]);
  }
  for (std::size_t i = 0; i < mappings.size(); ++i)
    for (std::size_t j = 0; j < mappings.size(); ++j)
      if (i != j && mappings[j].first.find(mappings[i].second) != std::string::npos) return false;
  return true;
}

bool IsPlainMapping(const std::string& line) {
  return std::count(line.begin(), line.end(), '\t') == 1 && line.front() != '#' &&
         std::none_of(line.begin(), line.end(), [](unsigned char c) { return c < ' ' && c != '\t'; }) &&
         line.find(' ') == std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput input(data, size);
  std::vector<std::string> entries;
  for (const std::string& line : Lines(input.Next()))
    if (!line.empty()) entries.push_back(line);
  const std::vector<std::string> hosts = Lines(input.Rest());
  std::optional<std::vector<std::string>> patched;
  try {
    patched = orv::PatchHostsLines(hosts, entries);
  } catch (const orv::Exception&) {
    Check(!std::all_of(entries.begin(), entries.end(), IsValidEntry));
    return 0;
  }
  Check(std::all_of(entries.begin(), entries.end(), IsValidEntry));
  if (!patched) return 0;
  Check(patched->size() >= hosts.size() + 3);
  for (std::size_t i = 0; i < hosts.size(); ++i)
    Check((*patched)[i] == hosts[i] || (*patched)[i] == "#" + hosts[i]);
  Check((*patched)[hosts.size()] == orv::kHostsBlockStart && patched->back() == orv::kHostsBlockEnd);
  for (std::size_t i = hosts.size() + 1; i + 1 < patched->size(); ++i) Check(IsPlainMapping((*patched)[i]));
  if (!Independent(entries)) return 0;
  std::vector<std::string> reread;
  for (const std::string& line : *patched) reread.emplace_back(orv::TrimLine(line));
  Check(!orv::PatchHostsLines(reread, entries).has_value());
  return 0;
}
