#pragma once
// Binary deltas between two versions of a file in zstd's patch-from form:
// the new version compressed with the old one as a referenced prefix, with
// long-distance matching and a window that spans the whole file, so a few
// changed places cost little more than the changed bytes. One zstd frame,
// with its content size and checksum.
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "support/Exception.h"
#include "support/Stream.h"

namespace orv {

// A delta that cannot be made, read or applied: damaged, for another old
// version, or asking for more memory than allowed.
class EDeltaError : public Exception {
 public:
  using Exception::Exception;
};

// The delta that turns oldVersion into newVersion. level: zstd's
// compression level (1 to 19; higher is smaller and much slower).
std::string MakeDelta(std::span<const std::uint8_t> oldVersion, std::span<const std::uint8_t> newVersion, int level);

struct TDeltaLimits {
  // The largest window the decoder may keep, in bytes: about the memory
  // the delta needs beside the old version.
  std::uint64_t maxWindow = 0;
  // The largest new version that may come out.
  std::int64_t maxOutput = 0;
};

// Applies the delta read from input to oldVersion, writing the new version
// to output; onStep runs after every 64 KiB of delta read. Raises
// EDeltaError when the delta is damaged, ends early, holds more than one
// frame, or needs a window or gives an output beyond the limits (both are
// judged from its header before any output is written).
void ApplyDelta(TStream& input, std::span<const std::uint8_t> oldVersion, TStream& output, const TDeltaLimits& limits,
                const std::function<void()>& onStep);

}  // namespace orv
