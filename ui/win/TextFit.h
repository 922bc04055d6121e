#pragma once
// A line of text shortened to a width, as the layouts want every text:
// whole when it fits, else the longest start of it that fits together with
// an ellipsis, cut between characters, never within one.
#include <windows.h>

#include <string>

namespace orv::win {

// Measured in the font selected into dc.
std::wstring FitText(HDC dc, const std::wstring& text, int width);
// The width of text in the font selected into dc.
int TextWidth(HDC dc, const std::wstring& text);

}  // namespace orv::win
