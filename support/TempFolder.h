#pragma once
// A fresh folder of one's own under the system's temporary folder.
#include <filesystem>
#include <string_view>

namespace orv {

// Makes a new, empty folder named prefix followed by random letters, open to
// this user only where the system has such permissions, and returns it.
// Raises EInOutError when none can be made.
std::filesystem::path MakeTempFolder(std::string_view prefix);
// The same, open to this user alone on every system, Windows' access lists
// included (support/platform/PrivateFolder.h): for what a step with more
// rights reads.
std::filesystem::path MakePrivateTempFolder(std::string_view prefix);

}  // namespace orv
