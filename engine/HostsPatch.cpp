#include "engine/HostsPatch.h"

#include "support/Exception.h"
#include "support/Misc.h"

namespace orv {

namespace {

enum class TEntryState { Absent, CommentedOut, Present };

bool NamesHost(const std::string& line, const std::string& host) {
  return !line.empty() && line.front() != '#' && FindText(1, line, host) > 0;
}

bool HasAddress(const std::string& line, const std::string& address) {
  return FindText(1, line, address + "\t") > 0 || FindText(1, line, address + " ") > 0;
}

// Judges one mapping against every line; the last active line that names
// the host decides.
TEntryState Judge(std::vector<std::string>& lines, const std::string& address, const std::string& host) {
  TEntryState state = TEntryState::Absent;
  for (std::string& line : lines) {
    if (!NamesHost(line, host)) continue;
    if (HasAddress(line, address)) {
      state = TEntryState::Present;
    } else {
      line = "#" + line;
      state = TEntryState::CommentedOut;
    }
  }
  return state;
}

}  // namespace

std::optional<std::vector<std::string>> PatchHostsLines(std::vector<std::string> lines,
                                                        const std::vector<std::string>& entries) {
  std::vector<std::string> block = {kHostsBlockStart};
  for (const std::string& entry : entries) {
    const TFieldList fields = SplitFields(entry, "|");
    if (fields.size() < 2)
      throw Exception("The update list's hosts entry \"" + entry + "\" needs an address and a host name");
    const std::string& host = fields[0];
    const std::string& address = fields[1];
    if (Judge(lines, address, host) != TEntryState::Present) block.push_back(address + "\t" + host);
  }
  if (block.size() == 1) return std::nullopt;
  block.push_back(kHostsBlockEnd);
  lines.insert(lines.end(), block.begin(), block.end());
  return lines;
}

}  // namespace orv
