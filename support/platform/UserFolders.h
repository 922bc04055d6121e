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
// What the program keeps of its own accord, its logs: $XDG_STATE_HOME, else
// ~/.local/state (the local application data folder on Windows).
std::filesystem::path UserStateFolder();

}  // namespace orv::platform
