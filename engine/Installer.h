#pragma once
// Putting queued files in place: each unpacked by the shared workers, or
// built from a delta, its sum checked, its old version backed up, and moved
// into place in queue order; a copy with a wrong sum is fetched again.
#include <cstddef>
#include <deque>
#include <memory>
#include <string>

#include "engine/Unpacking.h"
#include "support/Misc.h"

namespace orv {

class TDownloader;
class TPackedFetcher;
class TPassContext;
class TPatchServers;
class TQueuePlan;
struct TPackedFetch;

// A queued file being unpacked, with what fetching it again needs.
struct TQueuedUnpack {
  std::string Path;
  std::string Line;
  std::unique_ptr<TUnpackJob> Job;
  std::size_t Attempt = 0;  // the try (TPatchServers::InTurn) whose server sent it
  bool Resumed = false;     // it was partly here before
  TPackedFormat Format = TPackedFormat::Bzip2;
};
using TUnpackPipeline = std::deque<TQueuedUnpack>;

class TInstaller {
 public:
  TInstaller(TPassContext& pass, TDownloader& downloads, TPackedFetcher& fetcher, TPatchServers& servers,
             TQueuePlan& plan);

  void PrepareBackupFolder();
  // A backup that cannot be made does not stop the update.
  void BackUp(const std::string& relative);
  // Installs the entry from a delta; false, with nothing shown, when there is
  // none or it cannot be used, and the whole file must come.
  bool InstalledByDelta(const TFieldList& fields, const std::string& target);
  // The entry's packed file: its zstd copy where the plan takes one, else,
  // or when that cannot be had, its .bz2 file from the servers in turn.
  TPackedFetch FetchWhole(const TFieldList& fields);
  // Takes the unpacking the fetch began, if any.
  void StartUnpacking(TQueuedUnpack& entry, TPackedFetch& fetched);
  // Moves finished unpackings into place, oldest first, until keep remain.
  void FinishJobs(TUnpackPipeline& pipeline, std::size_t keep, bool& failed);
  void MarkFailed(const std::string& path, const std::string& cause, bool& failed);

 private:
  // An entry whose packed file had a wrong sum, fetched again from scratch
  // when it was resumed, else from the next server; false when none is left.
  // A zstd copy that failed in any way is followed by the .bz2 file.
  // cause: why the copy was refused, to which a failure to fetch another is
  // added.
  bool FetchAgain(TQueuedUnpack& entry, std::string& cause);
  TUnpackJob::TFiles UnpackFiles(const TFieldList& fields, const std::string& packed, TPackedFormat format);

  TPassContext& pass_;
  TDownloader& downloads_;
  TPackedFetcher& fetcher_;
  TPatchServers& servers_;
  TQueuePlan& plan_;
};

}  // namespace orv
