#pragma once
// The per-user folders this system keeps its own files in: XDG base
// directories on Linux (the known folders of the user's profile on Windows).
#include <filesystem>

namespace orv::platform {

// Settings: $XDG_CONFIG_HOME, else ~/.config.
std::filesystem::path UserConfigFolder();
// Files that only save work and may go at any time: $XDG_CACHE_HOME, else
// ~/.cache.
std::filesystem::path UserCacheFolder();

}  // namespace orv::platform
