// Hosts patching over any hosts file and any entries: it raises only its own
// error, keeps every line it does not comment out, and a file patched for
// independent entries needs no second patch.
#include <algorithm>
#include <cstdlib>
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

bool Plain(std::string_view text) {
  return !text.empty() && text.front() != '#' &&
         std::all_of(text.begin(), text.end(), [](unsigned char c) { return c > ' '; });
}

// Entries whose mappings a second patch is sure to find again: plain
// address and host texts, and no host name inside another entry's mapping.
// (Names are matched as substrings, so "game" beside "login.game" would
// have each pass comment out the other's line and add both again.)
bool Independent(const std::vector<std::string>& entries) {
  std::vector<std::pair<std::string, std::string>> mappings;
  for (const std::string& entry : entries) {
    const orv::TFieldList fields = orv::SplitFields(entry, "|");
    if (!Plain(fields[0]) || !Plain(fields[1])) return false;
    mappings.emplace_back(fields[1] + "\t" + fields[0], fields[0]);
  }
  for (std::size_t i = 0; i < mappings.size(); ++i)
    for (std::size_t j = 0; j < mappings.size(); ++j)
      if (i != j && mappings[j].first.find(mappings[i].second) != std::string::npos) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput input(data, size);
  std::vector<std::string> entries;
  for (const std::string& line : Lines(input.Next()))
    if (!line.empty()) entries.push_back(line);
  const std::vector<std::string> hosts = Lines(input.Rest());
  try {
    const auto patched = orv::PatchHostsLines(hosts, entries);
    if (!patched) return 0;
    Check(patched->size() >= hosts.size());
    for (std::size_t i = 0; i < hosts.size(); ++i)
      Check((*patched)[i] == hosts[i] || (*patched)[i] == "#" + hosts[i]);
    if (!Independent(entries)) return 0;
    std::vector<std::string> reread;
    for (const std::string& line : *patched) reread.emplace_back(orv::TrimLine(line));
    Check(!orv::PatchHostsLines(reread, entries).has_value());
  } catch (const orv::Exception&) {
  }
  return 0;
}
