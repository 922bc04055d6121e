/*
 * Turns an update list held in memory into the section text of files.lst and reads single file
 * lines back. Sections are written in a fixed order: settings, hosts, self, files_critical,
 * files_normal, then the dropped section.
 */
#include "tools/UpdateList.h"

#include "engine/DroppedFiles.h"
#include "support/Misc.h"
#include "support/WholeNumber.h"

namespace orv::tools {

namespace {

constexpr const char* kLineEnd = "\r\n";

// Nothing is written for an empty section; a written one is followed by an extra blank line after
// its closing tag.
void AppendSection(std::string& text, const std::string& name, const std::vector<std::string>& lines) {
  if (lines.empty()) return;
  text += "[" + name + "]" + kLineEnd;
  for (const std::string& line : lines) text += line + kLineEnd;
  text += "[/" + name + "]" + kLineEnd + kLineEnd;
}

std::vector<std::string> Lines(const std::vector<TListEntry>& entries) {
  std::vector<std::string> lines;
  for (const TListEntry& entry : entries) lines.push_back(entry.Line());
  return lines;
}

}  // namespace

// Gives path, sum and packed size joined by "|", e.g. "data\a.dat|<sum>|1234".
std::string TListEntry::Line() const { return path + "|" + sum + "|" + std::to_string(packedSize); }

std::string TDroppedEntry::Line() const {
  std::string line = path;
  for (const std::string& sum : sums) line += "|" + sum;
  return line;
}

// Counting from the right, fields[0] is the size, fields[1] the sum and fields[2] the path; a size
// below zero or outside the 32-bit range gives nothing.
std::optional<TListEntry> TListEntry::Parse(const std::string& line) {
  const TFieldList fields = SplitFields(line, "|");
  if (fields.size() < 3) return std::nullopt;
  const std::optional<std::int32_t> size = ParseWholeNumber(fields[0]);
  if (!size || *size < 0) return std::nullopt;
  return TListEntry{fields[2], fields[1], static_cast<std::uintmax_t>(*size)};
}

std::string ListText(const TUpdateList& list) {
  std::string text;
  // The settings section always has its two lines, so it is never left out.
  AppendSection(text, "settings",
                {"Rev|" + std::to_string(list.revision), "ModHosts|" + std::to_string(list.modHosts)});
  std::vector<std::string> hosts;
  for (const THostEntry& host : list.hosts) hosts.push_back(host.address + "|" + host.name);
  AppendSection(text, "hosts", hosts);
  AppendSection(text, "self", list.self ? std::vector<std::string>{list.self->Line()} : std::vector<std::string>{});
  AppendSection(text, "files_critical", Lines(list.critical));
  AppendSection(text, "files_normal", Lines(list.normal));
  std::vector<std::string> dropped;
  for (const TDroppedEntry& entry : list.dropped) dropped.push_back(entry.Line());
  AppendSection(text, kDroppedSection, dropped);
  return text;
}

// For example "data/maps/a.map" becomes "data\maps\a.map".
std::string ListPath(const std::string& releasePath) { return ReplaceText(releasePath, "/", "\\"); }

}  // namespace orv::tools
