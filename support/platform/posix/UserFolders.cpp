/*
 * Picks the user's config, cache and state folders by the XDG rule: a non-empty variable wins,
 * then a folder below HOME, then the current folder.
 */
#include "support/platform/UserFolders.h"

#include <cstdlib>

namespace orv::platform {

namespace fs = std::filesystem;

namespace {

fs::path BaseFolder(const char* variable, const char* belowHome) {
  // An empty value counts as unset.
  if (const char* xdg = std::getenv(variable); xdg && *xdg) return xdg;
  if (const char* home = std::getenv("HOME"); home && *home) return fs::path(home) / belowHome;
  return fs::current_path();
}

}  // namespace

fs::path UserConfigFolder() { return BaseFolder("XDG_CONFIG_HOME", ".config"); }
fs::path UserCacheFolder() { return BaseFolder("XDG_CACHE_HOME", ".cache"); }
fs::path UserStateFolder() { return BaseFolder("XDG_STATE_HOME", ".local/state"); }

}  // namespace orv::platform
