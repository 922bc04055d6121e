#pragma once
// Where a Windows program is not native (Linux), it runs through Wine.
#include <filesystem>
#include <string>

namespace orv::platform {

// Whether file is a Windows program this system cannot run itself: always
// false on Windows.
bool NeedsWine(const std::filesystem::path& file);
// The first "wine" on PATH that this user may run; empty when there is none.
std::string FindWine();

}  // namespace orv::platform
