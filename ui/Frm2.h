#pragma once
// The options dialog: a small skinned window, created hidden after the main
// window, shown over it while the main window takes no input.
#include "ui/SkinForm.h"

namespace orv {

class TForm1 : public TSkinForm {
 public:
  // mainWindow is disabled while the dialog is shown and enabled again
  // whenever the dialog hides.
  explicit TForm1(QWidget& mainWindow);

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  QWidget& mainWindow_;
  bool placed_ = false;
};

}  // namespace orv
