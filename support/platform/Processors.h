#pragma once
// How many processors this process may run on.
namespace orv::platform {

// The processors of the process's affinity mask (taskset, a container's
// cpuset), which may be fewer than the machine has; at least 1.
unsigned UsableProcessors() noexcept;

}  // namespace orv::platform
