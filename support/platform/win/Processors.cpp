// Windows implementation of UsableProcessors: the processors of the
// process's affinity mask (start /affinity, a job's limit), else every one.
#include "support/platform/Processors.h"

#include <windows.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <thread>

namespace orv::platform {

unsigned UsableProcessors() noexcept {
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0)
    return static_cast<unsigned>(std::popcount(static_cast<std::uint64_t>(process)));
  return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace orv::platform
