#pragma once
// The files of a release folder: the client as players should have it.
#include <filesystem>
#include <string>
#include <vector>

namespace orv::tools {

// Every file below the folder as a relative path with "/" between folders,
// sorted. A symbolic link to a file inside the folder counts as that file.
// Raises ETreeError, before anything is published, for a name the updater
// cannot take (see RequireListablePath), a link that leads out of the folder
// or to a folder, and anything that is not a file.
std::vector<std::string> ListReleaseFiles(const std::filesystem::path& release);

// True when path is the folder itself or lies below it.
bool IsWithinFolder(const std::filesystem::path& path, const std::filesystem::path& folder);

}  // namespace orv::tools
