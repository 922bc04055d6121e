#pragma once
// Ctrl-Z during a pass: its transfers close before the process stops, so a
// stop of hours costs no connection the server has long given up; `fg`
// lets the pass go on, asking for the rest of each cut file. The progress
// line says "paused" meanwhile.
#include <thread>

#include "support/TransferSwitch.h"
#include "support/platform/TerminalSuspend.h"

namespace orv {

class ConsoleFrontEnd;

class TSuspendWatch {
 public:
  // Watches for Ctrl-Z until destroyed; control is the pass's.
  TSuspendWatch(TTransferSwitch& control, ConsoleFrontEnd& frontEnd);
  ~TSuspendWatch();
  TSuspendWatch(const TSuspendWatch&) = delete;
  TSuspendWatch& operator=(const TSuspendWatch&) = delete;

 private:
  void Watch();
  void Suspend();

  TTransferSwitch& control_;
  ConsoleFrontEnd& frontEnd_;
  platform::TTerminalSuspend suspend_;
  std::thread watcher_;
};

}  // namespace orv
