#pragma once
// Ctrl-Z and `fg` on the command line (SIGTSTP and SIGCONT), as events for
// a thread of the program's own, so that it can close what must not wait
// out a long stop before the process stops: the signal handlers only write
// to a pipe. Windows has neither signal: there no such event ever comes.
// One object at a time.
namespace orv::platform {

class TTerminalSuspend {
 public:
  enum class TEvent { Suspend, Continue, Closed };

  // Catches the two signals from now on; raises when it cannot.
  TTerminalSuspend();
  // Their default actions again.
  ~TTerminalSuspend();
  TTerminalSuspend(const TTerminalSuspend&) = delete;
  TTerminalSuspend& operator=(const TTerminalSuspend&) = delete;

  // Blocks until the next event; Closed once Close() was called.
  TEvent Wait();
  // Ends the waiting, from another thread.
  void Close();
  // Whether a continue (`fg`, SIGCONT) came after the last event Wait
  // returned: the stop it asked for is taken back.
  bool ContinuePending() const;
  // Stops the whole process as Ctrl-Z would have, unless ContinuePending:
  // nobody would continue it then. Returns once it is continued (or at
  // once), which Wait then tells as well.
  void StopProcess();

 private:
  int readEnd_ = -1;
  int writeEnd_ = -1;
  unsigned continuesWaited_ = 0;  // the continues Wait has returned
};

}  // namespace orv::platform
