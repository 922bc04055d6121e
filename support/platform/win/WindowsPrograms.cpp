/*
 * On Windows no program needs Wine: NeedsWine is false, FindWine empty.
 */
#include "support/platform/WindowsPrograms.h"

namespace orv::platform {

bool NeedsWine(const std::filesystem::path&) { return false; }

std::string FindWine() { return {}; }

}  // namespace orv::platform
