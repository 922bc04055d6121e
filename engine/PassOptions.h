#pragma once
// How one update pass runs: what the updater was built with and what its
// front end was asked (the command's arguments, the window's stored
// choices), made into one value by PassOptionsFor, which every front end
// calls, and handed whole to the pass.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/ChannelOffer.h"
#include "engine/DeltaPatcher.h"
#include "engine/Unpacking.h"
#include "support/Backoff.h"
#include "support/TransferSwitch.h"
#include "support/platform/FreeSpace.h"
#include "support/platform/HttpClient.h"

namespace orv {

inline constexpr std::int64_t kDefaultMaxListSize = std::int64_t{64} << 20;

struct TPassOptions {
  // Names the player's settings the pass keeps values in.
  std::string ProductTitle;
  // The patch servers' base URLs, in the order they are tried: the folder
  // of the release channel on each.
  std::vector<std::string> PatchUrls;
  // The release channel whose tree PatchUrls name; empty for the root's.
  // Its lists must be signed for it, and its revisions are its own.
  std::string Channel;
  // The servers' roots, where the tree's channel list lies.
  std::vector<std::string> RootUrls;
  // When set, the pass first reads the channels the servers offer and hands
  // them here on its own thread; what this raises (the channel chosen is no
  // longer offered) fails the pass before its list is asked for.
  std::function<void(const TChannelOffer&)> ChannelsOffered;
  bool FullCheck = false;
  // Keep a copy of every replaced file under backup/.
  bool Backup = false;
  // The last applied revision: with a key, the normal files are checked
  // when the list is newer; without one, whenever it differs, so that a
  // forged high revision seen once does not outlive the lists after it.
  std::int32_t LastRevision = 0;
  // With a key, the highest revision whose list's signature verified, even
  // in a pass that then failed; signed lists below it are refused. A pass
  // that raises it reports it through StoreVerifiedRevision.
  std::int32_t VerifiedRevision = -1;
  // Given to the updater's new version when it is started after a
  // self-update, so that it runs as this one was asked to.
  std::vector<std::string> RestartArguments;
  // The hosts file to patch; empty for the system's own.
  std::string HostsPath;
  // Whether the pass may ask the player for administrator rights (the
  // system's consent prompt) for the one step that changes the system's
  // hosts file when the player may not: a player is there to answer.
  bool AskForRights = false;
  // An unpacked file larger than this is refused as a bzip2 bomb.
  std::int64_t MaxUnpackedSize = kDefaultMaxUnpackedSize;
  // A packed update list larger than this is refused unread; its unpacked
  // form may be four times as large.
  std::int64_t MaxListSize = kDefaultMaxListSize;
  // The operator's public key (hex) the packed list must be signed with;
  // empty: the list is taken as it comes. With a key, a list whose Rev is
  // below LastRevision or VerifiedRevision is refused too, so an old signed
  // list cannot be replayed.
  std::string ListPublicKey;
  // A folder of this user's where the unpacked list of the last pass is
  // kept, so that a pass whose list did not change skips unpacking it;
  // empty: the list is always unpacked.
  std::string ListCacheFolder;
  // Whether queued files come as deltas against the local version where the
  // tree's side list offers them; false: the side list is not read, and
  // every queued file comes whole.
  bool UseDeltas = true;
  // Whether a queued file that comes whole comes as the zstd copy the side
  // list offers, much faster to unpack than bzip2, the .bz2 file serving
  // when that copy fails; false: no zstd copy is ever asked for.
  bool UseZstd = true;
  // A delta whose old version or window is larger than this is not used:
  // the whole file comes instead.
  std::int64_t MaxDeltaMemory = kDefaultMaxDeltaMemory;
  // The free space on the game folder's file system; a queue that needs
  // more is refused before anything of it is downloaded.
  std::function<std::optional<std::uintmax_t>(const std::filesystem::path& folder)> FreeSpace = platform::FreeSpace;
  // The span of the first wait before a cut download, or one a busy server
  // (503, 429) turned away, is tried again; each further wait's span is
  // twice as long, up to a minute, and each wait is drawn from the upper
  // half of its span.
  std::chrono::milliseconds RetryPause = kFirstRetryWait;
  // How long, all its waits together, one transfer waits for a busy server
  // before it fails.
  std::chrono::milliseconds BusyBound = kDefaultBusyBound;
  // Every download's; the pass stops soon after Http.cancelled turns true.
  HttpClient::Options Http;
  // When set, what pauses and cancels the pass and sets its speed limit
  // while it runs, in place of Http.cancelled and Http.maxBytesPerSecond;
  // it must outlive the pass.
  TTransferSwitch* Switch = nullptr;
};

// What the updater was built with (cmake/BuildSettings.cmake).
struct TPassBuild {
  std::string ProductTitle;
  std::vector<std::string> PatchUrls;
  std::int32_t BackupSwitch = 0;
  std::int64_t MaxListSize = kDefaultMaxListSize;
  std::string ListPublicKey;
  // Off: the updater never asks for zstd copies (ORV_USE_ZSTD).
  bool UseZstd = true;

  static TPassBuild FromBuild();
};

// What a front end was asked for one pass.
struct TPassRequest {
  std::vector<std::string> PatchUrls;  // empty: the build's
  // A release channel other than the root's; its revisions are asked below.
  std::string Channel;
  std::function<void(const TChannelOffer&)> ChannelsOffered;
  bool FullCheck = false;
  std::optional<bool> Backup;  // unset: the build's switch
  std::int32_t LastRevision = 0;
  std::int32_t VerifiedRevision = -1;
  std::string HostsPath;
  bool AskForRights = false;
  bool UseDeltas = true;
  bool UseZstd = true;
  std::int64_t MaxBytesPerSecond = 0;  // 0: no limit
  const std::atomic<bool>* Cancelled = nullptr;
  // When set, pauses and cancels the pass and holds its speed limit, in
  // place of Cancelled and MaxBytesPerSecond.
  TTransferSwitch* Switch = nullptr;
  std::vector<std::string> RestartArguments;
};

// The speed below which a transfer counts as stalled under a speed limit
// (0: none): the transports' floor, lowered under a limit near it so that
// a transfer held to the limit is never taken for a stalled one.
std::int64_t StallFloorFor(std::int64_t maxBytesPerSecond);

TPassOptions PassOptionsFor(const TPassBuild& build, const TPassRequest& asked);

}  // namespace orv
