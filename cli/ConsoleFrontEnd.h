#pragma once
// The command line's face of an update pass: status texts as lines, the two
// gauges as bars redrawn in place on a terminal, failure causes on stderr.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/QueuedFrontEnd.h"
#include "support/GaugeModel.h"
#include "support/RevisionStore.h"

namespace orv {

class ConsoleFrontEnd : public TQueuedFrontEnd {
 public:
  ConsoleFrontEnd(RevisionStore& revisions, bool terminal);

  void ShowStatus(const std::string& text) override;
  void SetGaugeMax(int selector, std::int32_t maximum) override;
  void SetFileProgress(std::int32_t position) override;
  void SetTotalProgress(std::int32_t position) override;
  void StoreRevision(std::int32_t revision) override;
  void HideButtons() override {}
  void ShowButtons() override;
  void ReportFailure(const std::string& cause) override;

  bool Failed() const { return failed_; }

 private:
  void DrawBars(bool force);
  void ClearBars();

  RevisionStore& revisions_;
  bool terminal_;
  bool barsShown_ = false;
  bool failed_ = false;
  std::string status_;
  TGaugeModel fileGauge_;
  TGaugeModel totalGauge_;
  std::chrono::steady_clock::time_point lastDraw_{};
};

}  // namespace orv
