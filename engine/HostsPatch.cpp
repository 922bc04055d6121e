#include "engine/HostsPatch.h"

#include <utility>

#include "i18n/Texts.h"
#include "support/Exception.h"
#include "support/HostSyntax.h"
#include "support/Misc.h"
#include "support/SafeText.h"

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

bool IsMapped(const std::vector<std::string>& lines, const std::string& address, const std::string& host) {
  for (const std::string& line : lines)
    if (NamesHost(line, host) && HasAddress(line, address)) return true;
  return false;
}

// A mapping line of another reader's hosts file must hold the one address
// and the one name, and never read as a comment: every entry is checked
// before any is applied, so a bad list changes nothing.
void RequireValidEntries(const std::vector<std::string>& entries) {
  if (entries.size() == 1 && entries.front() == "FAIL")
    throw Exception(Tr("The update list asks for hosts entries (ModHosts is 1) but has no hosts section; "
                       "the hosts file was left as it was"));
  for (const std::string& entry : entries) {
    const std::string fault = HostsEntryFault(entry);
    if (!fault.empty())
      throw Exception(Tr("Refused the update list's hosts section: the entry {entry} {fault}; the hosts file was "
                         "left as it was",
                         {{"entry", QuotedForMessage(entry)}, {"fault", fault}}));
  }
}

}  // namespace

std::string HostsEntryFault(std::string_view entry) {
  const std::size_t bar = entry.find('|');
  if (bar == std::string_view::npos || entry.find('|', bar + 1) != std::string_view::npos)
    return Tr("is not an address and a host name separated by one \"|\"");
  if (!IsIpAddressLiteral(entry.substr(0, bar))) return Tr("has no IPv4 or IPv6 address before the \"|\"");
  if (!IsHostName(entry.substr(bar + 1)))
    return Tr("has no valid host name after the \"|\" (letters, digits, hyphens and dots, at most 253 "
              "characters)");
  return "";
}

std::optional<std::vector<std::string>> PatchHostsLines(std::vector<std::string> lines,
                                                        const std::vector<std::string>& entries) {
  RequireValidEntries(entries);
  std::vector<std::string> block = {kHostsBlockStart};
  std::vector<std::pair<std::string, std::string>> present;  // address, host
  for (const std::string& entry : entries) {
    const TFieldList fields = SplitFields(entry, "|");
    const std::string& host = fields[0];
    const std::string& address = fields[1];
    if (Judge(lines, address, host) == TEntryState::Present)
      present.emplace_back(address, host);
    else
      block.push_back(address + "\t" + host);
  }
  // A line that maps one host may name another too, and be commented out
  // for that one afterwards: the first host then needs its own line.
  for (const auto& [address, host] : present) {
    if (!IsMapped(lines, address, host)) block.push_back(address + "\t" + host);
  }
  if (block.size() == 1) return std::nullopt;
  block.push_back(kHostsBlockEnd);
  lines.insert(lines.end(), block.begin(), block.end());
  return lines;
}

}  // namespace orv
