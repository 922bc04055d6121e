#include "support/platform/SettingsStore.h"

#include <limits>
#include <optional>

#include "i18n/Texts.h"
#include "support/Exception.h"
#include "support/IniFile.h"
#include "support/platform/ReplaceFile.h"
#include "support/platform/UserFolders.h"

namespace orv {

namespace fs = std::filesystem;

namespace {

// A missing or unreadable file is an empty store; writing then says what
// is wrong with it. Only a file of our own is read: a link planted at the
// name could lead to another's, or to one that never ends (/dev/zero).
TIniText Load(const fs::path& path) {
  const std::optional<std::string> bytes = platform::ReadOwnFileTail(path, std::numeric_limits<std::uintmax_t>::max());
  return TIniText(bytes.value_or(""), TIniDialect::Settings());
}

void Save(const fs::path& path, const TIniText& text) {
  std::error_code ignored;
  fs::create_directories(path.parent_path(), ignored);
  platform::TFileReplacement file(path);
  file.Write(text.Bytes());
  file.Commit();
}

}  // namespace

SettingsStore::SettingsStore(const std::string& productTitle) : path_(platform::UserConfigFolder() / (productTitle + ".conf")) {}

std::optional<std::string> SettingsStore::Read(const std::string& group, const std::string& key) const {
  const TIniText text = Load(path_);
  const std::optional<std::string_view> found = text.Find(group, key);
  if (!found) return std::nullopt;
  const std::string value(*found);
  // QSettings writes a text that starts with "@" with one more "@", and
  // values of its other types (byte arrays, lists...) after a single "@".
  if (value.starts_with("@@")) return value.substr(1);
  if (value.starts_with("@"))
    throw EInOutError(Tr("The value \"{key}\" under \"{group}\" in {file} is neither text nor a number; delete it "
                         "and the updater writes it anew",
                         {{"key", key}, {"group", group}, {"file", path_.string()}}));
  return value;
}

void SettingsStore::Write(const std::string& group, const std::string& key, const std::string& value) {
  TIniText text = Load(path_);
  text.Set(group, key, value);
  Save(path_, text);
}

void SettingsStore::Remove(const std::string& group, const std::string& key) {
  TIniText text = Load(path_);
  if (!text.Find(group, key)) return;
  text.Remove(group, key);
  Save(path_, text);
}

}  // namespace orv
