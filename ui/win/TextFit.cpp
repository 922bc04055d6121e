#include "ui/win/TextFit.h"

#include <vector>

namespace orv::win {

namespace {

constexpr wchar_t kEllipsis = L'\u2026';

// A low surrogate ends the character its high surrogate began.
bool WithinCharacter(const std::wstring& text, std::size_t end) {
  return end > 0 && end < text.size() && text[end] >= 0xDC00 && text[end] <= 0xDFFF;
}

}  // namespace

int TextWidth(HDC dc, const std::wstring& text) {
  SIZE size{};
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
  return size.cx;
}

std::wstring FitText(HDC dc, const std::wstring& text, int width) {
  if (TextWidth(dc, text) <= width) return text;
  const int room = width - TextWidth(dc, std::wstring(1, kEllipsis));
  if (room <= 0) return std::wstring();
  int fits = 0;
  std::vector<int> ends(text.size());
  SIZE size{};
  GetTextExtentExPointW(dc, text.c_str(), static_cast<int>(text.size()), room, &fits, ends.data(), &size);
  auto keep = static_cast<std::size_t>(fits);
  while (WithinCharacter(text, keep)) --keep;
  // A start that ends in blanks would show a gap before the ellipsis.
  while (keep > 0 && text[keep - 1] == L' ') --keep;
  return text.substr(0, keep) + kEllipsis;
}

}  // namespace orv::win
