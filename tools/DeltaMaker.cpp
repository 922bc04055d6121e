/*
 * Builds the side list for a build's files and keeps the delta folder in step with it. For each
 * listed entry it records the file's size in the release folder. Then, for every earlier version
 * the version store records, it either reuses a delta file already under out or makes one with
 * zstd, keeping a new one only when it is smaller than the packed file. A pair whose delta came
 * out too large is marked declined in the store. RemoveUnlistedDeltas takes the resulting side
 * list and deletes the .zst files in the delta folder that it does not name.
 */
#include "tools/DeltaMaker.h"

#include <set>

#include "support/Exception.h"
#include "support/Misc.h"
#include "support/Utf8Path.h"
#include "support/ZstdDelta.h"
#include "support/platform/MappedFile.h"
#include "support/platform/ReplaceFile.h"

namespace orv::tools {

namespace fs = std::filesystem;

namespace {

// A view of the string's own bytes, not a copy, so it is valid only while text lives unchanged.
std::span<const std::uint8_t> BytesOf(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The delta's size once it lies in the tree, or nothing when it is not
// worth serving.
std::optional<std::int64_t> MadeDelta(const fs::path& file, const std::string& oldVersion,
                                      const platform::TMappedFile& newVersion, const TListEntry& entry, int level) {
  const std::string delta = MakeDelta(BytesOf(oldVersion), newVersion.Bytes(), level);
  // Equal size counts as not worth it: with packedSize 1000, a 1000-byte delta is dropped and only
  // 999 bytes or fewer are written.
  if (delta.size() >= entry.packedSize) return std::nullopt;
  // The delta folder may not exist yet when the first delta is made.
  fs::create_directories(file.parent_path());
  // The delta reaches its name only at Commit, after the whole delta has been written.
  platform::TFileReplacement output(file, platform::TOldName::FollowLink);
  output.Write(delta);
  output.Commit();
  return static_cast<std::int64_t>(delta.size());
}

}  // namespace

TSideList MakeSideList(const fs::path& release, const fs::path& out, std::int32_t revision,
                       const std::vector<TListEntry>& entries, TVersionStore& versions, const TDeltaSettings& settings,
                       TDeltaReport& report) {
  TSideList side(revision);
  for (const TListEntry& entry : entries) {
    // List paths may use "\" between folders, so it is turned to "/" before joining with the
    // release folder.
    const fs::path source = release / Utf8Path(ReplaceText(entry.path, "\\", "/"));
    // The size is recorded for every entry, even one with no earlier versions; fs::file_size
    // throws if the release file is missing.
    side.AddSize(entry.path, entry.sum, static_cast<std::int64_t>(fs::file_size(source)));
    if (versions.Versions(entry.path).empty()) continue;
    // The new file is mapped only when a delta must really be made, and then shared by every older
    // version of this entry.
    std::optional<platform::TMappedFile> newVersion;
    for (const std::string& oldSum : versions.Versions(entry.path)) {
      const fs::path file = out / Utf8Path(DeltaName(oldSum, entry.sum));
      std::optional<std::int64_t> size;
      std::error_code error;
      // A delta file already under out is reused at its size on disk and not remade.
      if (const std::uintmax_t existing = fs::file_size(file, error); !error) {
        size = static_cast<std::int64_t>(existing);
      } else if (!versions.Declined(oldSum, entry.sum)) {
        const std::optional<std::string> oldVersion = versions.Read(oldSum);
        if (!oldVersion) continue;  // not kept, or damaged: that version's players get the whole file
        if (!newVersion) newVersion.emplace(source);
        // An empty file may fail to map; only a non-empty file that failed is an error.
        if (!newVersion->IsMapped() && fs::file_size(source) > 0)
          throw EInOutError("Cannot read \"" + source.string() + "\" to make its deltas");
        size = MadeDelta(file, *oldVersion, *newVersion, entry, settings.level);
        // Recording the refusal keeps later builds from making the same oversized delta again.
        if (!size) versions.Decline(oldSum, entry.sum);
        if (size) ++report.made;
      }
      // A delta is listed both when it was reused and when it was just made.
      if (size) side.AddDelta({entry.path, oldSum, entry.sum, *size});
    }
  }
  // listed counts reused and new deltas together, while made counts only new ones.
  report.listed = side.Deltas().size();
  return side;
}

void RemoveUnlistedDeltas(const fs::path& out, const TSideList& side) {
  const fs::path folder = out / Utf8Path(std::string(kDeltaFolder));
  // With no delta folder there is nothing to remove.
  if (!fs::is_directory(folder)) return;
  std::set<fs::path> listed;
  // Listed paths are built with the same out / DeltaName join as MakeSideList and compared as
  // whole paths.
  for (const TDelta& delta : side.Deltas()) listed.insert(out / Utf8Path(DeltaName(delta.oldSum, delta.newSum)));
  for (const fs::directory_entry& file : fs::directory_iterator(folder)) {
    // Only regular files ending in ".zst" are considered; anything else in the folder stays.
    if (file.is_regular_file() && file.path().extension() == ".zst" && !listed.contains(file.path()))
      fs::remove(file.path());
  }
}

}  // namespace orv::tools
