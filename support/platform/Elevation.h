#pragma once
// One narrow step of this program run with administrator rights, through
// the system's consent prompt, while the rest runs with the player's own.
// Windows only: elsewhere there is no prompt to ask through, and the
// program is run by an administrator (root) or not at all.
#include <functional>
#include <string>
#include <vector>

#include "support/Exception.h"

namespace orv::platform {

// The player (or the system's policy) said no to the consent prompt.
class EElevationRefused : public Exception {
 public:
  using Exception::Exception;
};

// True where this system can ask the player for administrator rights for a
// step (a consent prompt to show): Windows.
bool ElevationAvailable();

// Starts this program's own file again with administrator rights and the
// arguments (its name not among them), waits for it to end and returns its
// exit code. Raises EElevationRefused when the prompt is declined and
// EInOutError when the program cannot be started.
int RunSelfElevated(const std::vector<std::string>& arguments);

// Tests stand in for the consent prompt here: the function runs in place of
// the elevated start. An empty function brings the system's back.
using TElevatedRunner = std::function<int(const std::vector<std::string>&)>;
void SetElevatedRunner(TElevatedRunner runner);
// The tests' runner, for each system's RunSelfElevated; empty when none is set.
const TElevatedRunner& ElevatedRunner();

}  // namespace orv::platform
