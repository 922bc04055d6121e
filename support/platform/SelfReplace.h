#pragma once
// Replacing the running updater with its new version: a script, run as a
// process of its own, ends this process, puts <name>.New in the place of
// <name> and starts it again.
#include <string>
#include <vector>

namespace orv::platform {

// Writes the script into the current directory (the game folder) and
// returns its file name, for StartProgram. restartArguments are given to the
// new updater. Raises EInOutError when the script cannot be written.
std::string WriteSelfReplaceScript(const std::string& name, const std::vector<std::string>& restartArguments);

// Removes, from the current directory, what a replacement stopped halfway
// (the machine shut down, the script killed) left: the script and
// <name>.New. For a pass whose updater is already current.
void RemoveSelfReplaceLeftovers(const std::string& name);

}  // namespace orv::platform
