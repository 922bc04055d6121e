/*
 * Builds a patch tree from a release folder in a fixed order. BuildTree first refuses bad input
 * before anything is written: hosts entries, reserved or clashing release paths, nested folders
 * and an unreadable key file. It then reads the tree already in the output folder and picks a
 * revision above it. TEntryMaker packs the files on every core, reusing a published packed file
 * whose sum and size still match, and hands each replaced version to the version store. The side
 * list is written before the update list, and deltas, zstd copies and kept versions it no longer
 * names are removed only after both lists are written.
 */
#include "tools/TreeBuilder.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "engine/ChannelList.h"
#include "support/DigestPrefetcher.h"
#include "support/ListSignature.h"
#include "support/Misc.h"
#include "support/Stream.h"
#include "support/Utf8Path.h"
#include "support/md5.h"
#include "support/platform/ReplaceFile.h"
#include "tools/DroppedList.h"
#include "tools/KeyFiles.h"
#include "tools/ListFieldRules.h"
#include "tools/PackedFile.h"
#include "tools/PathPattern.h"
#include "tools/ReleaseFolder.h"
#include "tools/VersionStore.h"
#include "tools/ZstdCopies.h"

namespace orv::tools {

namespace fs = std::filesystem;

namespace {

// An explicit revision must be non-negative and, when the tree has one, strictly above it: current
// 7 with revision 7 throws, 8 passes. Without one the next is current + 1, so a tree with no
// revision starts at 1.
std::int32_t ChooseRevision(const TBuildOptions& options, const TPublishedTree& tree) {
  const std::int32_t current = tree.revision.value_or(0);
  if (options.revision) {
    if (*options.revision < 0 || (tree.revision && *options.revision <= current))
      throw ETreeError("The revision " + std::to_string(*options.revision) + " must be above the tree's current " +
                       std::to_string(current) + ": players who applied that one would not check their files again");
    return *options.revision;
  }
  // Refusing here keeps current + 1 from overflowing the signed 32-bit revision.
  if (current == std::numeric_limits<std::int32_t>::max())
    throw ETreeError("The tree's revision cannot go higher; publish a new tree in an empty folder");
  return current + 1;
}

void RequireSeparateFolders(const fs::path& release, const fs::path& out) {
  // weakly_canonical resolves both paths even when the output folder does not exist yet, so
  // "rel/../out" and "out" compare as the same folder.
  const fs::path releaseFolder = fs::weakly_canonical(release);
  const fs::path outFolder = fs::weakly_canonical(out);
  if (IsWithinFolder(outFolder, releaseFolder) || IsWithinFolder(releaseFolder, outFolder))
    throw ETreeError("The output folder \"" + out.string() + "\" and the release folder \"" + release.string() +
                     "\" must not lie one inside the other");
}

// Packs one release file unless the tree already holds it packed.
class TEntryMaker {
 public:
  TEntryMaker(const TBuildOptions& options, const TPublishedTree& tree, TVersionStore& versions, TBuildReport& report)
      : options_(options), tree_(tree), versions_(versions), report_(report) {}

  // This form hashes the file by itself; BuildTree uses it for the updater's own file, which is
  // not part of MakeAll's batch.
  TListEntry Make(const std::string& releasePath) {
    return Make(releasePath, FileDigest(options_.release / Utf8Path(releasePath)));
  }

  TListEntry Make(const std::string& releasePath, const TMD5Digest& digest) {
    const fs::path source = options_.release / Utf8Path(releasePath);
    const fs::path target = options_.out / Utf8Path(releasePath + ".bz2");
    TListEntry entry{ListPath(releasePath), DigestToHex(digest), 0};
    const auto published = tree_.entries.find(entry.path);
    std::error_code error;
    // Reuse needs the same sum and a packed file of exactly the published packed size; a missing
    // target sets error, so it is packed again.
    if (published != tree_.entries.end() && published->second.sum == entry.sum &&
        fs::file_size(target, error) == published->second.packedSize && !error)
      return published->second;
    fs::create_directories(target.parent_path());
    // Only a path that was published with another sum has an old version to keep, and it is handed
    // over while target still holds the old packed file, before PackFile writes the new one.
    if (published != tree_.entries.end() && published->second.sum != entry.sum)
      versions_.Keep(published->second.sum, published->second.packedSize, target);
    entry.packedSize = PackFile(source, target);
    // The list's size field takes at most 2^31 - 1 bytes.
    if (entry.packedSize > static_cast<std::uintmax_t>(std::numeric_limits<std::int32_t>::max()))
      throw ETreeError("\"" + releasePath + "\" packs to more than 2 GiB, more than the updater can take");
    // Make runs on several workers at once, so appends to the shared report are serialized; their
    // order depends on timing, hence the sort in MakeAll.
    std::lock_guard lock(reportMutex_);
    report_.packed.push_back(releasePath);
    return entry;
  }

  // Makes the entries of every file on every core, in the files' order.
  std::vector<TListEntry> MakeAll(const std::vector<std::string>& files) {
    // All digests are taken before packing starts, so the workers below only pack.
    const std::vector<TMD5Digest> digests = Digests(files);
    std::vector<TListEntry> entries(files.size());
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    std::exception_ptr error;
    std::mutex errorMutex;
    const auto work = [&] {
      // Each worker takes the next index from the shared counter, so each entries[i] has exactly
      // one writer and needs no lock. After a failure no new index is taken; only the first
      // exception is kept, and it is rethrown once every worker has joined.
      for (std::size_t i; !failed && (i = next++) < files.size();) {
        try {
          entries[i] = Make(files[i], digests[i]);
          // Claim is evaluated only when zstd copies are wanted, and only the first worker to
          // claim a sum writes that copy.
          if (options_.zstd && Claim(entries[i].sum))
            EnsureZstdCopy(options_.release / Utf8Path(files[i]), options_.out, entries[i].sum);
        } catch (...) {
          std::lock_guard lock(errorMutex);
          if (!error) error = std::current_exception();
          failed = true;
        }
      }
    };
    std::vector<std::thread> workers;
    // hardware_concurrency may return 0, so at least one thread works. The loop starts at 1
    // because the calling thread works too: 8 cores give 7 extra threads plus the caller.
    for (unsigned i = 1; i < std::max(1u, std::thread::hardware_concurrency()); ++i) workers.emplace_back(work);
    work();
    for (std::thread& worker : workers) worker.join();
    if (error) std::rethrow_exception(error);
    // Sorting makes the report independent of which worker finished first.
    std::sort(report_.packed.begin(), report_.packed.end());
    return entries;
  }

 private:
  // The files' digests, many at once on every core; a file that cannot be
  // opened has the digest of empty input, as FileDigest gives it.
  std::vector<TMD5Digest> Digests(const std::vector<std::string>& files) const {
    TDigestPrefetcher prefetcher(files.size(), [&](std::size_t i) -> std::unique_ptr<TFileStream> {
      try {
        return std::make_unique<TFileStream>(options_.release / Utf8Path(files[i]), TFileMode::fmOpenRead);
      } catch (const std::exception&) {
        return nullptr;
      }
    });
    std::vector<TMD5Digest> digests;
    digests.reserve(files.size());
    // Take is read in index order, so digests[i] belongs to files[i].
    for (std::size_t i = 0; i < files.size(); ++i) digests.push_back(prefetcher.Take(i).value_or(TMD5Context().Finish()));
    return digests;
  }

  // Whether this worker writes the copy of that content: files of the same
  // content would otherwise replace one copy at once, which Windows refuses.
  bool Claim(const std::string& sum) {
    std::lock_guard lock(reportMutex_);
    return zstdClaimed_.insert(sum).second;
  }

  const TBuildOptions& options_;
  const TPublishedTree& tree_;
  // Guarded by reportMutex_, like the report.
  std::set<std::string> zstdClaimed_;
  TVersionStore& versions_;
  TBuildReport& report_;
  std::mutex reportMutex_;
};

bool IsCritical(const TBuildOptions& options, const std::string& releasePath) {
  return std::any_of(options.criticalPatterns.begin(), options.criticalPatterns.end(),
                     [&](const std::string& pattern) { return MatchesPattern(pattern, releasePath); });
}

// Windows players' updaters would fetch one of two such files on every pass,
// and one over the other.
void RequireDistinctOnWindows(const std::vector<std::string>& files) {
  // Add returns the earlier path Windows takes for the same file, or empty, so the first of two
  // clashing names is reported as the twin.
  TWindowsPaths paths;
  for (const std::string& file : files) {
    const std::string twin = paths.Add(file);
    if (!twin.empty())
      throw ETreeError("Refused \"" + twin + "\" and \"" + file +
                       "\" in the release folder: their names differ only in the case of letters, so Windows takes "
                       "them for one; rename or remove one of them");
  }
}

// The root of a tree keeps the release channels' trees and their list.
void RequireNoChannelNames(const std::vector<std::string>& files) {
  const std::string channelFolder = std::string(kChannelsFolder) + "/";
  for (const std::string& file : files) {
    // substr of a name shorter than the folder prefix gives the whole name, which cannot match the
    // prefix. Case is ignored because Windows ignores it.
    if (SameTextIgnoringCase(file.substr(0, channelFolder.size()), channelFolder) ||
        SameTextIgnoringCase(file, std::string(kChannelListName)) ||
        SameTextIgnoringCase(file, std::string(kChannelListName) + std::string(kSignatureSuffix)))
      throw ETreeError("Refused \"" + file + "\" in the release folder: the tree keeps its release channels under \"" +
                       channelFolder + "\" and their list as \"" + std::string(kChannelListName) +
                       "\"; rename it in the release folder");
  }
}

std::vector<std::string> ReleaseFiles(const TBuildOptions& options) {
  std::vector<std::string> files = ListReleaseFiles(options.release);
  // binary_search relies on the file list being sorted, and it matches only the exact name at the
  // top level.
  if (std::binary_search(files.begin(), files.end(), "files.lst"))
    throw ETreeError("Refused \"files.lst\" at the top of the release folder: the updater keeps its update list "
                     "under that name and deletes it after every pass");
  const std::string deltaFolder = std::string(kDeltaFolder) + "/";
  const std::string zstdFolder = std::string(kZstdFolder) + "/";
  for (const std::string& file : files) {
    if (SameTextIgnoringCase(file.substr(0, deltaFolder.size()), deltaFolder) ||
        SameTextIgnoringCase(file.substr(0, zstdFolder.size()), zstdFolder) ||
        file + ".bz2" == std::string(kSideListName))
      throw ETreeError("Refused \"" + file + "\" in the release folder: the tree keeps its deltas under \"" +
                       deltaFolder + "\", its zstd copies under \"" + zstdFolder + "\" and their list as \"" +
                       std::string(kSideListName) + "\"; rename it in the release folder");
  }
  // Only the root's tree reserves the channel folder and list names.
  if (options.channel.empty()) RequireNoChannelNames(files);
  RequireDistinctOnWindows(files);
  if (options.selfName.empty()) return files;
  RequireBareSelfName(options.selfName);
  const auto self = std::find(files.begin(), files.end(), options.selfName);
  if (self == files.end())
    throw ETreeError("The updater's file \"" + options.selfName + "\" is not at the top of the release folder");
  files.erase(self);  // it replaces itself through its own section, never as an ordinary file
  return files;
}

void WriteFile(const fs::path& path, std::string_view content) {
  // The content replaces the file only at Commit.
  platform::TFileReplacement file(path, platform::TOldName::FollowLink);
  file.Write(content);
  file.Commit();
}

}  // namespace

void WriteSigned(const fs::path& file, const std::string& packed, const std::string& secretKey, TSignedKind kind,
                 const std::string& channel) {
  // The signature goes next to the file with the suffix appended to the full name. Removing a
  // signature that does not exist is no error.
  const fs::path signature = file.string() + std::string(kSignatureSuffix);
  if (secretKey.empty()) {
    fs::remove(signature);
  } else {
    WriteFile(signature, SignList(packed, secretKey, kind, channel));
  }
  WriteFile(file, packed);
}

namespace {

std::map<std::string, std::string> SumsByPath(const std::vector<TListEntry>& entries) {
  std::map<std::string, std::string> sums;
  // A path listed twice keeps its last entry's sum.
  for (const TListEntry& entry : entries) sums[entry.path] = entry.sum;
  return sums;
}

// The side list goes before the list: an updater takes it only when its
// revision is the list's, so players never mix two releases.
TSideList PublishSideList(const TBuildOptions& options, const TUpdateList& list, const TPublishedTree& tree,
                     TVersionStore& versions, const std::string& secretKey, TBuildReport& report) {
  // The side list covers critical and normal files alike, critical first; the updater's own file
  // is not included.
  std::vector<TListEntry> files = list.critical;
  files.insert(files.end(), list.normal.begin(), list.normal.end());
  std::map<std::string, std::string> published;
  for (const auto& [path, entry] : tree.entries) published[path] = entry.sum;
  // Records this build's sums by path against the published ones, within the configured number of
  // versions.
  versions.Record(SumsByPath(files), published, options.deltas.versions);
  TSideList side =
      MakeSideList(options.release, options.out, list.revision, files, versions, options.deltas, report.deltas);
  if (options.zstd) ListZstdCopies(side, options.out, files);
  // Counts the copies the side list names, whatever the zstd setting.
  report.zstd = side.Zstds().size();
  // The version store is saved before the side list that relies on it is written.
  versions.Save();
  WriteSigned(options.out / Utf8Path(std::string(kSideListName)), PackBytes(side.Text()), secretKey,
              TSignedKind::SideList, options.channel);
  return side;
}

void Publish(const TBuildOptions& options, const TUpdateList& list, const std::string& secretKey) {
  const std::string text = ListText(list);
  const std::string packed = PackBytes(text);
  // A plain list or signature left from an earlier build would describe an older list.
  if (options.writePlainList) {
    WriteFile(options.out / "files.lst", text);
  } else {
    fs::remove(options.out / "files.lst");
  }
  WriteSigned(options.out / kPackedList, packed, secretKey, TSignedKind::UpdateList, options.channel);
}

}  // namespace

TBuildReport BuildTree(const TBuildOptions& options) {
  // Hosts entries are checked first, before the release folder is even listed.
  for (const THostEntry& host : options.hosts) RequireHostsEntry(host.address, host.name);
  const std::vector<std::string> files = ReleaseFiles(options);
  RequireSeparateFolders(options.release, options.out);
  // Read before the long packing, so a wrong key file stops the build at once.
  const std::string secretKey = options.secretKeyFile.empty() ? std::string() : ReadKeyFile(options.secretKeyFile);
  fs::create_directories(options.out);
  const TPublishedTree tree = ReadPublishedTree(options.out);

  TBuildReport report;
  TUpdateList list;
  list.revision = report.revision = ChooseRevision(options, tree);
  list.hosts = options.hosts;
  // An explicit value wins; otherwise 1 only when there are hosts entries.
  list.modHosts = options.modHosts.value_or(options.hosts.empty() ? 0 : 1);
  TVersionStore versions(options.out);
  TEntryMaker maker(options, tree, versions, report);
  // The updater's own file is packed by itself, before the batch.
  if (!options.selfName.empty()) list.self = maker.Make(options.selfName);
  const std::vector<TListEntry> entries = maker.MakeAll(files);
  // entries is index-aligned with files, so each path's pattern picks its section.
  for (std::size_t i = 0; i < files.size(); ++i)
    (IsCritical(options, files[i]) ? list.critical : list.normal).push_back(entries[i]);
  report.files = files.size() + (list.self ? 1 : 0);
  // Before the side list records this build's versions, which forgets the dropped paths' ones.
  if (!options.keepDropped) list.dropped = DroppedFiles(tree, versions, list);
  report.dropped = list.dropped.size();
  // The side list is published before the update list.
  const TSideList side = PublishSideList(options, list, tree, versions, secretKey, report);
  Publish(options, list, secretKey);
  // Removal comes after both lists are written, so a build that fails earlier leaves the previous
  // tree's deltas, copies and kept versions in place.
  RemoveUnlistedDeltas(options.out, side);
  RemoveUnlistedZstdCopies(options.out, side);
  versions.RemoveUnrecorded();
  return report;
}

}  // namespace orv::tools
