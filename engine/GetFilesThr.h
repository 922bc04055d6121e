#pragma once
// One update pass: fetch the update list, verify the game folder against it,
// fetch and install what is missing or differs. Runs on its own worker
// thread, reaches its front end only through handed-off window calls, and
// ends with its outcome. The stages are units of their own; this one runs
// them in order.
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/PackedList.h"
#include "engine/PassFrontEnd.h"
#include "engine/PassOptions.h"
#include "engine/PassOutcome.h"
#include "support/Misc.h"

namespace orv {

class TDownloader;
class TInstaller;
class TListFile;
class TListSource;
class TPackedFetcher;
class TPackedPrefetcher;
class TPassContext;
class TPatchServers;
class TQueuePlan;
class TSelfUpdate;
struct TPackedFetch;
struct TQueuedUnpack;

class GFilesThread {
 public:
  // The pass stops soon after options.Http.cancelled turns true: what is
  // under way is abandoned, every file stays old or new, and the pass ends
  // with the status "Update cancelled". With options.Switch, a pause closes
  // every transfer at once and holds the pass at its next step; going on,
  // it asks for the rest of each cut file and checks nothing again.
  GFilesThread(PassFrontEnd& frontEnd, TPassOptions options);
  ~GFilesThread();
  GFilesThread(const GFilesThread&) = delete;
  GFilesThread& operator=(const GFilesThread&) = delete;

  // Runs the pass on a new thread that owns it and frees it at the end;
  // onFinished (if given) runs on that thread after the pass, with its
  // outcome.
  static std::thread Start(std::unique_ptr<GFilesThread> pass,
                           std::function<void(const TPassOutcome&)> onFinished = {});

  // The whole pass. Never throws: every failure ends as "Update Failed".
  TPassOutcome Execute() noexcept;

  // Steps of the pass.
  void CheckList(const std::vector<std::string>& lines);
  void ProcessQueue();
  void CheckSelf(const std::string& entry);
  // list: what the entries were read from, for the step with administrator
  // rights to verify again.
  void PatchHosts(const std::vector<std::string>& entries, const TPackedList& list);

 private:
  void RunPass();
  // Hands the servers' channel offer to the front end, when it asks for one.
  void OfferChannels();
  void ApplyList(const TListFile& list, const TPackedList& packed);
  // Queues the entries whose file is missing, or no regular file, looking
  // at each once and at no content: the normal files between releases.
  void QueueMissing(const std::vector<std::string>& lines);
  // An entry whose file is a link, or behind one, or cannot be read.
  void RefuseEntry(const std::string& path, const std::string& cause);
  // Removes the files the list gives as dropped and, after a switch of
  // channel, those the other channel's applied list named, where they still
  // hold what a release put there; then keeps this list as the applied one.
  void RemoveDropped(const TListFile& list);
  // False when the entry's download failed and the queue stops.
  bool ProcessEntry(std::size_t i, TPackedPrefetcher& ahead, std::deque<TQueuedUnpack>& pipeline, bool& failed);
  // The i-th queued entry's packed file, its file gauge set for it.
  TPackedFetch FetchOwn(std::size_t i, const TFieldList& fields, TPackedPrefetcher& ahead);
  // The i-th queued entry's packed file: what came ahead, else fetched now.
  TPackedFetch FetchEntry(std::size_t i, const TFieldList& fields, TPackedPrefetcher& ahead);
  // Reports a fetch that brought no file; false when no server could be
  // reached and the queue stops.
  bool EndFailedFetch(const std::string& path, const TPackedFetch& fetched, bool& failed);
  void EndWithFailure(const std::string& cause) noexcept;
  void EndCancelled() noexcept;
  TPassOutcome Outcome(TPassEnd end) const;

  const TPassOptions options_;
  std::unique_ptr<TPassContext> pass_;
  std::unique_ptr<TDownloader> downloads_;
  std::unique_ptr<TPatchServers> servers_;
  std::unique_ptr<TListSource> listSource_;
  std::unique_ptr<TPackedFetcher> fetcher_;
  std::unique_ptr<TQueuePlan> plan_;
  std::unique_ptr<TInstaller> installer_;
  std::unique_ptr<TSelfUpdate> self_;
  // Whole list lines whose files must be fetched, filled by CheckList.
  std::vector<std::string> downloadQueue_;
  std::int32_t listRevision_ = 0;
  bool queueInstalled_ = false;  // the queue ran and every file of it is in place
  std::size_t filesRemoved_ = 0;
};

}  // namespace orv
