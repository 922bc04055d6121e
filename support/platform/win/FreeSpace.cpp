#include "support/platform/FreeSpace.h"

#include <windows.h>

namespace orv::platform {

std::optional<std::uintmax_t> FreeSpace(const std::filesystem::path& folder) noexcept {
  ULARGE_INTEGER available{};
  // What this user may fill: quotas count, unlike the disk's own total.
  if (!GetDiskFreeSpaceExW(folder.c_str(), &available, nullptr, nullptr)) return std::nullopt;
  return std::uintmax_t{available.QuadPart};
}

}  // namespace orv::platform
