#include "engine/QueuePlan.h"

#include <algorithm>
#include <limits>
#include <set>
#include <thread>

#include "engine/DeltaPatcher.h"
#include "engine/ListEntry.h"
#include "engine/ListPath.h"
#include "engine/PartialDownload.h"
#include "engine/PassContext.h"
#include "engine/SpaceNeed.h"
#include "engine/WorkFolder.h"
#include "i18n/Texts.h"
#include "support/ByteUnits.h"
#include "support/WholeNumber.h"

namespace orv {

TQueuePlan::TQueuePlan(TPassContext& pass) : pass_(pass) {}

TQueuePlan::~TQueuePlan() = default;

void TQueuePlan::UseDeltas(std::unique_ptr<TDeltaPatcher> deltas) { deltas_ = std::move(deltas); }

void TQueuePlan::PlanQueue(const std::vector<std::string>& queue) {
  platform::TAnchoredFolder& folder = pass_.Folder();
  std::vector<TQueuedFileSize> sizes;
  std::set<std::string> contents;
  downloadTotal_ = 0;
  copyCosts_.clear();
  for (std::size_t i = 0; i < queue.size(); ++i) {
    const TFieldList fields = SplitFields(queue[i], "|");
    const std::optional<std::string> target = fields.size() < 3 ? std::nullopt : orv::GameFolderPath(fields[2]);
    if (!target) continue;  // it fails when its turn comes
    TQueuedFileSize size;
    const std::int32_t listedSize = std::max(0, ParseWholeNumber(fields[0]).value_or(0));
    const std::optional<std::int64_t> zstd = ZstdFor(fields);
    size.packed = zstd.value_or(listedSize);
    // What arrived of it before is not downloaded again.
    const std::int64_t held =
        TPartialDownload(pass_.Work(), fields[1], listedSize, zstd ? TPackedFormat::Zstd : TPackedFormat::Bzip2).Held();
    if (deltas_) size.unpacked = deltas_->List().UnpackedSize(fields[2], fields[1]);
    std::optional<std::int64_t> localSize;
    try {
      // Only a file the check read is looked for again: one it found
      // missing, or no regular file, has no size to plan with.
      if (localVersions_.contains(*target))
        if (const std::unique_ptr<TFileStream> local = folder.TryOpenRead(*target)) localSize = local->Size();
    } catch (const EInOutError&) {
      // a link or an unreadable file: its entry fails in its turn
    }
    size.local = localSize.value_or(0);
    // Held data longer than the file goes before its download (FetchPacked).
    const std::int64_t toCome = held > size.packed ? size.packed : size.packed - held;
    const std::int64_t cost = PlanDelta(fields, *target, localSize).value_or(toCome);
    if (contents.insert(ContentKey(fields)).second) {
      downloadTotal_ += cost;
    } else {
      copyCosts_[i] = cost;
    }
    sizes.push_back(size);
  }
  RequireFreeSpace(sizes);
  pass_.Calls().SetDownloadTotal(downloadTotal_);
}

void TQueuePlan::RequireFreeSpace(const std::vector<TQueuedFileSize>& sizes) {
  const TPassOptions& options = pass_.Options();
  const std::optional<std::uintmax_t> free = options.FreeSpace ? options.FreeSpace(pass_.Folder().Path()) : std::nullopt;
  if (!free) return;  // the system cannot tell: the downloads will
  // The downloads overlap the unpacking of earlier files on every core.
  const std::size_t inFlight = std::max(1u, std::thread::hardware_concurrency()) + 1;
  const std::int64_t needed = SpaceNeeded(sizes, inFlight, options.Backup);
  const auto available = static_cast<std::int64_t>(std::min<std::uintmax_t>(*free, std::numeric_limits<std::int64_t>::max()));
  if (needed <= available) {
    unpackSlack_ = available - needed;
    return;
  }
  throw Exception(Tr("Not enough free space in the game folder {folder}: the update needs {missing} more ({needed} in "
                     "all, {free} free). Free some space and try again",
                     {{"folder", pass_.GameFolder()},
                      {"missing", ByteCountText(needed - available)},
                      {"needed", ByteCountText(needed)},
                      {"free", ByteCountText(available)}}));
}

std::int64_t TQueuePlan::UnpackBound(const TFieldList& fields) const {
  const std::int64_t maxUnpacked = pass_.Options().MaxUnpackedSize;
  const std::optional<std::int64_t> listed = deltas_ ? deltas_->List().UnpackedSize(fields[2], fields[1]) : std::nullopt;
  // The side list's size is exact: a byte more cannot have the listed sum.
  if (listed) return std::min(maxUnpacked, *listed);
  const std::int64_t packed = SizeField(fields, fields[2]);
  // A few packed bytes must not fill the disk before the sum refuses them.
  const std::int64_t bound = std::min(maxUnpacked, GameDataUnpackBound(packed));
  if (!unpackSlack_) return bound;
  // The plan took the file at its estimate; beyond it, at most the room
  // left over once the whole queue is in.
  return std::min(bound, packed * kUnpackedPerPacked + *unpackSlack_);
}

std::optional<std::int64_t> TQueuePlan::ZstdFor(const TFieldList& fields) const {
  if (!deltas_ || !pass_.Options().UseZstd) return std::nullopt;
  const std::optional<std::int64_t> size = deltas_->List().ZstdSize(fields[2], fields[1]);
  // Beyond what the file gauge can show, the .bz2 file serves.
  if (!size || *size <= 0 || *size > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
  return size;
}

std::optional<std::int64_t> TQueuePlan::PlanDelta(const TFieldList& fields, const std::string& target,
                                                  std::optional<std::int64_t> localSize) {
  const auto local = localVersions_.find(target);
  if (!deltas_ || !pass_.Options().UseDeltas || !localSize || local == localVersions_.end()) return std::nullopt;
  TLocalVersion& version = local->second;
  version.deltaSize = deltas_->Offer(fields[2], version.sum, fields[1], *localSize);
  return version.deltaSize;
}

std::optional<TQueuePlan::TDeltaChoice> TQueuePlan::DeltaFor(const std::string& target) const {
  const auto local = localVersions_.find(target);
  if (local == localVersions_.end() || !local->second.deltaSize) return std::nullopt;
  return TDeltaChoice{local->second.sum, *local->second.deltaSize};
}

void TQueuePlan::CountOwnDownload(std::size_t i) {
  const auto copy = copyCosts_.find(i);
  if (copy == copyCosts_.end()) return;
  Recount(copy->second);
  copyCosts_.erase(copy);
}

void TQueuePlan::Recount(std::int64_t change) {
  downloadTotal_ += change;
  pass_.Calls().SetDownloadTotal(downloadTotal_);
}

}  // namespace orv
