#include "support/platform/Elevation.h"

namespace orv::platform {

// No prompt here; a test's runner stands in for one.
bool ElevationAvailable() { return static_cast<bool>(ElevatedRunner()); }

int RunSelfElevated(const std::vector<std::string>& arguments) {
  if (ElevatedRunner()) return ElevatedRunner()(arguments);
  throw EInOutError("This system has no consent prompt to ask for administrator rights through");
}

}  // namespace orv::platform
