#pragma once
// The font the layouts are measured in: MS Sans Serif, 11 pixels high
// (8 points at 96 dots per inch) whatever the screen's resolution. Made
// once and kept for the life of the program.
#include <windows.h>

namespace orv::win {

enum class FontStyle { Plain, Bold, Underlined };

HFONT LayoutFont(FontStyle style = FontStyle::Plain);
// The layout's face, bold, pixels high: the picture buttons' captions.
HFONT CaptionFont(int pixels);

}  // namespace orv::win
