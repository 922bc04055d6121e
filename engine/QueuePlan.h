#pragma once
// The download queue's plan: which files come as deltas from their local
// version, whether the free space takes the queue, and the bytes it will
// download, kept up to date for the front end.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/Misc.h"

namespace orv {

class TDeltaPatcher;
class TPassContext;
struct TQueuedFileSize;

class TQueuePlan {
 public:
  explicit TQueuePlan(TPassContext& pass);
  ~TQueuePlan();

  // A queued file found different, with the local version's sum.
  void NoteLocalVersion(const std::string& target, const std::string& sum) { localVersions_[target].sum = sum; }
  // The tree's side list, for its sizes, deltas and zstd copies; without it
  // every file comes whole as its .bz2 file.
  void UseDeltas(std::unique_ptr<TDeltaPatcher> deltas);
  TDeltaPatcher* Deltas() const { return deltas_.get(); }

  // Refuses a queue the free space cannot take, then announces the bytes
  // the queue will download.
  void PlanQueue(const std::vector<std::string>& queue);
  // The local version's sum and the size of the delta from it that the
  // plan takes for the file; nothing when it comes whole.
  struct TDeltaChoice {
    std::string sum;
    std::int64_t size = 0;
  };
  std::optional<TDeltaChoice> DeltaFor(const std::string& target) const;
  // The size of the entry's zstd copy when the pass takes such copies and
  // the side list offers one for its path at its listed sum; nothing when
  // its .bz2 file comes.
  std::optional<std::int64_t> ZstdFor(const TFieldList& fields) const;
  // The queue downloads this many bytes more (or fewer) than planned.
  void Recount(std::int64_t change);
  // An entry of a content queued before it is planned as a copy of that
  // one, with nothing to download; the queue's i-th entry comes on its own
  // after all (the earlier one failed), and its download counts now.
  void CountOwnDownload(std::size_t i);
  // How much the entry's file may unpack to: its size in the side list when
  // it has one, else no more than real game data packed to its listed size
  // can make (GameDataUnpackBound) nor its share of the free space the plan
  // found.
  std::int64_t UnpackBound(const TFieldList& fields) const;

 private:
  void RequireFreeSpace(const std::vector<TQueuedFileSize>& sizes);
  // The delta the queue's plan takes for the entry, and its size, when the
  // side list has one from the local version within the memory bound.
  std::optional<std::int64_t> PlanDelta(const TFieldList& fields, const std::string& target,
                                        std::optional<std::int64_t> localSize);

  TPassContext& pass_;
  // Queued files found different, by game-folder path: the local version's
  // sum, and the size of the delta from it that the queue's plan takes.
  struct TLocalVersion {
    std::string sum;
    std::optional<std::int64_t> deltaSize;
  };
  std::map<std::string, TLocalVersion> localVersions_;
  std::unique_ptr<TDeltaPatcher> deltas_;
  std::int64_t downloadTotal_ = 0;
  // Entries planned as copies, by queue index: what each downloads on its own.
  std::map<std::size_t, std::int64_t> copyCosts_;
  // The free space the queue's plan leaves over; unknown without a figure.
  std::optional<std::int64_t> unpackSlack_;
};

}  // namespace orv
