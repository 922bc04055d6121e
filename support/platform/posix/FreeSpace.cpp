#include "support/platform/FreeSpace.h"

#include <sys/statvfs.h>

namespace orv::platform {

std::optional<std::uintmax_t> FreeSpace(const std::filesystem::path& folder) noexcept {
  struct statvfs system {};
  if (statvfs(folder.c_str(), &system) != 0) return std::nullopt;
  // Blocks the system keeps for root are left out: right for players, on
  // the safe side for root.
  return std::uintmax_t{system.f_bavail} * system.f_frsize;
}

}  // namespace orv::platform
