#include "tools/TreeMirror.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>

#include "BuildSettings.h"
#include "engine/ChannelList.h"
#include "engine/DeltaPatcher.h"
#include "engine/SideList.h"
#include "support/ListSignature.h"
#include "support/Misc.h"
#include "support/TempFolder.h"
#include "support/Utf8Path.h"
#include "support/platform/HttpClient.h"
#include "tools/ListFieldRules.h"
#include "tools/UnpackedList.h"
#include "tools/UpdateList.h"
#include "tools/VersionStore.h"

namespace orv::tools {

namespace fs = std::filesystem;

namespace {

constexpr const char* kPackedList = "files.lst.bz2";
// As the updater: a signature is 64 bytes, anything much longer is no signature.
constexpr std::uintmax_t kLargestSignature = 512;
// A kept version is read only to apply a delta to it, which updaters do for
// versions up to their memory bound; bzip2 adds less than 1/64 to data it
// cannot pack.
constexpr std::uintmax_t kLargestKeptVersion = kDefaultMaxDeltaMemory + kDefaultMaxDeltaMemory / 64;

// Raised inside a transfer to end it when the body outgrows its bound.
struct TBodyTooLong {};

// A hostile server must not fill the disk: everything fetched is bounded by
// what the list says of it.
class TFetcher {
 public:
  TFetcher(std::string baseUrl, fs::path folder) : baseUrl_(std::move(baseUrl)), folder_(std::move(folder)) {}

  // Saves the tree file name, at most limit + 1 bytes of it: one byte more
  // than listed is enough for the check to report the size. False when the
  // server could not be reached, answered no 200 or broke off; nothing is
  // left then.
  bool Fetch(const std::string& name, std::uintmax_t limit) {
    const fs::path file = folder_ / Utf8Path(name);
    fs::create_directories(file.parent_path());
    std::ofstream out;
    std::uintmax_t written = 0;
    const auto open = [&] { out.open(file, std::ios::binary | std::ios::trunc); };
    const auto write = [&](const char* data, std::size_t size) {
      const std::uintmax_t room = limit + 1 - written;
      const std::size_t count = static_cast<std::size_t>(std::min<std::uintmax_t>(size, room));
      out.write(data, static_cast<std::streamsize>(count));
      written += count;
      if (written > limit) throw TBodyTooLong{};
    };
    bool fetched = false;
    try {
      fetched = http_.Get(baseUrl_ + name, open, write) == HttpClient::Outcome::Complete;
    } catch (const TBodyTooLong&) {
      fetched = true;
    }
    if (fetched && http_.LastStatus() != 200) {
      lastFailure_ = "the server answered with status " + std::to_string(http_.LastStatus());
      fetched = false;
    } else if (!fetched) {
      lastFailure_ = http_.LastError();
    }
    fetched = fetched && out.good();
    out.close();
    if (!fetched) fs::remove(file);
    return fetched;
  }

  // Why the last Fetch that failed did.
  const std::string& LastFailure() const { return lastFailure_; }

 private:
  HttpClient http_;
  std::string baseUrl_;
  fs::path folder_;
  std::string lastFailure_;
};

// A packed list with its signature; false when a key is given and the
// signature does not pass: the list is then read no further.
bool FetchSigned(TFetcher& fetcher, const fs::path& folder, const std::string& name, const std::string& publicKeyHex,
                 TSignedKind kind, const std::string& channel) {
  const std::string signature = name + std::string(kSignatureSuffix);
  fetcher.Fetch(signature, kLargestSignature);
  if (publicKeyHex.empty()) return true;
  try {
    VerifyListSignature(folder / Utf8Path(name), folder / Utf8Path(signature), publicKeyHex, kind, channel);
    return true;
  } catch (const std::exception&) {
    return false;  // the check reports it
  }
}

// The packed file of every entry the list gives a fetchable path; the
// others' lines the check names. The listed sums by list path.
std::map<std::string, std::string> FetchEntries(TFetcher& fetcher, const TListFile& list) {
  std::map<std::string, std::string> sums;
  for (const char* section : {"self", "files_critical", "files_normal"}) {
    for (const std::string& line : list.ReadSection(section)) {
      const std::optional<TListEntry> entry = TListEntry::Parse(line);
      if (!entry) continue;
      const std::string path = ReplaceText(entry->path, "\\", "/");
      try {
        RequireListablePath(path);
      } catch (const ETreeError&) {
        continue;  // never written outside the folder
      }
      sums[entry->path] = entry->sum;
      fetcher.Fetch(path + ".bz2", entry->packedSize);
    }
  }
  return sums;
}

// The side list, and every delta it gives for a listed file with the old
// version it starts from, each once, so the check can apply them. With a key,
// nothing of a side list whose signature fails.
void FetchDeltas(TFetcher& fetcher, const fs::path& folder, const std::map<std::string, std::string>& sums,
                 const std::string& publicKeyHex, const std::string& channel) {
  const std::string side(kSideListName);
  if (!fetcher.Fetch(side, static_cast<std::uintmax_t>(settings::MaxListSize))) return;
  if (!FetchSigned(fetcher, folder, side, publicKeyHex, TSignedKind::SideList, channel)) return;
  std::optional<TSideList> list;
  try {
    list = TSideList::Read(TUnpackedList(folder / side).List());
  } catch (const std::exception&) {
    return;  // the check reports it
  }
  std::set<std::string> fetched;
  for (const TDelta& delta : list ? list->Deltas() : std::vector<TDelta>{}) {
    const auto listed = sums.find(delta.path);
    if (listed == sums.end() || listed->second != delta.newSum || delta.size < 0) continue;
    const std::string name = DeltaName(delta.oldSum, delta.newSum);
    if (fetched.insert(name).second) fetcher.Fetch(name, static_cast<std::uintmax_t>(delta.size));
    const std::string kept = KeptVersionName(delta.oldSum);
    if (fetched.insert(kept).second) fetcher.Fetch(kept, kLargestKeptVersion);
  }
  for (const auto& [key, size] : list ? list->Zstds() : std::map<std::pair<std::string, std::string>, std::int64_t>{}) {
    const auto listed = sums.find(key.first);
    if (listed == sums.end() || listed->second != key.second || size < 0) continue;
    const std::string name = ZstdName(key.second);
    if (fetched.insert(name).second) fetcher.Fetch(name, static_cast<std::uintmax_t>(size));
  }
}

void Mirror(std::string baseUrl, const fs::path& folder, const std::string& publicKeyHex,
            const std::string& channel = "") {
  if (baseUrl.back() != '/') baseUrl += '/';
  TFetcher fetcher(baseUrl, folder);
  if (!fetcher.Fetch(kPackedList, static_cast<std::uintmax_t>(settings::MaxListSize)))
    throw Exception("Cannot fetch " + baseUrl + kPackedList + ": " + fetcher.LastFailure());
  if (!FetchSigned(fetcher, folder, kPackedList, publicKeyHex, TSignedKind::UpdateList, channel)) return;
  const TUnpackedList list(folder / kPackedList);
  FetchDeltas(fetcher, folder, FetchEntries(fetcher, list.List()), publicKeyHex, channel);
}

// The root's channel list and every channel's tree it names; with a key,
// none of a list whose signature fails (the check reports it).
void MirrorChannels(const std::string& baseUrl, const fs::path& folder, const std::string& publicKeyHex) {
  TFetcher fetcher(baseUrl, folder);
  const std::string name(kChannelListName);
  if (!fetcher.Fetch(name, static_cast<std::uintmax_t>(kMaxChannelListSize)) ||
      !FetchSigned(fetcher, folder, name, publicKeyHex, TSignedKind::ChannelList, ""))
    return;
  std::vector<TChannel> channels;
  try {
    std::ifstream file(folder / Utf8Path(name), std::ios::binary);
    channels = ParseChannelList(std::string(std::istreambuf_iterator<char>(file), {}));
  } catch (const std::exception&) {
    return;  // the check reports it
  }
  // The names are checked channel names, so each folder stays inside.
  for (const TChannel& channel : channels) {
    if (channel.IsRoot()) continue;
    try {
      Mirror(baseUrl + channel.folder + "/", folder / Utf8Path(channel.folder), publicKeyHex, channel.name);
    } catch (const Exception&) {
      // A channel without its list: the check reports it as missing.
    }
  }
}

}  // namespace

bool IsUrl(const std::string& text) { return text.rfind("http://", 0) == 0 || text.rfind("https://", 0) == 0; }

TMirroredTree::TMirroredTree(std::string baseUrl, const std::string& publicKeyHex) {
  folder_ = MakeTempFolder("patch-tree-");
  try {
    if (baseUrl.back() != '/') baseUrl += '/';
    Mirror(baseUrl, folder_, publicKeyHex);
    MirrorChannels(baseUrl, folder_, publicKeyHex);
  } catch (...) {
    RemoveDirTree(folder_);
    throw;
  }
}

TMirroredTree::~TMirroredTree() { RemoveDirTree(folder_); }

}  // namespace orv::tools
