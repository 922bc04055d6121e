#include "engine/WindowCalls.h"

#include <utility>

namespace orv {

template <typename Call>
void TWindowCalls::HandOff(Call&& call) {
  Flush();
  frontEnd_.Synchronize(call);
}

template <typename Call>
void TWindowCalls::Post(Call&& call) {
  Flush();
  frontEnd_.Post(std::forward<Call>(call));
}

// Texts and gauges go without waiting, their values copied: they are most
// of a pass's calls, and nothing the pass does depends on their outcome.
void TWindowCalls::ShowStatus(const std::string& text) {
  Post([&frontEnd = frontEnd_, text] { frontEnd.ShowStatus(text); });
}

void TWindowCalls::SetGaugeMax(TGauge gauge, std::int32_t maximum) {
  Post([&frontEnd = frontEnd_, gauge, maximum] { frontEnd.SetGaugeMax(gauge, maximum); });
}

void TWindowCalls::SetDownloadTotal(std::int64_t bytes) {
  Post([&frontEnd = frontEnd_, bytes] { frontEnd.SetDownloadTotal(bytes); });
}

void TWindowCalls::StoreRevision(std::int32_t revision) {
  HandOff([&] { frontEnd_.StoreRevision(revision); });
}

void TWindowCalls::StoreVerifiedRevision(std::int32_t revision) {
  HandOff([&] { frontEnd_.StoreVerifiedRevision(revision); });
}

void TWindowCalls::HideButtons() {
  HandOff([&] { frontEnd_.HideButtons(); });
}

void TWindowCalls::ShowButtons() {
  HandOff([&] { frontEnd_.ShowButtons(); });
}

void TWindowCalls::ReportFailure(const std::string& cause) {
  HandOff([&] { frontEnd_.ReportFailure(cause); });
}

void TWindowCalls::Coalesce(PendingPosition& gauge, std::int64_t position) {
  // A return to 0 ends a phase: the phase's last position and the 0 are both
  // shown at once, so a bar is seen full before it empties.
  if (position == 0) Flush();
  gauge = {true, position};
  if (position == 0 || Clock::now() - lastPosition_ >= kInterval) Flush();
}

void TWindowCalls::Flush() {
  if (!file_.pending && !total_.pending && !downloaded_.pending) return;
  lastPosition_ = Clock::now();
  // Gauge positions are 32-bit wide on their way in.
  if (file_.pending) {
    file_.pending = false;
    frontEnd_.Post([&frontEnd = frontEnd_, position = static_cast<std::int32_t>(file_.value)] {
      frontEnd.SetFileProgress(position);
    });
  }
  if (total_.pending) {
    total_.pending = false;
    frontEnd_.Post([&frontEnd = frontEnd_, position = static_cast<std::int32_t>(total_.value)] {
      frontEnd.SetTotalProgress(position);
    });
  }
  if (downloaded_.pending) {
    downloaded_.pending = false;
    frontEnd_.Post([&frontEnd = frontEnd_, bytes = downloaded_.value] { frontEnd.SetDownloadedBytes(bytes); });
  }
}

}  // namespace orv
