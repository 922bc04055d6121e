/*
 * Checks values before the tool writes them into an update list: list paths, the updater's own
 * file name and hosts entries. Each refusal raises an ETreeError that names the value and says
 * what to change. Paths are split at "/" and every step goes through NameFault. TWindowsPaths
 * keeps one map of files and one of every folder prefix, both by WindowsNameKey, so each new path
 * is matched against earlier ones the way one Windows folder would hold them.
 */
#include "tools/ListFieldRules.h"

#include "engine/WorkFolder.h"

#include <algorithm>
#include <string_view>

#include "engine/HostsPatch.h"
#include "support/RestartScript.h"
#include "support/SafeText.h"
#include "support/WindowsNames.h"

namespace orv::tools {

namespace {

// Every byte at or below space (0x20) counts, as does DEL (0x7f); bytes above 0x7f, such as UTF-8,
// pass.
bool IsBlankOrControl(unsigned char c) { return c <= ' ' || c == 0x7f; }

// Why a name cannot stand in a list line, a URL or a Windows game folder,
// as the end of "it holds ..."; empty when it can.
std::string NameFault(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return "an empty, \".\" or \"..\" name";
  const char* unreadable = ", which the updater cannot read back or fetch";
  if (std::any_of(name.begin(), name.end(), IsBlankOrControl)) return std::string("a blank or control character") + unreadable;
  // Only the first such character is named in the message.
  const std::size_t special = name.find_first_of("|\\:#?%");
  if (special != std::string_view::npos) return std::string("the character \"") + name[special] + "\"" + unreadable;
  const std::string windowsFault = WindowsNameFault(name);
  if (!windowsFault.empty()) return windowsFault + ", which Windows players' updaters refuse";
  return {};
}

}  // namespace

void RequireListablePath(const std::string& path) {
  if (TWorkFolder::Holds(path))
    throw ETreeError("Refused \"" + path + "\": the updater keeps its working files under \"" +
                     std::string(TWorkFolder::kName) +
                     "\" in the game folder and empties it on every pass; rename it in the release folder");
  // Walks the "/"-separated steps in turn: for "data/x.pak", start 0 and end 4 give "data", then
  // start 5 and end npos give "x.pak" and the loop returns. For "a//b" the empty middle step is
  // refused, and a leading or trailing "/" gives an empty first or last step.
  for (std::size_t start = 0;;) {
    const std::size_t end = path.find('/', start);
    // When end is npos, end - start is a huge count, which substr clamps to the rest of the path.
    const std::string fault = NameFault(std::string_view(path).substr(start, end - start));
    if (!fault.empty())
      throw ETreeError("Refused \"" + path + "\": its path holds " + fault + "; rename it in the release folder");
    if (end == std::string::npos) return;
    start = end + 1;
  }
}

std::string TWindowsPaths::Add(const std::string& path) {
  const std::string key = WindowsNameKey(path);
  // The same file added before: its earlier path is returned.
  if (const auto file = files_.find(key); file != files_.end()) return file->second;
  // The new path is a folder on the way to an earlier file, whose path is returned.
  if (const auto folder = folders_.find(key); folder != folders_.end()) return folder->second;
  // An earlier file stands where this path needs a folder: after "a/b" is added, a new "a/b/c"
  // finds the key of "a/b" among the files.
  for (std::size_t end = key.find('/'); end != std::string::npos; end = key.find('/', end + 1)) {
    if (const auto file = files_.find(key.substr(0, end)); file != files_.end()) return file->second;
  }
  // Recorded only when no clash was found. emplace keeps an existing folder entry, so the first
  // file under a folder stays the one reported.
  files_.emplace(key, path);
  for (std::size_t end = key.find('/'); end != std::string::npos; end = key.find('/', end + 1))
    folders_.emplace(key.substr(0, end), path);
  return {};
}

// Older updaters name their file unquoted in their restart script.
void RequireBareSelfName(const std::string& name) {
  // A "/" is refused before NameFault runs; otherwise the checks run in order and the first fault
  // found is the one reported.
  std::string fault = name.find('/') != std::string::npos ? "a folder part" : NameFault(name);
  if (fault.empty() && !IsBareSelfName(name))
    fault = "a quote or one of \"& ^ | < >\", which the updater refuses in its own name";
  if (fault.empty() && SplitsCommandWords(name))
    fault = "one of \", ; =\", where older updaters' restart script splits the name";
  if (!fault.empty())
    throw ETreeError("Refused the updater's file name \"" + name + "\": it holds " + fault +
                     "; give the bare name of a file at the top of the release folder");
}

void RequireHostsEntry(const std::string& address, const std::string& name) {
  // The entry is checked in the same "address|name" form the updater receives.
  const std::string entry = address + "|" + name;
  const std::string fault = HostsEntryFault(entry);
  if (!fault.empty())
    throw ETreeError("Refused the hosts entry " + QuotedForMessage(entry) + ": it " + fault +
                     ", so the updater would refuse the list");
}

}  // namespace orv::tools
