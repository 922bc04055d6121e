// POSIX implementation of UsableProcessors: the affinity mask where the
// system has one (Linux), else every processor online.
#include "support/platform/Processors.h"

#include <sched.h>

#include <algorithm>
#include <thread>

namespace orv::platform {

unsigned UsableProcessors() noexcept {
#ifdef __linux__
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return static_cast<unsigned>(CPU_COUNT(&set));
#endif
  return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace orv::platform
