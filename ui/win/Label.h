#pragma once
// A line of text on the skin, in one colour, with no background of its
// own. Its text is the window's text, so other programs (and the tests)
// read it as they read any control's.
#include <functional>
#include <string>

#include "ui/behaviour/Layout.h"
#include "ui/win/Control.h"
#include "ui/win/Fonts.h"

namespace orv::win {

class TLabel : public TControl {
 public:
  // alignment: DT_LEFT, DT_CENTER or DT_RIGHT.
  TLabel(HWND parent, const RECT& place, const TPicture& skin, const std::string& text, COLORREF colour,
         UINT alignment = DT_LEFT, FontStyle style = FontStyle::Plain);
  // The caption of a layout table.
  TLabel(HWND parent, const TPicture& skin, const TCaption& caption);

  void SetText(const std::string& text);
  std::string Text() const;
  // The text as drawn: shortened with an ellipsis when wider than the label.
  std::string ShownText() const;
  HFONT Font() const { return font_; }
  // Where the text ends, in the parent's coordinates.
  int TextRight() const;
  // The whole text's width in the label's font.
  int TextWidth() const;
  // Makes the label as wide as its text, at most widest pixels.
  void FitToText(int widest);

  // Set: the label is a link; a click (or BM_CLICK) runs it.
  std::function<void()> OnClick;

 protected:
  void Paint(HDC dc, const RECT& area) override;
  LRESULT Message(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  COLORREF colour_;
  UINT alignment_;
  HFONT font_;
};

}  // namespace orv::win
