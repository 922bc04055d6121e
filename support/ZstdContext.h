#pragma once
// What every user of libzstd here shares: owners of its contexts, its error
// codes raised as exceptions of the caller's kind, and the window log that a
// memory bound allows.
#include <zstd.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <memory>
#include <string>

namespace orv::zstd {

struct TCompressorRelease {
  void operator()(ZSTD_CCtx* context) const { ZSTD_freeCCtx(context); }
};
struct TDecompressorRelease {
  void operator()(ZSTD_DCtx* context) const { ZSTD_freeDCtx(context); }
};
using TCompressor = std::unique_ptr<ZSTD_CCtx, TCompressorRelease>;
using TDecompressor = std::unique_ptr<ZSTD_DCtx, TDecompressorRelease>;

// Raises TError for a zstd result that is an error code.
template <class TError>
std::size_t Checked(std::size_t result, const std::string& what) {
  if (ZSTD_isError(result)) throw TError(what + ": " + ZSTD_getErrorName(result));
  return result;
}

// The largest window log whose window stays within maxWindow bytes.
inline int WindowLogWithin(std::uint64_t maxWindow) {
  const int fitting = static_cast<int>(std::bit_width(std::max<std::uint64_t>(maxWindow, 1))) - 1;
  const ZSTD_bounds bounds = ZSTD_dParam_getBounds(ZSTD_d_windowLogMax);
  return std::clamp(fitting, bounds.lowerBound, bounds.upperBound);
}

}  // namespace orv::zstd
