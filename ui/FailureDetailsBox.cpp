/*
 * Shows why an update failed in a hidden, skinned panel: the causes and the log path sit in two
 * read-only text areas, and a Copy button puts a prepared text on the clipboard. ShowDetails fills
 * both areas and stores the copy text, then centres, shows and focuses the panel. The cross button
 * or Escape hides it again. Colour gives the labels, the button and the text areas the same light
 * text on a dark blue base.
 */
#include "ui/FailureDetailsBox.h"

#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QToolButton>

#include "ui/ImgBtn.h"

namespace orv {

namespace {

const QColor kText(202, 202, 202);
const QColor kTextBackground(34, 53, 83);

// Sets the three text roles to kText and Base, which is the text areas' background, to
// kTextBackground; the rest of the widget's palette is kept.
void Colour(QWidget& widget) {
  QPalette colours = widget.palette();
  for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    colours.setColor(role, kText);
  colours.setColor(QPalette::Base, kTextBackground);
  widget.setPalette(colours);
}

}  // namespace

TFailureDetailsBox::TFailureDetailsBox(QWidget* parent) : TSkinForm(":/skins/dialog.png", parent) {
  setObjectName("FailureDetails");
  // Strong focus lets the panel take keys, so Escape reaches keyPressEvent once ShowDetails has
  // called setFocus.
  setFocusPolicy(Qt::StrongFocus);
  auto* heading = new QLabel("Why the update failed", this);
  heading->setGeometry(16, 40, 188, 14);
  heading->setAlignment(Qt::AlignHCenter);
  Colour(*heading);
  causes_ = CreateText("Causes", QRect(16, 58, 188, 136));
  auto* logHeading = new QLabel("The log file:", this);
  logHeading->setGeometry(16, 200, 188, 14);
  Colour(*logHeading);
  logPath_ = CreateText("LogPath", QRect(16, 216, 188, 34));

  auto* copy = new QToolButton(this);
  copy->setObjectName("Copy");
  copy->setText("Copy");
  copy->setGeometry(80, 256, 59, 25);
  copy->setAutoRaise(true);
  // The button takes no focus, so a click leaves focus on the panel and Escape still hides it.
  copy->setFocusPolicy(Qt::NoFocus);
  Colour(*copy);
  connect(copy, &QToolButton::clicked, this, [this] { Copy(); });

  auto* cross = new TImgBtn(this);
  cross->setObjectName("Close");
  cross->setGeometry(190, 12, 20, 20);
  cross->SetPic(QPixmap(":/buttons/close_normal.png"));
  cross->SetPicUp(QPixmap(":/buttons/close_hover.png"));
  cross->SetPicDown(QPixmap(":/buttons/close_pressed.png"));
  cross->OnClick = [this] { hide(); };
  // Created hidden; only ShowDetails shows it.
  hide();
}

QPlainTextEdit* TFailureDetailsBox::CreateText(const char* name, const QRect& place) {
  auto* text = new QPlainTextEdit(this);
  text->setObjectName(name);
  text->setGeometry(place);
  text->setReadOnly(true);
  text->setFrameShape(QFrame::NoFrame);
  text->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  Colour(*text);
  return text;
}

void TFailureDetailsBox::ShowDetails(const FailureDetails& details, const FailureContext& context) {
  causes_->setPlainText(QString::fromStdString(details.Causes()));
  logPath_->setPlainText(QString::fromStdString(context.logPath));
  // The copy text is fixed when the panel is shown, and Copy uses this stored text.
  copyText_ = details.CopyText(context);
  // Moves the panel so that its centre meets the centre of the parent's geometry. For example, a
  // 220x290 panel has a rect centre of (109,144), so a parent centred at (400,300) puts the
  // panel's top-left at (291,156).
  if (const QWidget* window = parentWidget()) move(window->geometry().center() - rect().center());
  show();
  raise();
  // Activation and focus together send the next key presses, Escape among them, to this panel.
  activateWindow();
  setFocus();
}

void TFailureDetailsBox::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    hide();
    return;
  }
  // Any key other than Escape goes on to the skin form's handling.
  TSkinForm::keyPressEvent(event);
}

void TFailureDetailsBox::Copy() { QGuiApplication::clipboard()->setText(QString::fromStdString(copyText_)); }

}  // namespace orv
