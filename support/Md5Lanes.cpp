// The choice among the MD5 lane kernels, and the scalar one.
#include "support/Md5Lanes.h"

#include <vector>

#include "support/md5.h"
#include "support/platform/VectorUnits.h"

namespace orv {

namespace {

// With one lane, state holds the four words in order, only blocks[0] is read and no scratch is
// needed.
void RunScalar(std::uint32_t* state, const std::uint8_t* const* blocks, std::size_t count, std::uint32_t*) noexcept {
  Md5Blocks(state, blocks[0], count);
}

const TMd5LaneKernel kScalarKernel{"scalar", 1, RunScalar};

// Order is widest first, with scalar always last, so front() gives the widest kernel and back()
// the scalar one.
std::vector<const TMd5LaneKernel*> FindKernels() {
  std::vector<const TMd5LaneKernel*> kernels;
#if defined(__x86_64__) || defined(__i386__)
  if (platform::RunsAvx512()) kernels.push_back(&kMd5Avx512Kernel);
  if (platform::RunsAvx2()) kernels.push_back(&kMd5Avx2Kernel);
#endif
  kernels.push_back(&kScalarKernel);
  return kernels;
}

}  // namespace

std::span<const TMd5LaneKernel* const> SupportedMd5Kernels() noexcept {
  // The processor is probed once, on the first call; later calls share the list.
  static const std::vector<const TMd5LaneKernel*> kernels = FindKernels();
  return kernels;
}

const TMd5LaneKernel& ChosenMd5Kernel() noexcept { return *SupportedMd5Kernels().front(); }

}  // namespace orv
