#pragma once
// MD5 over several independent messages at once, one per lane of a vector
// register: one message cannot be split, but a check of a list has
// thousands. The widest path this processor runs is chosen once.
#include <cstddef>
#include <cstdint>
#include <span>

namespace orv {

struct TMd5LaneKernel {
  const char* name;   // "avx512", "avx2" or "scalar"
  std::size_t lanes;  // messages advanced together
  // Runs count 64-byte blocks of every lane: lane j's blocks lie one after
  // the other from blocks[j]. Word w of lane j's state is state[w * lanes + j].
  // scratch holds 16 * lanes words, for the message words across lanes.
  // Any alignment will do for all three.
  void (*run)(std::uint32_t* state, const std::uint8_t* const* blocks, std::size_t count,
              std::uint32_t* scratch) noexcept;
};

inline constexpr std::size_t kMaxMd5Lanes = 16;

// The paths this processor and system run, widest first; the last is the
// scalar one, which runs everywhere.
std::span<const TMd5LaneKernel* const> SupportedMd5Kernels() noexcept;
// The widest of them.
const TMd5LaneKernel& ChosenMd5Kernel() noexcept;

// The vector paths, for the list above; each exists only on x86 builds.
extern const TMd5LaneKernel kMd5Avx2Kernel;
extern const TMd5LaneKernel kMd5Avx512Kernel;

}  // namespace orv
