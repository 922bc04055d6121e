#pragma once
// The running program's own file.
#include <filesystem>

namespace orv::platform {

// Its full path, however long.
std::filesystem::path RunningProgram();

}  // namespace orv::platform
