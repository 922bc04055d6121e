// The compiler's processor check, the same on every system: it reads CPUID
// and whether the system saves the wider registers (XGETBV).
#include "support/platform/VectorUnits.h"

namespace orv::platform {

#if defined(__x86_64__) || defined(__i386__)
bool RunsAvx2() noexcept {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
}

bool RunsAvx512() noexcept {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512f");
}
#else
bool RunsAvx2() noexcept { return false; }
bool RunsAvx512() noexcept { return false; }
#endif

}  // namespace orv::platform
