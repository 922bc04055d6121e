#pragma once
// The game-folder path an update list entry names: the list's backslashes
// become "/", and a path that could lead out of the game folder by its text
// alone, or into the updater's working folder, is refused.
#include <optional>
#include <string>
#include <string_view>

namespace orv {

// The "/"-separated path below the game folder, or nothing when the list
// path is empty, rooted, holds a drive or stream colon or a NUL, has an empty,
// "." or ".." component, or lies in the updater's working folder.
std::optional<std::string> GameFolderPath(std::string_view listPath);

// One key for the spellings of a list path that Windows takes for one file:
// "/" between folders, ASCII letters in lower case.
std::string PathCaseKey(std::string_view listPath);

}  // namespace orv
