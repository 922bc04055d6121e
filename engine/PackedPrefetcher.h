#pragma once
// The packed files of the queue's next entries, fetched several at once
// ahead of the pass into their partial downloads, so that many small files
// do not each wait a round trip. The pass still takes the entries one by
// one, in queue order, with every window call as before: an entry whose
// file came whole is unpacked at once, one cut short goes on from where it
// stopped, and one that failed is fetched as if nothing had been tried.
// Only files of a few MiB are asked ahead, only from the first server in
// turn, only while no speed limit is set, and no more after any answer
// that is not a whole file.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "engine/PackedFormat.h"
#include "support/Misc.h"

namespace orv {

namespace platform {
class HttpTransfers;
}
class TPassContext;
class TPatchServers;
class TQueuePlan;

// What came ahead for an entry.
struct TPrefetched {
  std::string file;            // the partial download, when it came whole
  std::int64_t size = 0;       // its bytes
  std::int64_t received = 0;   // body bytes that arrived ahead, whole or not
  std::size_t server = 0;      // which server sent them
  bool stalled = false;        // the server answered, then sent nothing
  long errorStatus = 0;        // the server answered with this error status
  std::string url;             // what was asked for
};

class TPackedPrefetcher {
 public:
  // queue: the queued entry lines, which must outlive this.
  TPackedPrefetcher(TPassContext& pass, const TPatchServers& servers, const TQueuePlan& plan,
                    const std::vector<std::string>& queue);
  // Cuts the transfers under way and removes what came for entries the pass
  // did not take.
  ~TPackedPrefetcher();
  TPackedPrefetcher(const TPackedPrefetcher&) = delete;
  TPackedPrefetcher& operator=(const TPackedPrefetcher&) = delete;

  // The pass comes to entry i (in increasing order): asks for the entries
  // ahead of it, then waits for entry i's own transfer, if there is one, to
  // end. onWait runs every few milliseconds meanwhile with the bytes
  // received so far; it may raise to stop waiting (a cancel).
  TPrefetched Take(std::size_t i, const std::function<void(std::int64_t received)>& onWait);

 private:
  struct TAhead;
  void AskAhead(std::size_t from);
  bool Eligible(std::size_t i);
  TPackedFormat FormatOf(const TFieldList& fields) const;
  void Begin(std::size_t i);

  TPassContext& pass_;
  const TPatchServers& servers_;
  const TQueuePlan& plan_;
  const std::vector<std::string>& queue_;
  std::size_t next_ = 0;  // the first entry not yet considered
  std::set<std::string> contents_;  // contents (ContentKey) asked for or seen in the queue
  std::atomic<bool> refused_{false};  // an answer other than a whole file came
  std::mutex mutex_;
  std::condition_variable ended_;
  std::map<std::size_t, std::shared_ptr<TAhead>> ahead_;
  // Gone first: its end runs the handlers that reach the entries above.
  std::unique_ptr<platform::HttpTransfers> transfers_;
};

}  // namespace orv
