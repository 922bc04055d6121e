#include "support/RevisionStore.h"

#include <cstdio>

#include "support/WholeNumber.h"

namespace orv {

namespace fs = std::filesystem;

namespace {

constexpr const char* kGroup = "Updater";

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

}  // namespace

std::string RevisionKey(const fs::path& gameFolder) {
  std::string key = std::string(kSharedRevisionKey) + ".";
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

std::int32_t RevisionStore::Read() const {
  const std::optional<std::string> text = store_.Read(kGroup, key_);
  if (!text) return -1;
  return ParseWholeNumber(*text).value_or(-1);
}

void RevisionStore::Write(std::int32_t revision) { store_.Write(kGroup, key_, std::to_string(revision)); }

}  // namespace orv
