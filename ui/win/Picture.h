#pragma once
// A picture of the launcher's artwork, compiled into the program as a PNG
// resource and decoded by the Windows Imaging Component into a 32-bit
// bitmap with premultiplied alpha, ready to blend onto the window.
#include <windows.h>

#include <cstdint>
#include <span>

namespace orv::win {

class TPicture {
 public:
  TPicture() = default;
  // The picture of this name (its file's name without ".png", in upper
  // case), from the resource PNG_<name>; raises when it is missing or no
  // picture.
  explicit TPicture(const wchar_t* resourceName);
  ~TPicture();
  TPicture(TPicture&& other) noexcept;
  TPicture& operator=(TPicture&& other) noexcept;
  TPicture(const TPicture&) = delete;
  TPicture& operator=(const TPicture&) = delete;

  int Width() const { return width_; }
  int Height() const { return height_; }
  // Row by row, top row first: 0xAARRGGBB, premultiplied.
  std::span<const std::uint32_t> Pixels() const { return {pixels_, static_cast<std::size_t>(width_) * height_}; }
  HBITMAP Bitmap() const { return bitmap_; }
  bool Empty() const { return bitmap_ == nullptr; }

  // Blends the whole picture onto dc with its top left corner at (x, y).
  void Draw(HDC dc, int x, int y) const;
  // Copies the part of the picture that starts at (left, top) to dc's (0, 0).
  void DrawPart(HDC dc, int left, int top, int width, int height) const;

 private:
  HBITMAP bitmap_ = nullptr;
  std::uint32_t* pixels_ = nullptr;  // owned by bitmap_
  int width_ = 0;
  int height_ = 0;
};

}  // namespace orv::win
