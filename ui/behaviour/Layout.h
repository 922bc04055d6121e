#pragma once
// The words of the windows' layout tables: where a control lies on its
// window's skin, its colours and its text, in the skin's pixels.
#include "i18n/Texts.h"

namespace orv {

struct TPlace {
  int left;
  int top;
  int width;
  int height;
};

struct TColour {
  int red;
  int green;
  int blue;
};

// Centre: across, at the top; Middle: across and down.
enum class TAlign { Left, Centre, Right, Middle };
enum class TTextStyle { Plain, Bold, Underlined };

// A line of text drawn on the skin. Every text a label shows is plain: no
// markup of a list, a server or a file name is ever read as formatting.
struct TCaption {
  const char* name;
  TText text;
  TPlace place;
  TColour colour;
  TAlign align;
  TTextStyle style;
};

// A button of three pictures, the artwork's buttons/<pictures>_normal.png,
// _hover.png and _pressed.png.
struct TPictureButton {
  const char* name;
  const char* pictures;
  TPlace place;
};

// A flat bar without border or text.
struct TGaugeLook {
  const char* name;
  TPlace place;
  TColour bar;
  TColour background;
};

// A picture of the artwork's skins/<picture>.png, shown as it is.
struct TPictureStrip {
  const char* name;
  const char* picture;
  TPlace place;
};

// A button of text only, flat, raised while the pointer is over it.
struct TTextButtonLook {
  const char* name;
  TText text;
  TPlace place;
};

}  // namespace orv
