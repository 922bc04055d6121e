#pragma once
// A borderless top-level window painted from a skin picture and shaped by
// it: every pixel of the key colour, the colour of the picture's top-left
// pixel, is cut out of the window. Having no title bar, it is moved by
// dragging its background with any mouse button.
#include <windows.h>

#include "ui/win/Picture.h"

namespace orv::win {

// The skin's kept pixels as a region, in the skin's coordinates.
HRGN SkinRegion(const TPicture& skin);

class TSkinWindow {
 public:
  // skinName: the picture resource; owner: the window this one stays above
  // (none for the main window). Created hidden.
  TSkinWindow(const wchar_t* skinName, HWND owner, const wchar_t* caption);
  virtual ~TSkinWindow();
  TSkinWindow(const TSkinWindow&) = delete;
  TSkinWindow& operator=(const TSkinWindow&) = delete;

  HWND Handle() const { return handle_; }
  const TPicture& Skin() const { return Image1; }
  int Width() const { return Image1.Width(); }
  int Height() const { return Image1.Height(); }

 protected:
  // Every message the window does not handle itself (commands, colours,
  // timers, the program's own messages).
  virtual LRESULT Message(UINT message, WPARAM wParam, LPARAM lParam);

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void FormMouseDown(int X, int Y);
  void FormMouseMove(int X, int Y);
  void FormMouseUp();
  void PaintSkin();

  TPicture Image1;
  HWND handle_ = nullptr;
  bool dragging_ = false;
  int pressX_ = 0;
  int pressY_ = 0;
};

}  // namespace orv::win
