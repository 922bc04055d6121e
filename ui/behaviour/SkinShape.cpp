/*
 * Scans each row of the skin and records every stretch of pixels whose low 24 bits differ from
 * those of the top-left pixel.
 */
#include "ui/behaviour/SkinShape.h"

namespace orv {

std::vector<SkinRun> SkinRuns(std::span<const std::uint32_t> pixels, int width, int height) {
  std::vector<SkinRun> runs;
  // Too few pixels for width times height gives no runs rather than reading past the span.
  if (width <= 0 || height <= 0 || pixels.size() < static_cast<std::size_t>(width) * height) return runs;
  constexpr std::uint32_t kColour = 0xFFFFFF;
  const std::uint32_t key = pixels[0] & kColour;
  for (int y = 0; y < height; ++y) {
    const std::uint32_t* row = pixels.data() + static_cast<std::size_t>(y) * width;
    for (int x = 0; x < width;) {
      if ((row[x] & kColour) == key) {
        ++x;
        continue;
      }
      const int start = x;
      while (x < width && (row[x] & kColour) != key) ++x;
      runs.push_back({start, x, y});
    }
  }
  return runs;
}

}  // namespace orv
