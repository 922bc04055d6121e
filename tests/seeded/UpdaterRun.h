#pragma once
// The real command-line updater as a player runs it: started, perhaps cut
// (paused and resumed, killed, or stopped with SIGTERM) once it has begun
// fetching or unpacking a given number of files, and waited for.
#include <filesystem>
#include <string>
#include <vector>

#include "SeededCombination.h"

namespace orv::test {

struct TUpdaterCall {
  std::filesystem::path program;
  std::vector<std::string> arguments;    // without the program's name
  std::vector<std::string> environment;  // the whole environment, "NAME=value"
  std::filesystem::path log;             // standard output and error, appended
  TCutKind cut = TCutKind::None;
  int cutAfterFiles = 1;
  int cutDelayMs = 0;
};

struct TUpdaterEnd {
  int exitStatus = -1;  // -1: ended by a signal
  int signal = 0;
  bool cut = false;   // the cut came before the updater ended on its own
  bool hung = false;  // it had not ended after several minutes and was killed
};

TUpdaterEnd RunUpdater(const TUpdaterCall& call);

}  // namespace orv::test
