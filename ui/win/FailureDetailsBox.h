#pragma once
// The box behind "Details" beside "Update Failed": why the last pass failed,
// where the log is, and Copy, which puts what a request for help needs on
// the clipboard. Escape or its cross closes it.
#include <string>

#include "ui/behaviour/DialogLayout.h"
#include "ui/behaviour/FailureDetails.h"
#include "ui/win/ImgBtn.h"
#include "ui/win/Label.h"
#include "ui/win/SkinWindow.h"
#include "ui/win/TextButton.h"

namespace orv::win {

class TFailureDetailsBox : public TSkinWindow {
 public:
  explicit TFailureDetailsBox(HWND mainWindow);
  ~TFailureDetailsBox() override;

  // Shows the details over the middle of the main window.
  void ShowDetails(const FailureDetails& details, const FailureContext& context);
  void Hide() { ShowWindow(Handle(), SW_HIDE); }
  // Escape, from the thread's message loop; true when it closed the box.
  bool PreTranslate(const MSG& message);

  // For the tests.
  std::string Causes() const;
  std::string LogPath() const;
  TTextButton& CopyButton() { return copy_; }
  TImgBtn& CloseButton() { return cross_; }

 protected:
  LRESULT Message(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void Copy() const;

  HWND mainWindow_;
  HBRUSH textBackground_;
  TButtonPictures crossPictures_{dialoglayout::kDetailsCross};
  TLabel title_;
  TLabel heading_;
  TLabel logHeading_;
  HWND causes_;
  HWND logPath_;
  TTextButton copy_;
  TImgBtn cross_;
  std::string copyText_;
};

}  // namespace orv::win
