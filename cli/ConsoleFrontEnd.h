#pragma once
// The command line's face of an update pass: status texts as lines, the two
// gauges as bars redrawn in place on a terminal with how the downloads go,
// failure causes on stderr, and what was downloaded in how long at the end.
// The calls come on the thread that serves the pass, but ShowPaused, which
// may come from any.
#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>

#include "engine/QueuedFrontEnd.h"
#include "support/GaugeModel.h"
#include "support/RevisionStore.h"
#include "support/TransferProgress.h"

namespace orv {

class ConsoleFrontEnd : public TQueuedFrontEnd {
 public:
  ConsoleFrontEnd(RevisionStore& revisions, bool terminal);

  void ShowStatus(const std::string& text) override;
  void SetGaugeMax(TGauge gauge, std::int32_t maximum) override;
  void SetFileProgress(std::int32_t position) override;
  void SetTotalProgress(std::int32_t position) override;
  void StoreRevision(std::int32_t revision) override;
  void StoreVerifiedRevision(std::int32_t revision) override;
  void HideButtons() override {}
  void ShowButtons() override;
  void ReportFailure(const std::string& cause) override;
  void SetDownloadTotal(std::int64_t bytes) override;
  void SetDownloadedBytes(std::int64_t bytes) override;

  // The pass is paused, or goes on: on a terminal, the progress line says so.
  void ShowPaused(bool paused);

  // After the pass: what it came to, and what was downloaded in how long.
  void ShowEnding(const TPassOutcome& outcome);

 protected:
  // Keeps the download figures moving while nothing arrives, so a stall shows.
  void Idle() override;

 private:
  void DrawBars(bool force);
  void ClearBars();
  std::string ProgressLine(std::chrono::steady_clock::time_point now) const;

  RevisionStore& revisions_;
  bool terminal_;
  bool barsShown_ = false;
  TGaugeModel fileGauge_;
  TGaugeModel totalGauge_;
  TTransferProgress download_;
  std::chrono::steady_clock::time_point lastDraw_{};
  bool paused_ = false;
  // Taken by every call: ShowPaused draws from another thread.
  std::mutex drawing_;
};

}  // namespace orv
