#include "support/RevisionStore.h"

#include <cstdio>

#include "support/WholeNumber.h"

namespace orv {

namespace fs = std::filesystem;

namespace {

constexpr const char* kGroup = "Updater";
constexpr const char* kVerifiedRevisionKey = "VerifiedRevision";

bool KeptAsItIs(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// One folder has one name, however it was reached: through a link, with
// "..", or relative to the current directory.
fs::path CanonicalFolder(const fs::path& folder) {
  std::error_code error;
  const fs::path canonical = fs::canonical(folder, error);
  if (!error) return canonical;
  return fs::absolute(folder, error).lexically_normal();
}

std::string FolderKey(const char* name, const fs::path& gameFolder) {
  std::string key = std::string(name) + ".";
  for (const char8_t byte : CanonicalFolder(gameFolder).u8string()) {
    const char c = static_cast<char>(byte);
    if (KeptAsItIs(c)) {
      key += c;
    } else {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "_%02X", static_cast<unsigned>(byte));
      key += escaped;
    }
  }
  return key;
}

std::int32_t ReadNumber(const SettingsStore& store, const std::string& key) {
  const std::optional<std::string> text = store.Read(kGroup, key);
  if (!text) return -1;
  return ParseWholeNumber(*text).value_or(-1);
}

}  // namespace

std::string RevisionKey(const fs::path& gameFolder) { return FolderKey(kSharedRevisionKey, gameFolder); }

std::string VerifiedRevisionKey(const fs::path& gameFolder) { return FolderKey(kVerifiedRevisionKey, gameFolder); }

std::int32_t RevisionStore::Read() const { return ReadNumber(store_, key_); }

void RevisionStore::Write(std::int32_t revision) { store_.Write(kGroup, key_, std::to_string(revision)); }

std::int32_t RevisionStore::ReadVerified() const { return ReadNumber(store_, verifiedKey_); }

void RevisionStore::WriteVerified(std::int32_t revision) {
  store_.Write(kGroup, verifiedKey_, std::to_string(revision));
}

}  // namespace orv
