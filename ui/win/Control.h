#pragma once
// A child control of a skinned window that draws itself over the part of
// the skin it covers: labels, gauges, picture strips and buttons look as if
// painted on the skin, whatever their text or pictures hold.
#include <windows.h>

namespace orv::win {

class TPicture;

class TControl {
 public:
  // place: in the parent's client area, which the skin covers from (0, 0).
  TControl(HWND parent, const RECT& place, const TPicture& skin);
  virtual ~TControl();
  TControl(const TControl&) = delete;
  TControl& operator=(const TControl&) = delete;

  HWND Handle() const { return handle_; }
  void SetVisible(bool visible) { ShowWindow(handle_, visible ? SW_SHOWNA : SW_HIDE); }
  bool Visible() const { return IsWindowVisible(handle_) != FALSE; }
  void Repaint() { InvalidateRect(handle_, nullptr, FALSE); }
  void MoveTo(int left, int top);

  // The control behind a window of this class; nullptr for any other window.
  static TControl* Of(HWND window);

 protected:
  // Draws onto dc, where the skin under the control has been drawn already.
  virtual void Paint(HDC dc, const RECT& area) = 0;
  virtual LRESULT Message(UINT message, WPARAM wParam, LPARAM lParam);

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void PaintOverSkin();

  HWND handle_ = nullptr;
  const TPicture& skin_;
};

}  // namespace orv::win
