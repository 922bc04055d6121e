#pragma once
// A patch tree's release channels: the root is one channel (the one every
// updater without channels reads), and each other channel is a tree of its
// own under channels/NAME, named with its title in the signed channels.lst
// at the root.
#include <filesystem>
#include <string>
#include <vector>

#include "tools/TreeBuilder.h"

namespace orv::tools {

// The root channel's name and title while channels.lst names none.
inline constexpr const char* kRootChannelName = "live";
inline constexpr const char* kRootChannelTitle = "Live";

// Publishes the release into the channel's tree (channel empty, or the
// root channel's name: the root itself), then gives every packed file that
// another channel's tree holds with the same content one copy on disk
// (hard links; each build replaces files through a rename, so a link never
// changes under another channel), then, for a named channel, writes
// channels.lst naming it (title: its title, empty to keep the one listed,
// or the name for a new channel), signed with the build's key. Raises
// ETreeError for a name or title the list cannot hold, before building.
TBuildReport BuildChannel(TBuildOptions options, const std::string& channel, const std::string& title);

// Every problem of the release channels in the tree at root (none when it
// has no channels.lst): a list that is refused (with a public key: not
// signed as a channel list), and each channel's tree as CheckTree reports
// it, the channel's name in front. The root's own tree is not checked here.
std::vector<std::string> CheckChannels(const std::filesystem::path& root, const std::string& publicKeyHex);

}  // namespace orv::tools
