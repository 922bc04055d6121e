#include "tools/ListFieldRules.h"

#include "engine/WorkFolder.h"

#include <algorithm>
#include <string_view>

#include "engine/HostsPatch.h"
#include "support/SafeText.h"

namespace orv::tools {

namespace {

bool IsBlankOrControl(unsigned char c) { return c <= ' ' || c == 0x7f; }

// Why a name cannot stand in a list line or a URL; empty when it can.
std::string NameFault(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return "an empty, \".\" or \"..\" name";
  if (std::any_of(name.begin(), name.end(), IsBlankOrControl)) return "a blank or control character";
  const std::size_t special = name.find_first_of("|\\:#?%");
  if (special != std::string_view::npos) return std::string("the character \"") + name[special] + "\"";
  return {};
}

}  // namespace

void RequireListablePath(const std::string& path) {
  if (TWorkFolder::Holds(path))
    throw ETreeError("Refused \"" + path + "\": the updater keeps its working files under \"" +
                     std::string(TWorkFolder::kName) +
                     "\" in the game folder and empties it on every pass; rename it in the release folder");
  for (std::size_t start = 0;;) {
    const std::size_t end = path.find('/', start);
    const std::string fault = NameFault(std::string_view(path).substr(start, end - start));
    if (!fault.empty())
      throw ETreeError("Refused \"" + path + "\": its path holds " + fault +
                       ", which the updater cannot read back or fetch; rename it in the release folder");
    if (end == std::string::npos) return;
    start = end + 1;
  }
}

void RequireBareSelfName(const std::string& name) {
  const std::string fault = name.find('/') != std::string::npos ? "a folder part" : NameFault(name);
  if (!fault.empty())
    throw ETreeError("Refused the updater's file name \"" + name + "\": it holds " + fault +
                     "; give the bare name of a file at the top of the release folder");
}

void RequireHostsEntry(const std::string& address, const std::string& name) {
  const std::string entry = address + "|" + name;
  const std::string fault = HostsEntryFault(entry);
  if (!fault.empty())
    throw ETreeError("Refused the hosts entry " + QuotedForMessage(entry) + ": it " + fault +
                     ", so the updater would refuse the list");
}

}  // namespace orv::tools
