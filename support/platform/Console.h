#pragma once
// The command line's console: its width, and the player's requests to stop.
namespace orv::platform {

// The width of the terminal standard output goes to; 80 when it cannot be had.
int TerminalColumns();

// onStop(signal) runs once when the player asks the program to stop:
// Ctrl-C (SIGINT) or SIGTERM, on Windows also Ctrl-Break (SIGINT) and the
// console window closing (SIGTERM). A second request ends the process at
// once. onStop runs in a signal handler or on a thread of the system's: it
// may only set lock-free atomics.
void CatchStopRequests(void (*onStop)(int signal));

// A file size limit or a closed pipe must show as a failed write, not end
// the process.
void IgnoreWriteSignals();

}  // namespace orv::platform
