/*
 * Builds one pass's options from the build's settings and a front end's request, and works out the
 * stall floor that keeps a speed-limited transfer from counting as stalled.
 */
#include "engine/PassOptions.h"

#include <algorithm>

#include "engine/ChannelList.h"
#include "support/Utf8Path.h"
#include "support/platform/UserFolders.h"

namespace orv {

std::int64_t StallFloorFor(std::int64_t maxBytesPerSecond) {
  const std::int64_t floor = HttpClient::Options().stallFloorBytesPerSecond;
  // A transfer held to the limit moves at it: half of it is the floor.
  return maxBytesPerSecond > 0 ? std::clamp<std::int64_t>(maxBytesPerSecond / 2, 1, floor) : floor;
}

TPassOptions PassOptionsFor(const TPassBuild& build, const TPassRequest& asked) {
  TPassOptions options;
  options.ProductTitle = build.ProductTitle;
  options.PatchUrls = asked.PatchUrls.empty() ? build.PatchUrls : asked.PatchUrls;
  options.Channel = asked.Channel;
  // RootUrls is copied before the channel folder is appended, so it keeps the bare roots where the
  // channel list lies.
  options.RootUrls = options.PatchUrls;
  options.ChannelsOffered = asked.ChannelsOffered;
  // The channel's tree on every mirror.
  if (!options.Channel.empty())
    for (std::string& url : options.PatchUrls) url += (url.ends_with('/') ? "" : "/") + ChannelFolder(options.Channel) + "/";
  options.FullCheck = asked.FullCheck;
  // An unset request falls back on the build's switch, and only a switch value of exactly 1 turns
  // backups on.
  options.Backup = asked.Backup.value_or(build.BackupSwitch == 1);
  options.LastRevision = asked.LastRevision;
  options.VerifiedRevision = asked.VerifiedRevision;
  options.RestartArguments = asked.RestartArguments;
  options.HostsPath = asked.HostsPath;
  options.AskForRights = asked.AskForRights;
  options.MaxListSize = build.MaxListSize;
  options.ListPublicKey = build.ListPublicKey;
  const std::u8string cache = (platform::UserCacheFolder() / Utf8Path(build.ProductTitle)).u8string();
  options.ListCacheFolder.assign(cache.begin(), cache.end());
  options.UseDeltas = asked.UseDeltas;
  // zstd copies are asked for only when both the build and the request allow them.
  options.UseZstd = build.UseZstd && asked.UseZstd;
  options.Http.maxBytesPerSecond = asked.MaxBytesPerSecond;
  // With a switch, the floor follows the switch's limit at the moment the options are made.
  options.Http.stallFloorBytesPerSecond =
      StallFloorFor(asked.Switch ? asked.Switch->SpeedLimit().load() : asked.MaxBytesPerSecond);
  options.Http.cancelled = asked.Cancelled;
  if (asked.Switch) {
    // The pass paces its downloads itself, to the switch's limit of the moment.
    options.Switch = asked.Switch;
    // The switch's halt flag replaces the request's cancel flag, and a zero fixed limit leaves the
    // transports unthrottled.
    options.Http.cancelled = &asked.Switch->Halted();
    options.Http.maxBytesPerSecond = 0;
  }
  return options;
}

}  // namespace orv
