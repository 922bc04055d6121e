/*
 * Builds keys in the Updater settings group that tie a value to one game folder and, for
 * revisions, to a channel, and reads and writes the revision numbers, the channel choice and a
 * hosts-list sum under them. Each key is a name, a dot, then the folder's canonical path, with
 * every byte but ASCII letters, digits, "-" and "." written as "_" and two hex digits.
 * RevisionStore works under the keys held in its members; a revision that is missing or does not
 * parse reads as -1.
 */
#include "support/RevisionStore.h"

#include <cstdio>

#include "support/ChannelName.h"
#include "support/WholeNumber.h"

namespace orv {

namespace fs = std::filesystem;

namespace {

constexpr const char* kGroup = "Updater";
constexpr const char* kVerifiedRevisionKey = "VerifiedRevision";
constexpr const char* kChannelKey = "Channel";
constexpr const char* kHostsListKey = "HostsList";

bool KeptAsItIs(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// One folder has one name, however it was reached: through a link, with
// "..", or relative to the current directory.
fs::path CanonicalFolder(const fs::path& folder) {
  std::error_code error;
  const fs::path canonical = fs::canonical(folder, error);
  if (!error) return canonical;
  // When canonical fails, for instance for a folder that does not exist, the absolute path with
  // "." and ".." folded lexically stands in.
  return fs::absolute(folder, error).lexically_normal();
}

std::string FolderKey(const std::string& name, const fs::path& gameFolder) {
  std::string key = name + ".";
  for (const char8_t byte : CanonicalFolder(gameFolder).u8string()) {
    const char c = static_cast<char>(byte);
    if (KeptAsItIs(c)) {
      key += c;
    } else {
      char escaped[4];
      // Each byte of the UTF-8 path is escaped on its own: "/" becomes "_2F", so "/games/a" gives
      // "_2Fgames_2Fa"; "_" itself becomes "_5F", so an escape never looks like kept text.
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

// Channel names are letters, digits and "-", so no channel's name meets
// another's or the root's.
std::string ChannelPart(const std::string& channel) { return channel.empty() ? "" : "-" + channel; }

}  // namespace

std::string RevisionKey(const fs::path& gameFolder, const std::string& channel) {
  return FolderKey(kSharedRevisionKey + ChannelPart(channel), gameFolder);
}

std::string VerifiedRevisionKey(const fs::path& gameFolder, const std::string& channel) {
  return FolderKey(kVerifiedRevisionKey + ChannelPart(channel), gameFolder);
}

std::string ChannelKey(const fs::path& gameFolder) { return FolderKey(kChannelKey, gameFolder); }

std::string HostsListKey(const fs::path& gameFolder) { return FolderKey(kHostsListKey, gameFolder); }

std::string ReadChannelChoice(const SettingsStore& store, const fs::path& gameFolder) {
  const std::string stored = store.Read(kGroup, ChannelKey(gameFolder)).value_or("");
  // A stored value that is no channel name reads as the empty string, the root channel.
  return IsChannelName(stored) ? stored : std::string();
}

void WriteChannelChoice(SettingsStore& store, const fs::path& gameFolder, const std::string& channel) {
  // Choosing the channel already chosen changes nothing; otherwise the revision kept under the new
  // channel's key is removed before the switch.
  if (channel == ReadChannelChoice(store, gameFolder)) return;
  store.Remove(kGroup, RevisionKey(gameFolder, channel));
  // The root channel is kept as no key at all, which ReadChannelChoice reads back as empty.
  if (channel.empty()) {
    store.Remove(kGroup, ChannelKey(gameFolder));
  } else {
    store.Write(kGroup, ChannelKey(gameFolder), channel);
  }
}

std::int32_t RevisionStore::Read() const { return ReadNumber(store_, key_); }

void RevisionStore::Write(std::int32_t revision) { store_.Write(kGroup, key_, std::to_string(revision)); }

std::int32_t RevisionStore::ReadVerified() const { return ReadNumber(store_, verifiedKey_); }

void RevisionStore::WriteVerified(std::int32_t revision) {
  store_.Write(kGroup, verifiedKey_, std::to_string(revision));
}

std::string RevisionStore::ReadHostsListSum() const { return store_.Read(kGroup, hostsListKey_).value_or(""); }

void RevisionStore::WriteHostsListSum(const std::string& sum) { store_.Write(kGroup, hostsListKey_, sum); }

}  // namespace orv
