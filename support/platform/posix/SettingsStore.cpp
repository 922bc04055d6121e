#include "support/platform/SettingsStore.h"

#include <fstream>
#include <vector>

#include "support/Exception.h"
#include "support/platform/ReplaceFile.h"
#include "support/platform/UserFolders.h"

namespace orv {

namespace fs = std::filesystem;

namespace {

std::vector<std::string> ReadLines(const fs::path& path) {
  std::vector<std::string> lines;
  std::ifstream in(path, std::ios::binary);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

bool IsGroupLine(const std::string& line) { return line.size() >= 2 && line.front() == '[' && line.back() == ']'; }

// Index of the line holding key in group, or of the line after which it
// belongs when absent (npos when the group itself is absent).
struct KeyPosition {
  size_t groupLine = std::string::npos;
  size_t keyLine = std::string::npos;
  size_t groupEnd = std::string::npos;
};

KeyPosition Find(const std::vector<std::string>& lines, const std::string& group, const std::string& key) {
  KeyPosition at;
  const std::string header = "[" + group + "]";
  for (size_t i = 0; i < lines.size(); ++i) {
    if (IsGroupLine(lines[i])) {
      if (at.groupLine != std::string::npos) break;
      if (lines[i] == header) at.groupLine = i;
      continue;
    }
    if (at.groupLine == std::string::npos) continue;
    if (!lines[i].empty()) at.groupEnd = i;
    const size_t equals = lines[i].find('=');
    if (at.keyLine == std::string::npos && equals != std::string::npos && lines[i].substr(0, equals) == key)
      at.keyLine = i;
  }
  if (at.groupLine != std::string::npos && at.groupEnd == std::string::npos) at.groupEnd = at.groupLine;
  return at;
}

void WriteWhole(const fs::path& path, const std::vector<std::string>& lines) {
  std::error_code ignored;
  fs::create_directories(path.parent_path(), ignored);
  std::string content;
  for (const std::string& line : lines) content.append(line).append("\n");
  platform::TFileReplacement file(path);
  file.Write(content);
  file.Commit();
}

}  // namespace

SettingsStore::SettingsStore(const std::string& productTitle) : path_(platform::UserConfigFolder() / (productTitle + ".conf")) {}

std::optional<std::string> SettingsStore::Read(const std::string& group, const std::string& key) const {
  const std::vector<std::string> lines = ReadLines(path_);
  const KeyPosition at = Find(lines, group, key);
  if (at.keyLine == std::string::npos) return std::nullopt;
  const std::string value = lines[at.keyLine].substr(key.size() + 1);
  // QSettings writes a text that starts with "@" with one more "@", and
  // values of its other types (byte arrays, lists...) after a single "@".
  if (value.starts_with("@@")) return value.substr(1);
  if (value.starts_with("@"))
    throw EInOutError("The value \"" + key + "\" under \"" + group + "\" in " + path_.string() +
                      " is neither text nor a number; delete it and the updater writes it anew");
  return value;
}

void SettingsStore::Write(const std::string& group, const std::string& key, const std::string& value) {
  std::vector<std::string> lines = ReadLines(path_);
  const KeyPosition at = Find(lines, group, key);
  const std::string entry = key + "=" + value;
  if (at.keyLine != std::string::npos) {
    lines[at.keyLine] = entry;
  } else if (at.groupLine != std::string::npos) {
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at.groupEnd) + 1, entry);
  } else {
    if (!lines.empty() && !lines.back().empty()) lines.emplace_back();
    lines.push_back("[" + group + "]");
    lines.push_back(entry);
  }
  WriteWhole(path_, lines);
}

void SettingsStore::Remove(const std::string& group, const std::string& key) {
  std::vector<std::string> lines = ReadLines(path_);
  const KeyPosition at = Find(lines, group, key);
  if (at.keyLine == std::string::npos) return;
  lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(at.keyLine));
  WriteWhole(path_, lines);
}

}  // namespace orv
