#include "ui/Frm2.h"

namespace orv {

TForm1::TForm1(QWidget& mainWindow) : TSkinForm(":/skins/dialog.png"), mainWindow_(mainWindow) {
  setObjectName("Form1");
}

// Centred over the main window the first time; later where the player left it.
void TForm1::showEvent(QShowEvent* event) {
  if (!placed_) {
    const QRect main = mainWindow_.geometry();
    move(main.left() + (main.width() - width()) / 2, main.top() + (main.height() - height()) / 2);
    placed_ = true;
  }
  TSkinForm::showEvent(event);
}

void TForm1::hideEvent(QHideEvent* event) {
  mainWindow_.setEnabled(true);
  TSkinForm::hideEvent(event);
}

}  // namespace orv
