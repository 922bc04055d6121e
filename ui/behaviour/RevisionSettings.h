#pragma once
// The updater's values in the per-user settings of the product title, group
// "Updater": the last applied revision of each game folder (named by
// RevisionKey of support/RevisionStore.h), the player's backup choice
// ("Backup"), download speed limit ("SpeedLimit") and language ("Language"). The registry under HKEY_CURRENT_USER\Software\<title> on
// Windows, <XDG config>/<title>.conf elsewhere, the very file the
// command-line updater uses.
#include <cstdint>
#include <filesystem>
#include <string>

namespace orv {

// The game folder's revision; -1 when nothing is stored for it or the
// stored text is no whole number. The one revision that earlier versions
// kept for every folder ("Revision") is the folder's when it has none of
// its own yet: it is moved to the folder's value, so no other folder takes
// it too. Raises when the value is stored as something else than text or a
// number. A release channel other than the root's (channel not empty) has
// revisions of its own.
std::int32_t ReadRevision(const std::string& productTitle, const std::filesystem::path& gameFolder,
                          const std::string& channel = "");

// Keeps a value that is stored as text as text, and writes a number
// otherwise. Raises EInOutError when the settings cannot be written.
void WriteRevision(const std::string& productTitle, const std::filesystem::path& gameFolder,
                   std::int32_t revision, const std::string& channel = "");

// The highest revision whose list's signature verified, kept beside the
// applied one; -1 when none is stored or the stored text is no whole number.
std::int32_t ReadVerifiedRevision(const std::string& productTitle, const std::filesystem::path& gameFolder,
                                  const std::string& channel = "");

// Raises EInOutError when the settings cannot be written.
void WriteVerifiedRevision(const std::string& productTitle, const std::filesystem::path& gameFolder,
                           std::int32_t revision, const std::string& channel = "");

// The folder's release channel (empty: the root's), as the command line
// keeps it too (support/RevisionStore.h).
std::string ReadChannel(const std::string& productTitle, const std::filesystem::path& gameFolder);
// Raises EInOutError when the settings cannot be written.
void WriteChannel(const std::string& productTitle, const std::filesystem::path& gameFolder,
                  const std::string& channel);

// The backup switch the window's passes receive (0 = off, 1 = on): the
// player's stored choice, or buildValue while none is stored or the stored
// value is no whole number.
std::int32_t ReadBackupSwitch(const std::string& productTitle, std::int32_t buildValue);

// Raises EInOutError when the settings cannot be written.
void WriteBackupSwitch(const std::string& productTitle, std::int32_t backupSwitch);

// The player's download speed limit in bytes per second ("SpeedLimit"),
// beside the backup choice; 0, no limit, while none is stored or the stored
// value is no whole number above 0.
std::int64_t ReadSpeedLimit(const std::string& productTitle);

// Raises EInOutError when the settings cannot be written.
void WriteSpeedLimit(const std::string& productTitle, std::int64_t bytesPerSecond);

// The language the player chose for the window (a catalogue language's
// code); empty while none is chosen: the system's then.
std::string ReadLanguage(const std::string& productTitle);

// Raises EInOutError when the settings cannot be written.
void WriteLanguage(const std::string& productTitle, const std::string& code);

}  // namespace orv
