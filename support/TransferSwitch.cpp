#include "support/TransferSwitch.h"

#include <chrono>
#include <thread>

namespace orv {

namespace {

// How often a paused wait looks whether it may go on.
constexpr auto kPausePoll = std::chrono::milliseconds(20);

}  // namespace

void TTransferSwitch::Pause() {
  ++pauses_;
  paused_ = true;
  halted_ = true;
}

// A cancel that comes meanwhile keeps the transfers halted: it is looked
// at after the halt is lifted.
void TTransferSwitch::Resume() {
  paused_ = false;
  halted_ = false;
  if (cancelled_) halted_ = true;
}

void TTransferSwitch::Cancel() {
  cancelled_ = true;
  halted_ = true;
}

void TTransferSwitch::WaitWhilePaused() const {
  while (paused_ && !cancelled_) std::this_thread::sleep_for(kPausePoll);
}

}  // namespace orv
