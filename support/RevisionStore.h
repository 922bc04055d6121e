#pragma once
// The last applied revision of the update list, kept per user under the
// product title, group "Updater", one value per game folder; -1 when none
// is stored for the folder. A player may keep two clients (a live and a
// test server): each folder is checked against its own revision.
// Beside it, the highest revision whose list's signature verified: a pass
// that fails stores no applied revision, yet a signed list older than one
// already seen must stay refused, or it could put old files back.
#include <cstdint>
#include <filesystem>
#include <string>

#include "support/platform/SettingsStore.h"

namespace orv {

// The value that one revision for every folder was kept in before: the
// launcher window's folder takes it over (ui/behaviour/RevisionSettings.h).
inline constexpr const char* kSharedRevisionKey = "Revision";

// The name of the game folder's value in the group "Updater": "Revision."
// and the folder's canonical absolute path, every byte but letters, digits,
// "-" and "." written as "_" and two hex digits ("/home/p/Live Game" gives
// "Revision._2Fhome_2Fp_2FLive_20Game"). No settings store reads such a
// name as a group, an escape or a line of its own.
// A release channel other than the root's (channel not empty) has values
// of its own, "Revision-NAME." in front: each channel's lists only ever go
// up, while leaving one channel for another may go down.
std::string RevisionKey(const std::filesystem::path& gameFolder, const std::string& channel = "");
// The same with "VerifiedRevision." (or "VerifiedRevision-NAME.") in front.
std::string VerifiedRevisionKey(const std::filesystem::path& gameFolder, const std::string& channel = "");
// The same with "HostsList." in front, one for every channel.
std::string HostsListKey(const std::filesystem::path& gameFolder);
// The player's release channel for the folder, "Channel." in front: a
// channel's name, or empty (none stored) for the root's.
std::string ChannelKey(const std::filesystem::path& gameFolder);

// The folder's chosen release channel; empty for the root's, also when the
// stored text is no channel name.
std::string ReadChannelChoice(const SettingsStore& store, const std::filesystem::path& gameFolder);
// Keeps the choice; when it changes, the chosen channel's applied revision
// is forgotten, so its next pass checks every listed file against its list
// (the folder holds another channel's files). The highest signed revision
// stays: an old list of that channel is still refused. Raises EInOutError
// when the settings cannot be written.
void WriteChannelChoice(SettingsStore& store, const std::filesystem::path& gameFolder, const std::string& channel);

class RevisionStore {
 public:
  RevisionStore(const std::string& productTitle, const std::filesystem::path& gameFolder,
                const std::string& channel = "")
      : store_(productTitle),
        key_(RevisionKey(gameFolder, channel)),
        verifiedKey_(VerifiedRevisionKey(gameFolder, channel)),
        hostsListKey_(HostsListKey(gameFolder)) {}

  // -1 when nothing is stored for the folder or the stored text is not a
  // whole number.
  std::int32_t Read() const;
  void Write(std::int32_t revision);
  std::int32_t ReadVerified() const;
  void WriteVerified(std::int32_t revision);
  // Without a key built in: the MD5 sum of the packed list whose hosts
  // entries the pass last handed to the step with administrator rights,
  // which applies no other list's; empty when none is kept.
  std::string ReadHostsListSum() const;
  void WriteHostsListSum(const std::string& sum);

  const std::filesystem::path& Location() const { return store_.Location(); }

 private:
  SettingsStore store_;
  std::string key_;
  std::string verifiedKey_;
  std::string hostsListKey_;
};

}  // namespace orv
