/*
 * Reads sections of an update list from a file or from text held in memory. Every query opens a
 * fresh reader, seeks the section's opening tag, then walks lines until the closing tag. FromText
 * shares its text through a shared_ptr, so copies of a reader do not copy the text.
 */
#include "engine/LstFile.h"

#include <string_view>
#include <utility>

#include "support/Misc.h"
#include "support/TextFile.h"

namespace orv {

namespace {

// Reads lines until one that trims to "[" + name + "]"; false when the end
// of the text comes first.
bool SeekSection(TTextFileReader& reader, const std::string& name) {
  const std::string openTag = "[" + name + "]";
  std::string line;
  while (reader.ReadLine(line)) {
    // Only the first matching tag is found, so a later section with the same name is never
    // reached.
    if (TrimLine(line) == openTag) return true;
  }
  return false;
}

}  // namespace

TListFile::TListFile(std::string path) : path_(std::move(path)) {}

TListFile TListFile::FromText(std::string text, std::string name) {
  TListFile list(std::move(name));
  list.text_ = std::make_shared<const std::string>(std::move(text));
  return list;
}

TTextFileReader TListFile::Open() const {
  // For in-memory text, path_ serves only as the name used in messages.
  if (text_) return TTextFileReader(*text_, path_);
  return TTextFileReader(path_);
}

std::vector<std::string> TListFile::ReadSection(const std::string& name) const {
  std::vector<std::string> result;
  TTextFileReader reader = Open();
  if (SeekSection(reader, name)) {
    const std::string closeTag = "[/" + name + "]";
    std::string line;
    while (reader.ReadLine(line)) {
      const std::string_view entry = TrimLine(line);
      if (entry == closeTag) break;
      if (!entry.empty()) result.emplace_back(entry);
    }
  }
  // "FAIL" stands in for an absent or empty section, so callers never get an empty vector.
  if (result.empty()) result.emplace_back("FAIL");
  return result;
}

std::string TListFile::ReadValue(const std::string& section, const std::string& key) const {
  TTextFileReader reader = Open();
  // A section that is never found yields empty text.
  if (!SeekSection(reader, section)) return {};
  const std::string closeTag = "[/" + section + "]";
  std::string line;
  while (reader.ReadLine(line)) {
    const std::string_view entry = TrimLine(line);
    if (entry.empty()) continue;
    const TFieldList fields = SplitFields(entry, "|");
    // The last field is compared with key and the first is returned: "42|Rev" gives "42" for
    // "Rev", and a one-field line "Rev" returns "Rev" itself.
    if (!fields.empty() && fields.back() == key) return fields.front();
    if (entry == closeTag) break;
  }
  return {};
}

}  // namespace orv
