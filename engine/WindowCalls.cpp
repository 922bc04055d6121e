#include "engine/WindowCalls.h"

namespace orv {

template <typename Call>
void TWindowCalls::HandOff(Call&& call) {
  Flush();
  frontEnd_.Synchronize(call);
}

void TWindowCalls::ShowStatus(const std::string& text) {
  HandOff([&] { frontEnd_.ShowStatus(text); });
}

void TWindowCalls::SetGaugeMax(int selector, std::int32_t maximum) {
  HandOff([&] { frontEnd_.SetGaugeMax(selector, maximum); });
}

void TWindowCalls::StoreRevision(std::int32_t revision) {
  HandOff([&] { frontEnd_.StoreRevision(revision); });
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

void TWindowCalls::Coalesce(PendingPosition& gauge, std::int32_t position) {
  // A return to 0 ends a phase: the phase's last position and the 0 are both
  // shown at once, so a bar is seen full before it empties.
  if (position == 0) Flush();
  gauge = {true, position};
  if (position == 0 || Clock::now() - lastPosition_ >= kInterval) Flush();
}

void TWindowCalls::Flush() {
  if (!file_.pending && !total_.pending) return;
  lastPosition_ = Clock::now();
  if (file_.pending) {
    file_.pending = false;
    const std::int32_t position = file_.value;
    frontEnd_.Synchronize([&] { frontEnd_.SetFileProgress(position); });
  }
  if (total_.pending) {
    total_.pending = false;
    const std::int32_t position = total_.value;
    frontEnd_.Synchronize([&] { frontEnd_.SetTotalProgress(position); });
  }
}

}  // namespace orv
