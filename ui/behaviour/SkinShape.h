#pragma once
// The outline of a skinned window: every pixel of the skin's key colour, the
// colour of its top-left pixel, is cut out of the window.
#include <cstdint>
#include <span>
#include <vector>

namespace orv {

// A run of kept pixels in one row: x from left to right - 1, at row y.
struct SkinRun {
  int left;
  int right;  // excluded
  int y;
};

// The kept part of a skin of width x height pixels (row by row, top row
// first; 0xRRGGBB with any top byte, which is ignored), as runs sorted by
// row and then from the left. Nothing outside the picture's own rectangle.
std::vector<SkinRun> SkinRuns(std::span<const std::uint32_t> pixels, int width, int height);

}  // namespace orv
