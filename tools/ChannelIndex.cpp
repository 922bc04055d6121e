/*
 * Publishes a release into one channel of a patch tree, and checks a tree's channels. BuildChannel
 * reads the current list (or the root channel alone), adds or retitles the named channel and
 * test-parses the result, builds the channel's tree, hard-links files that match byte for byte in
 * other channels' trees, and only then writes the signed list. CheckChannels verifies and parses
 * the list, then runs CheckTree on each channel other than the root. Problems with the list come
 * out as ETreeError when building and as problem strings when checking.
 */
#include "tools/ChannelIndex.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>

#include "engine/ChannelList.h"
#include "engine/SideList.h"
#include "support/ChannelName.h"
#include "support/ListSignature.h"
#include "support/Misc.h"
#include "support/Utf8Path.h"
#include "tools/KeyFiles.h"
#include "tools/ListFieldRules.h"
#include "tools/TreeChecker.h"

namespace orv::tools {

namespace fs = std::filesystem;

namespace {

// Gives nullopt for anything that is not a regular file. A file larger than kMaxChannelListSize
// throws ETreeError before it is read.
std::optional<std::string> ReadSmallFile(const fs::path& path) {
  std::error_code error;
  if (!fs::is_regular_file(path, error)) return std::nullopt;
  if (fs::file_size(path) > static_cast<std::uintmax_t>(kMaxChannelListSize))
    throw ETreeError(path.string() + " is larger than a channel list may be");
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

// The channels the tree offers now; the root alone while it has no list.
std::vector<TChannel> ListedChannels(const fs::path& root) {
  const std::optional<std::string> text = ReadSmallFile(root / Utf8Path(std::string(kChannelListName)));
  // With no list, the tree has one channel: kRootChannelName, titled kRootChannelTitle, with an
  // empty folder, which is the root.
  if (!text) return {{kRootChannelName, kRootChannelTitle, ""}};
  try {
    return ParseChannelList(*text);
  } catch (const EChannelListError& error) {
    // A parse error becomes an ETreeError with the root's path appended.
    throw ETreeError(std::string(error.what()) + " in " + root.string());
  }
}

// The listed channels with the named one in, its title set; checked as
// players' updaters will read them.
std::vector<TChannel> WithChannel(std::vector<TChannel> channels, const std::string& name, const std::string& title) {
  TChannel* listed = nullptr;
  // If the name appears more than once, the last match is the one kept.
  for (TChannel& channel : channels) listed = channel.name == name ? &channel : listed;
  if (!listed) {
    // A new channel gets its name as its title when none is given, and ChannelFolder(name) as its
    // folder; for example "beta" with an empty title becomes {"beta", "beta",
    // ChannelFolder("beta")}.
    channels.push_back({name, title.empty() ? name : title, ChannelFolder(name)});
  } else if (!title.empty()) {
    listed->title = title;
  }
  try {
    // The list is written as text and parsed back, so a name or title the list cannot hold fails
    // here, before anything is built.
    ParseChannelList(ChannelListText(channels));
  } catch (const EChannelListError& error) {
    throw ETreeError(std::string("The channel cannot be published: ") + error.what());
  }
  return channels;
}

bool SameBytes(const fs::path& one, const fs::path& other) {
  std::ifstream a(one, std::ios::binary), b(other, std::ios::binary);
  // The four-iterator std::equal also requires both files to be the same length.
  return std::equal(std::istreambuf_iterator<char>(a), {}, std::istreambuf_iterator<char>(b), {});
}

struct TPackedElsewhere {
  fs::path tree;
  fs::path packed;
};

// The packed files of every other channel's tree, by the sum they unpack to.
std::map<std::string, TPackedElsewhere> PackedFilesBySum(const fs::path& root, const std::vector<TChannel>& channels,
                                                 const fs::path& built) {
  // emplace keeps the first file seen for each sum; the same sum in a later channel is ignored.
  std::map<std::string, TPackedElsewhere> files;
  for (const TChannel& channel : channels) {
    const fs::path folder = root / Utf8Path(channel.folder);
    std::error_code error;
    // The tree being built is skipped by file identity, so another spelling of the same folder
    // still matches.
    if (fs::equivalent(folder, built, error)) continue;
    for (const auto& [path, entry] : ReadPublishedTree(folder).entries)
      files.emplace(entry.sum, TPackedElsewhere{folder, folder / Utf8Path(ReplaceText(path, "\\", "/") + ".bz2")});
  }
  return files;
}

// Makes own a link to other when both hold the same bytes.
void ShareIfSame(const fs::path& own, const fs::path& other) {
  std::error_code error;
  // One error code serves both size reads. The function returns without change on any error, on
  // different sizes, when the two are already the same file, or when the bytes differ; the byte
  // comparison runs last.
  if (fs::file_size(own, error) != fs::file_size(other, error) || error || fs::equivalent(own, other, error) ||
      !SameBytes(own, other))
    return;
  // Put in place by a rename: a player fetching it meanwhile gets one whole file or the other.
  const fs::path link = own.string() + ".link";
  // A .link file left over from an earlier run is removed first, so create_hard_link can succeed.
  fs::remove(link, error);
  fs::create_hard_link(other, link, error);
  if (!error) fs::rename(link, own, error);
  if (error) fs::remove(link, error);  // a file system without links keeps the copies
}

void ShareIdenticalFiles(const fs::path& root, const std::vector<TChannel>& channels, const fs::path& built) {
  const std::map<std::string, TPackedElsewhere> others = PackedFilesBySum(root, channels, built);
  for (const auto& [path, entry] : ReadPublishedTree(built).entries) {
    const auto other = others.find(entry.sum);
    if (other == others.end()) continue;
    // For each shared sum, both the .bz2 file and the file named by ZstdName(sum) are linked to
    // the other tree's copies.
    ShareIfSame(built / Utf8Path(ReplaceText(path, "\\", "/") + ".bz2"), other->second.packed);
    ShareIfSame(built / Utf8Path(ZstdName(entry.sum)), other->second.tree / Utf8Path(ZstdName(entry.sum)));
  }
}

}  // namespace

TBuildReport BuildChannel(TBuildOptions options, const std::string& channel, const std::string& title) {
  const fs::path root = options.out;
  std::vector<TChannel> channels = ListedChannels(root);
  const TChannel* rootChannel = nullptr;
  for (const TChannel& listed : channels) rootChannel = listed.IsRoot() ? &listed : rootChannel;
  // Naming the root channel, such as "live" with the default list, builds into the root itself,
  // just as an empty name does.
  const bool ofRoot = channel.empty() || channel == rootChannel->name;
  if (!channel.empty()) {
    if (!IsChannelName(channel))
      throw ETreeError("The channel name \"" + channel + "\" is not 1 to 32 lower-case letters, digits and \"-\"");
    // Any named channel, the root's included, goes through WithChannel, so its title can change
    // and the list is written again.
    channels = WithChannel(std::move(channels), channel, title);
  }
  if (!ofRoot) {
    // A channel other than the root builds into ChannelFolder(channel) under the root, with
    // options.channel set to it.
    options.out = root / Utf8Path(ChannelFolder(channel));
    options.channel = channel;
  }
  // Read before the long packing, so a wrong key file stops the build at once.
  const std::string secretKey = options.secretKeyFile.empty() ? std::string() : ReadKeyFile(options.secretKeyFile);
  const TBuildReport report = BuildTree(options);
  // Sharing uses the original root and the folder actually built.
  ShareIdenticalFiles(root, channels, options.out);
  // Last: players never see a channel listed before its tree is complete.
  if (!channel.empty())
    WriteSigned(root / Utf8Path(std::string(kChannelListName)), ChannelListText(channels), secretKey,
                TSignedKind::ChannelList, "");
  return report;
}

std::vector<std::string> CheckChannels(const fs::path& root, const std::string& publicKeyHex) {
  const fs::path list = root / Utf8Path(std::string(kChannelListName));
  // A tree without a channel list has no channel problems.
  if (!fs::exists(list)) return {};
  const std::string name(kChannelListName);
  std::vector<TChannel> channels;
  try {
    // The signature is checked only when a public key is given.
    if (!publicKeyHex.empty())
      VerifyListSignature(list, list.string() + std::string(kSignatureSuffix), publicKeyHex,
                          TSignedKind::ChannelList);
    const std::optional<std::string> text = ReadSmallFile(list);
    // A list path that is not a regular file yields no text, so the empty string is parsed
    // instead.
    channels = ParseChannelList(text.value_or(""));
  } catch (const std::exception& error) {
    return {name + ": " + error.what()};
  }
  std::vector<std::string> problems;
  for (const TChannel& channel : channels) {
    // The root's own tree is skipped here.
    if (channel.IsRoot()) continue;
    for (const std::string& problem : CheckTree(root / Utf8Path(channel.folder), publicKeyHex, channel.name))
      problems.push_back("channel " + channel.name + ": " + problem);
  }
  return problems;
}

}  // namespace orv::tools
