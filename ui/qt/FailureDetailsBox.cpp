/*
 * The box is built hidden from dialoglayout's positions and texts. ShowDetails fills the causes
 * and log path, keeps the copy text, and then centres, shows and focuses the box. Copy puts the
 * kept text on the clipboard. The cross and Escape hide the box rather than destroying it, so the
 * same box is reused for each failure.
 */
#include "ui/qt/FailureDetailsBox.h"

#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QToolButton>

#include "ui/behaviour/DialogLayout.h"
#include "ui/qt/ImgBtn.h"
#include "ui/qt/LayoutWidgets.h"

namespace orv {

namespace {

using namespace dialoglayout;

void Colour(QWidget& widget) {
  QPalette colours = widget.palette();
  for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    colours.setColor(role, orv::Colour(kTextColour));
  // Base is the background that the read-only text areas paint under their text.
  colours.setColor(QPalette::Base, orv::Colour(kCheckBackground));
  widget.setPalette(colours);
}

QLabel* MakeHeading(QWidget* parent, const TCaption& caption) {
  QLabel* heading = MakeCaption(parent, caption);
  Colour(*heading);
  ElideToFit(*heading);
  return heading;
}

}  // namespace

TFailureDetailsBox::TFailureDetailsBox(QWidget* parent) : TSkinForm(":/skins/dialog.png", parent) {
  setObjectName("FailureDetails");
  // Strong focus together with setFocus in ShowDetails lets keyPressEvent receive Escape.
  setFocusPolicy(Qt::StrongFocus);
  MakeTitle(this, kDetailsTitle);
  MakeHeading(this, kDetailsHeading)->setAlignment(Qt::AlignHCenter);
  causes_ = CreateText("Causes", Rect(kCausesText));
  MakeHeading(this, kLogHeading)->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  logPath_ = CreateText("LogPath", Rect(kLogPathText));

  auto* copy = new QToolButton(this);
  copy->setObjectName(kCopyButton.name);
  copy->setText(Shown(kCopyButton.text));
  copy->setGeometry(Rect(kCopyButton.place));
  ElideToFit(*copy);
  copy->setAutoRaise(true);
  // The Copy button takes no focus, so Escape keeps reaching the box after a click on it.
  copy->setFocusPolicy(Qt::NoFocus);
  Colour(*copy);
  connect(copy, &QToolButton::clicked, this, [this] { Copy(); });

  TImgBtn* cross = MakePictureButton(this, kDetailsCross);
  cross->OnClick = [this] { hide(); };
  // The box starts hidden and appears only through ShowDetails.
  hide();
}

QPlainTextEdit* TFailureDetailsBox::CreateText(const char* name, const QRect& place) {
  auto* text = new QPlainTextEdit(this);
  text->setObjectName(name);
  text->setGeometry(place);
  text->setReadOnly(true);
  text->setFrameShape(QFrame::NoFrame);
  // Long paths without spaces still wrap, because breaking anywhere is allowed when no word
  // boundary fits.
  text->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  Colour(*text);
  return text;
}

void TFailureDetailsBox::ShowDetails(const FailureDetails& details, const FailureContext& context) {
  causes_->setPlainText(QString::fromStdString(details.Causes()));
  logPath_->setPlainText(QString::fromStdString(context.logPath));
  // The copy text is computed when the box is shown, so Copy gives the details that are currently
  // displayed.
  copyText_ = details.CopyText(context);
  // The box's centre is placed on the centre of the parent's geometry; without a parent the box
  // stays where it was.
  if (const QWidget* window = parentWidget()) move(window->geometry().center() - rect().center());
  show();
  raise();
  activateWindow();
  setFocus();
}

void TFailureDetailsBox::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    hide();
    return;
  }
  // Keys other than Escape go to the skinned form's own handling.
  TSkinForm::keyPressEvent(event);
}

void TFailureDetailsBox::Copy() { QGuiApplication::clipboard()->setText(QString::fromStdString(copyText_)); }

}  // namespace orv
