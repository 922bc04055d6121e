#pragma once
// What an update pass needs from whoever shows it: the window, the command
// line or a test. Every call except Synchronize runs on the front end's own
// thread, handed there by Synchronize while the pass waits. How the pass
// ended is not told here: it comes with the pass's end (TPassOutcome).
#include <cstdint>
#include <functional>
#include <string>

namespace orv {

enum class TGauge : int { File = 0, Total = 1 };

class PassFrontEnd {
 public:
  virtual ~PassFrontEnd() = default;

  // Called on the worker: runs call on the front end's thread and returns
  // when it has finished; an exception thrown by call is thrown again here.
  virtual void Synchronize(const std::function<void()>& call) = 0;
  // Called on the worker: hands call (which carries copies of its values)
  // to the front end's thread without waiting, in order with Synchronize.
  // An error it throws may surface at the next Synchronize. Waiting is
  // always correct, so that is what a front end gets unless it does better.
  virtual void Post(std::function<void()> call) { Synchronize(call); }

  virtual void ShowStatus(const std::string& text) = 0;
  virtual void SetGaugeMax(TGauge gauge, std::int32_t maximum) = 0;
  virtual void SetFileProgress(std::int32_t position) = 0;
  virtual void SetTotalProgress(std::int32_t position) = 0;
  virtual void StoreRevision(std::int32_t revision) = 0;
  // The highest revision of a list whose signature verified, kept apart from
  // the applied one: signed lists below it are refused from then on, also
  // after a pass that failed and stored no revision.
  virtual void StoreVerifiedRevision(std::int32_t revision) = 0;
  virtual void HideButtons() = 0;
  virtual void ShowButtons() = 0;
  // A failure as it happens, in words a player can act on, to show or log
  // at once. May come several times in one pass (one per failed file),
  // always before ShowButtons; the pass's outcome lists them all again.
  virtual void ReportFailure(const std::string& cause) = 0;
  // The packed bytes of every file queued for download, before the first
  // download; then, often, how many of the queue's bytes have arrived.
  virtual void SetDownloadTotal(std::int64_t /*bytes*/) {}
  virtual void SetDownloadedBytes(std::int64_t /*bytes*/) {}
};

}  // namespace orv
