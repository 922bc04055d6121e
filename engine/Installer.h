#pragma once
// Putting queued files in place: each unpacked by the shared workers, or
// built from a delta, or copied from an earlier entry of the same content
// once that is in place, its sum checked, its old version backed up, and
// moved into place in queue order; a copy with a wrong sum is fetched again.
#include <cstddef>
#include <deque>
#include <map>
#include <memory>
#include <optional>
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
  // Where an earlier entry of the pass installed this content (ContentKey):
  // a later entry of it is copied from there, not fetched again.
  std::optional<std::string> InstalledAt(const std::string& content) const;
  // Puts the entry in place as a copy of the same content at source, its
  // sum checked as it is copied.
  void StartCopy(TQueuedUnpack& entry, const std::string& source);
  // Moves finished unpackings into place, oldest first, until keep remain.
  void FinishJobs(TUnpackPipeline& pipeline, std::size_t keep, bool& failed);
  // Moves finished unpackings into place, oldest first, until none left is
  // of this target or content, or a copy read from this target: an entry
  // waits for an earlier one of either.
  void FinishJobsBefore(TUnpackPipeline& pipeline, const std::string& target, const std::string& content,
                        bool& failed);
  void MarkFailed(const std::string& path, const std::string& cause, bool& failed);

 private:
  // An entry whose packed file had a wrong sum, fetched again from scratch
  // when it was resumed, else from the next server; false when none is left.
  // A zstd copy, or a copy of another listed file, that failed in any way is
  // followed by the .bz2 file.
  // cause: why the copy was refused, to which a failure to fetch another is
  // added.
  bool FetchAgain(TQueuedUnpack& entry, std::string& cause);
  TUnpackJob::TFiles UnpackFiles(const TFieldList& fields, const std::string& packed, TPackedFormat format);
  void NoteInstalled(const TFieldList& fields, const std::string& target);

  TPassContext& pass_;
  TDownloader& downloads_;
  TPackedFetcher& fetcher_;
  TPatchServers& servers_;
  TQueuePlan& plan_;
  // Content (ContentKey) installed by this pass, and where it stands.
  std::map<std::string, std::string> installed_;
};

}  // namespace orv
