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

// Caption colours over the normal, hover and pressed pictures.
struct TButtonCaptionColours {
  TColour normal;
  TColour hover;
  TColour pressed;
};
// The words drawn over a picture button whose pictures carry none: bold, in
// the layout's face at `pixels` high, in the middle of `place` (in the
// button's own pixels), shortened with an ellipsis when a language's words
// are wider. The colour follows the picture shown, and the words sink by
// kPressedCaptionDrop with the pressed picture.
struct TButtonCaption {
  TText text;
  TPlace place;
  int pixels;
  TButtonCaptionColours colours;
};
inline constexpr int kPressedCaptionDrop = 1;

// A button of three pictures, the artwork's buttons/<pictures>_normal.png,
// _hover.png and _pressed.png; a caption drawn over them unless it is empty.
struct TPictureButton {
  const char* name;
  const char* pictures;
  TPlace place;
  TButtonCaption caption{{""}, {}, 0, {}};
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
