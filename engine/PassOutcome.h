#pragma once
// How an update pass ended, handed to its front end when it is over: what a
// front end decides by (an exit status, the failure details, a restart)
// comes from here, never from the texts the pass showed.
#include <string>
#include <vector>

namespace orv {

enum class TPassEnd {
  UpToDate,    // the list was applied and no file needed fetching
  Updated,     // every queued file was fetched and installed
  Failed,      // see Causes
  Cancelled,   // stopped on request; every file is old or new
  Restarting,  // the updater's new version is installed and should run now
};

struct TPassOutcome {
  TPassEnd End = TPassEnd::UpToDate;
  // Every failure the pass reported, in order, in words a player can act
  // on; only a failed or cancelled pass has any.
  std::vector<std::string> Causes;
  // Restarting: the new version, with its arguments (argv[0] first), to run
  // in this process. A front end that cannot restart leaves it: the new
  // version runs the next time the updater is started.
  std::string Program;
  std::vector<std::string> Arguments;
};

}  // namespace orv
