#pragma once
// A picture on the skin, such as a frame strip of the news area.
#include "ui/win/Control.h"
#include "ui/win/Picture.h"

namespace orv::win {

class TPictureBox : public TControl {
 public:
  TPictureBox(HWND parent, const RECT& place, const TPicture& skin, const TPicture& picture)
      : TControl(parent, place, skin), picture_(picture) {}

 protected:
  void Paint(HDC dc, const RECT&) override { picture_.Draw(dc, 0, 0); }

 private:
  const TPicture& picture_;
};

}  // namespace orv::win
