#pragma once
// A flat button of text on the skin (Apply, Cancel, Copy): no frame, no
// keyboard focus; a left press and release on it, or BM_CLICK, click it.
#include <functional>
#include <string>

#include "ui/win/Label.h"

namespace orv::win {

class TTextButton : public TLabel {
 public:
  TTextButton(HWND parent, const RECT& place, const TPicture& skin, const std::string& text,
              std::function<void()> onClick);

 protected:
  void Paint(HDC dc, const RECT& area) override;
  LRESULT Message(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  bool hovered_ = false;
};

}  // namespace orv::win
