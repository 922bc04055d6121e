#pragma once
// The pass's side of its window calls: each is handed to the front end's
// thread and waited for. Gauge positions are coalesced: they reach the
// front end at most about 60 times a second, a pending position always
// before any other call, so no status text is dropped or reordered and every
// gauge ends on its final value.
#include <chrono>
#include <cstdint>
#include <string>

#include "engine/PassFrontEnd.h"

namespace orv {

class TWindowCalls {
 public:
  explicit TWindowCalls(PassFrontEnd& frontEnd) : frontEnd_(frontEnd) {}

  void ShowStatus(const std::string& text);
  void SetGaugeMax(TGauge gauge, std::int32_t maximum);
  void SetFileProgress(std::int32_t position) { Coalesce(file_, position); }
  void SetTotalProgress(std::int32_t position) { Coalesce(total_, position); }
  void SetDownloadTotal(std::int64_t bytes);
  void SetDownloadedBytes(std::int64_t bytes) { Coalesce(downloaded_, bytes); }
  void StoreRevision(std::int32_t revision);
  void StoreVerifiedRevision(std::int32_t revision);
  void HideButtons();
  void ShowButtons();
  void ReportFailure(const std::string& cause);

  // Hands over the positions still held back.
  void Flush();

 private:
  struct PendingPosition {
    bool pending = false;
    std::int64_t value = 0;
  };
  using Clock = std::chrono::steady_clock;
  static constexpr Clock::duration kInterval = std::chrono::milliseconds(16);

  void Coalesce(PendingPosition& gauge, std::int64_t position);
  template <typename Call>
  void HandOff(Call&& call);
  template <typename Call>
  void Post(Call&& call);

  PassFrontEnd& frontEnd_;
  PendingPosition file_;
  PendingPosition total_;
  PendingPosition downloaded_;
  Clock::time_point lastPosition_{};
};

}  // namespace orv
