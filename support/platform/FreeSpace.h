#pragma once
// The free space of a file system, as this user may fill it.
#include <cstdint>
#include <filesystem>
#include <optional>

namespace orv::platform {

// The bytes this user may still write on the file system that holds
// folder; nothing when the system cannot tell.
std::optional<std::uintmax_t> FreeSpace(const std::filesystem::path& folder) noexcept;

}  // namespace orv::platform
