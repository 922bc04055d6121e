#pragma once
// Starting the game client from the game folder (the current directory).
#include <string>

namespace orv {

// Starts the game executable, a path relative to the game folder written
// with backslashes, from its own folder. A Windows program is started
// through Wine where Windows is not the system. Raises, with what the player
// can do about it, when the program is missing or Wine is needed but not
// installed; nothing is started then. The launcher's current directory
// stays the game folder either way.
void StartGame(const std::string& gameExecutable);

}  // namespace orv
