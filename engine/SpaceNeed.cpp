/*
 * Sizes the free space a download queue needs and bounds how far a packed file may unpack,
 * saturating products at the largest int64 instead of letting them overflow.
 */
#include "engine/SpaceNeed.h"

#include <algorithm>
#include <functional>
#include <limits>

namespace orv {

std::int64_t SpaceNeeded(const std::vector<TQueuedFileSize>& files, std::size_t inFlight, bool backups) {
  std::int64_t growth = 0;
  std::int64_t copies = 0;
  std::vector<std::int64_t> transient;
  for (const TQueuedFileSize& file : files) {
    const std::int64_t unpacked = file.unpacked.value_or(file.packed * kUnpackedPerPacked);
    growth += std::max<std::int64_t>(0, unpacked - file.local);
    copies += file.local;
    // The part file, up to the old size, stands beside the old version until it replaces it. For
    // example, 10 packed bytes with no known unpacked size (so 40) and 30 local give growth 10,
    // copies 30 and transient 10 + 30 = 40.
    transient.push_back(file.packed + std::min(unpacked, file.local));
  }
  // With inFlight 0 no transient space counts; an inFlight beyond the file count is clamped so the
  // sort stays in range.
  const std::size_t largest = std::min(inFlight, transient.size());
  std::partial_sort(transient.begin(), transient.begin() + static_cast<std::ptrdiff_t>(largest), transient.end(),
                    std::greater<>());
  std::int64_t peak = 0;
  for (std::size_t i = 0; i < largest; ++i) peak += transient[i];
  return growth + peak + (backups ? copies : 0);
}

bool PlausibleUnpackedSize(std::int64_t packed, std::int64_t unpacked, std::int64_t maxUnpacked) {
  const std::int64_t bzip2Bound =
      packed > std::numeric_limits<std::int64_t>::max() / kMaxUnpackedPerPacked ? std::numeric_limits<std::int64_t>::max()
                                                                                  : packed * kMaxUnpackedPerPacked;
  return unpacked <= std::min(bzip2Bound, maxUnpacked);
}

std::int64_t GameDataUnpackBound(std::int64_t packed) {
  const std::int64_t ratioBound = packed > std::numeric_limits<std::int64_t>::max() / kGameDataPerPacked
                                      ? std::numeric_limits<std::int64_t>::max()
                                      : packed * kGameDataPerPacked;
  return std::max(ratioBound, kUnpackFloor);
}

}  // namespace orv
