#include "support/platform/Elevation.h"

#include "i18n/Texts.h"

namespace orv::platform {

// No prompt here; a test's runner stands in for one.
bool ElevationAvailable() { return static_cast<bool>(ElevatedRunner()); }

int RunSelfElevated(const std::vector<std::string>& arguments) {
  if (ElevatedRunner()) return ElevatedRunner()(arguments);
  throw EInOutError(Tr("This system has no consent prompt to ask for administrator rights through"));
}

}  // namespace orv::platform
