/*
 * Reads and writes the updater's per-user values through a SettingsStore opened for the product
 * title, every key in the group kGroup. Each write goes through Store, or through the same
 * wrapping in WriteChannel, so a failed write surfaces as an EInOutError naming the store's
 * location and the underlying cause. Readers turn stored text into numbers and fall back to a
 * default when the text does not parse. ReadRevision also moves the old shared revision value to
 * the folder's own key the first time that folder reads it.
 */
#include "ui/behaviour/RevisionSettings.h"

#include <charconv>
#include <optional>
#include <string_view>

#include "i18n/Texts.h"
#include "support/Exception.h"
#include "support/RevisionStore.h"
#include "support/WholeNumber.h"
#include "support/platform/SettingsStore.h"

namespace orv {

namespace {

constexpr const char* kGroup = "Updater";
constexpr const char* kBackup = "Backup";
constexpr const char* kSpeedLimit = "SpeedLimit";
constexpr const char* kLanguage = "Language";

// A stored text that is no whole number reads as none.
std::int32_t RevisionOf(const std::optional<std::string>& stored) {
  if (!stored) return -1;
  return ParseWholeNumber(*stored).value_or(-1);
}

// failure: the cause shown when the value cannot be stored, in the player's
// language, its {place} and {cause} not yet filled in.
void Store(const std::string& productTitle, const std::string& key, const std::string& value,
           const std::string& failure) {
  SettingsStore store(productTitle);
  try {
    store.Write(kGroup, key, value);
  } catch (const EInOutError& error) {
    // The UTF-8 bytes of the path are copied one by one into a std::string, so the location
    // reaches the message unchanged.
    const std::u8string location = store.Location().u8string();
    throw EInOutError(
        FillPlaceholders(failure, {{"place", std::string(location.begin(), location.end())}, {"cause", error.what()}}));
  }
}

}  // namespace

std::int32_t ReadRevision(const std::string& productTitle, const std::filesystem::path& gameFolder,
                          const std::string& channel) {
  SettingsStore store(productTitle);
  const std::string name = RevisionKey(gameFolder, channel);
  // A value of the folder's own wins even when it is no number: "x" gives -1 without the shared
  // key being consulted.
  if (const std::optional<std::string> own = store.Read(kGroup, name)) return RevisionOf(own);
  // The single value of earlier versions was the root's.
  if (!channel.empty()) return -1;
  const std::optional<std::string> shared = store.Read(kGroup, kSharedRevisionKey);
  if (shared) {
    // Taken over once; a store that cannot be written offers it again next time.
    try {
      // The write comes before the removal: if the write fails, the shared value stays for the
      // next call; if only the removal fails, the folder's own copy is read first from then on.
      store.Write(kGroup, name, *shared);
      store.Remove(kGroup, kSharedRevisionKey);
    } catch (const EInOutError&) {
    }
  }
  // The shared value is returned even when moving it failed, so the caller still sees the
  // revision.
  return RevisionOf(shared);
}

void WriteRevision(const std::string& productTitle, const std::filesystem::path& gameFolder,
                   std::int32_t revision, const std::string& channel) {
  // For example, revision 42 is stored as the text "42".
  Store(productTitle, RevisionKey(gameFolder, channel), std::to_string(revision),
        Tr("Cannot store the revision in {place}: {cause}"));
}

std::int32_t ReadVerifiedRevision(const std::string& productTitle, const std::filesystem::path& gameFolder,
                                  const std::string& channel) {
  return RevisionOf(SettingsStore(productTitle).Read(kGroup, VerifiedRevisionKey(gameFolder, channel)));
}

void WriteVerifiedRevision(const std::string& productTitle, const std::filesystem::path& gameFolder,
                           std::int32_t revision, const std::string& channel) {
  Store(productTitle, VerifiedRevisionKey(gameFolder, channel), std::to_string(revision),
        Tr("Cannot store the verified revision in {place}: {cause}"));
}

std::string ReadChannel(const std::string& productTitle, const std::filesystem::path& gameFolder) {
  return ReadChannelChoice(SettingsStore(productTitle), gameFolder);
}

void WriteChannel(const std::string& productTitle, const std::filesystem::path& gameFolder,
                  const std::string& channel) {
  SettingsStore store(productTitle);
  try {
    WriteChannelChoice(store, gameFolder, channel);
  } catch (const EInOutError& error) {
    const std::u8string location = store.Location().u8string();
    throw EInOutError(Tr("Cannot store the release channel in {place}: {cause}",
                         {{"place", std::string(location.begin(), location.end())}, {"cause", error.what()}}));
  }
}

// Any other number than 0 is on, and reads as 1: the pass backs up only for 1.
std::int32_t ReadBackupSwitch(const std::string& productTitle, std::int32_t buildValue) {
  const std::optional<std::string> stored = SettingsStore(productTitle).Read(kGroup, kBackup);
  const std::optional<std::int32_t> number = stored ? ParseWholeNumber(*stored) : std::nullopt;
  // Stored "5" gives 1, "0" gives 0, and a missing key or "abc" gives buildValue.
  return number ? (*number != 0 ? 1 : 0) : buildValue;
}

void WriteBackupSwitch(const std::string& productTitle, std::int32_t backupSwitch) {
  Store(productTitle, kBackup, std::to_string(backupSwitch), Tr("Cannot store the backup choice in {place}: {cause}"));
}

std::int64_t ReadSpeedLimit(const std::string& productTitle) {
  const std::optional<std::string> stored = SettingsStore(productTitle).Read(kGroup, kSpeedLimit);
  if (!stored) return 0;
  std::string_view text = *stored;
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  std::int64_t limit = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), limit);
  // " 2048 " gives 2048; "12k" gives 0 because parsing stops before the end; "-5" and "0" give 0
  // because the limit must be above 0.
  return error == std::errc() && end == text.data() + text.size() && limit > 0 ? limit : 0;
}

void WriteSpeedLimit(const std::string& productTitle, std::int64_t bytesPerSecond) {
  Store(productTitle, kSpeedLimit, std::to_string(bytesPerSecond),
        Tr("Cannot store the download speed limit in {place}: {cause}"));
}

std::string ReadLanguage(const std::string& productTitle) {
  // A missing key reads as the empty code, which callers treat as the system's language.
  return SettingsStore(productTitle).Read(kGroup, kLanguage).value_or("");
}

void WriteLanguage(const std::string& productTitle, const std::string& code) {
  Store(productTitle, kLanguage, code, Tr("Cannot store the language in {place}: {cause}"));
}

}  // namespace orv
