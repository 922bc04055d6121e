/*
 * Builds the options dialog by hand on a skin, with headings, combo boxes and check boxes for the
 * updater and game settings, and Apply and Cancel buttons. Each widget is placed at a fixed pixel
 * position and coloured through its palette. On creation, FormCreate loads the stored choices into
 * the boxes through Show. Apply reads them back with Choices and passes them to
 * ApplyOptionsChoices before hiding the dialog. Loading and button handlers run inside
 * RunShowingErrors, and showEvent and hideEvent tie the dialog to the main window.
 */
#include "ui/Frm2.h"

#include <QtGui/QWindow>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QToolButton>

#include "ui/ErrorBox.h"
#include "ui/behaviour/GameOptions.h"

namespace orv {

namespace {

const QColor kText(202, 202, 202);
const QColor kButtonText(232, 232, 232);
const QColor kComboBackground(47, 60, 83);
const QColor kCheckBackground(34, 53, 83);

// These overloads give Texts one way to read table entries, whether they are structs with a text
// field or plain strings.
const char* TextOf(const TResolution& item) { return item.text; }
const char* TextOf(const TChoice& item) { return item.text; }
const char* TextOf(const char* item) { return item; }

// Collects each entry's text in table order, so a combo box index is also an index into the same
// table.
template <class Items>
QStringList Texts(const Items& items) {
  QStringList texts;
  for (const auto& item : items) texts << TextOf(item);
  return texts;
}

// Sets only the three text roles; the background roles are left to SetBackground.
void SetTextColour(QWidget& widget, const QColor& colour) {
  QPalette colours = widget.palette();
  for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    colours.setColor(role, colour);
  widget.setPalette(colours);
}

void SetBackground(QWidget& widget, const QColor& colour) {
  QPalette colours = widget.palette();
  for (const QPalette::ColorRole role : {QPalette::Window, QPalette::Base, QPalette::Button})
    colours.setColor(role, colour);
  widget.setPalette(colours);
  // Without auto fill, the Window colour set above would not be painted behind the widget.
  widget.setAutoFillBackground(true);
}

// The margin of the skin around the dialog's panel.
constexpr int kPanelMargin = 8;

// The layout is measured in MS Sans Serif. Where another font stands in and
// needs more room, the text grows from its anchor instead of being cut off,
// and stays on the panel.
void Widen(QWidget& widget, Qt::Alignment anchor) {
  // extra is how much wider the widget's preferred size is than its placed width. For example, a
  // label placed 107 wide that wants 119 has extra 12.
  const int extra = widget.sizeHint().width() - widget.width();
  if (extra <= 0) return;
  QRect place = widget.geometry();
  // A right anchor grows leftwards and a centred one splits the growth with the odd pixel on the
  // right (extra 5 gives 2 left and 3 right); any other anchor grows rightwards.
  if (anchor & Qt::AlignRight)
    place.setLeft(place.left() - extra);
  else if (anchor & Qt::AlignHCenter)
    place.adjust(-extra / 2, 0, extra - extra / 2, 0);
  else
    place.setRight(place.right() + extra);
  // The panel is the parent's width less the skin margin on both sides. The left check runs last,
  // so when the text is wider than the panel its left edge stays on the panel.
  const QRect panel = widget.parentWidget()->rect().adjusted(kPanelMargin, 0, -kPanelMargin, 0);
  if (place.right() > panel.right()) place.moveRight(panel.right());
  if (place.left() < panel.left()) place.moveLeft(panel.left());
  widget.setGeometry(place);
}

}  // namespace

TForm1::TForm1(QWidget& mainWindow, const TLauncherSettings& settings)
    : TSkinForm(":/skins/dialog.png"),
      mainWindow_(mainWindow),
      productTitle_(settings.ProductTitle),
      buildBackupSwitch_(settings.BackupSwitch) {
  setObjectName("Form1");
  setWindowTitle("Form1");
  // Every box must exist before SetTabOrder and FormCreate, which touch all of them.
  CreateHeadings();
  CreateGameSettings();
  CreateButtons();
  SetTabOrder();
  // Loading errors are shown over the main window, since the dialog is still hidden at this point.
  RunShowingErrors(&mainWindow_, [this] { FormCreate(); });
}

void TForm1::CreateHeadings() {
  CreateLabel("Updater settings ", QRect(67, 42, 98, 13), Qt::AlignHCenter, true);
  CheckBox3 = CreateCheckBox("CheckBox3", "Create Backup before update", QRect(31, 58, 169, 17));
  CreateLabel("Download speed limit :", QRect(16, 83, 107, 13), Qt::AlignRight);
  ComboBox5 = CreateComboBox("ComboBox5", QRect(128, 80, 72, 21));
  // The current index of this box is the speed limit choice that Show sets and Choices reads.
  ComboBox5->addItems(Texts(kSpeedLimits));
  ComboBox5->setFrame(false);
  CreateLabel("Game settings ", QRect(73, 114, 85, 13), Qt::AlignHCenter, true);
}

void TForm1::CreateGameSettings() {
  CreateLabel("Resolution :", QRect(35, 137, 56, 13), Qt::AlignRight);
  ComboBox1 = CreateComboBox("ComboBox1", QRect(100, 134, 93, 21));
  ComboBox1->addItems(Texts(kResolutions));
  ComboBox1->setFrame(false);
  CreateLabel("Color quality :", QRect(28, 161, 63, 13), Qt::AlignRight);
  ComboBox2 = CreateComboBox("ComboBox2", QRect(100, 158, 93, 21));
  ComboBox2->addItems(Texts(kColorQualities));
  ComboBox2->setFrame(false);
  CreateLabel("Refresh rate :", QRect(27, 185, 64, 13), Qt::AlignRight);
  ComboBox3 = CreateComboBox("ComboBox3", QRect(100, 182, 93, 21));
  ComboBox3->addItems(Texts(kRefreshRates));
  CheckBox1 = CreateCheckBox("CheckBox1", "Low Detail", QRect(100, 208, 97, 17));
  CheckBox2 = CreateCheckBox("CheckBox2", "FullScreen", QRect(100, 226, 97, 17));
  CreateLabel("Loot :", QRect(32, 250, 27, 13), Qt::AlignRight);
  ComboBox4 = CreateComboBox("ComboBox4", QRect(66, 247, 127, 21));
  ComboBox4->addItems(Texts(kLootRules));
  // Filled boxes start without a selection, as the file may select none.
  for (QComboBox* box : {ComboBox1, ComboBox2, ComboBox3, ComboBox4}) box->setCurrentIndex(-1);
}

void TForm1::CreateButtons() {
  // The Cancel handler is wired the same way as Apply, through CreateSpeedButton.
  CreateSpeedButton("SpeedButton1", "Apply", QRect(48, 282, 59, 25), &TForm1::SpeedButton1Click);
  CreateSpeedButton("SpeedButton2", "Cancel", QRect(114, 282, 59, 25), &TForm1::SpeedButton2Click);
}

void TForm1::CreateLabel(const QString& text, const QRect& place, Qt::Alignment anchor, bool bold) {
  auto* label = new QLabel(text, this);
  label->setGeometry(place);
  // The anchor also aligns the text, so Widen grows the label from the same side the text hugs.
  label->setAlignment(anchor | Qt::AlignVCenter);
  // Starts from the dialog's font, so only the weight differs between headings and plain labels.
  QFont labelFont = font();
  labelFont.setBold(bold);
  label->setFont(labelFont);
  SetTextColour(*label, kText);
  Widen(*label, anchor);
}

QComboBox* TForm1::CreateComboBox(const char* name, const QRect& place) {
  auto* box = new QComboBox(this);
  box->setObjectName(name);
  box->setGeometry(place);
  SetTextColour(*box, kText);
  SetBackground(*box, kComboBackground);
  return box;
}

QCheckBox* TForm1::CreateCheckBox(const char* name, const QString& text, const QRect& place) {
  auto* box = new QCheckBox(text, this);
  box->setObjectName(name);
  box->setGeometry(place);
  SetTextColour(*box, kText);
  SetBackground(*box, kCheckBackground);
  // Check boxes always grow rightwards, away from the box itself on their left.
  Widen(*box, Qt::AlignLeft);
  return box;
}

void TForm1::CreateSpeedButton(const char* name, const QString& text, const QRect& place,
                               void (TForm1::*handler)()) {
  auto* button = new QToolButton(this);
  button->setObjectName(name);
  button->setText(text);
  button->setGeometry(place);
  button->setAutoRaise(true);
  // Without focus, these buttons stay out of the tab chain that SetTabOrder builds.
  button->setFocusPolicy(Qt::NoFocus);
  SetTextColour(*button, kButtonText);
  // The click runs the member handler inside RunShowingErrors with the dialog as parent, so a
  // throwing handler shows an error over the dialog.
  connect(button, &QToolButton::clicked, this,
          [this, handler] { RunShowingErrors(this, [this, handler] { (this->*handler)(); }); });
}

void TForm1::SetTabOrder() {
  // Tab goes through the game settings from top to bottom, then through the updater settings,
  // which sit above them on the dialog.
  QWidget* const order[] = {ComboBox1, ComboBox2, ComboBox3, CheckBox1, CheckBox2, ComboBox4, CheckBox3, ComboBox5};
  // Links each widget to the next; starting at 1 makes each pair (i-1, i), so eight widgets give
  // seven links.
  for (std::size_t i = 1; i < std::size(order); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
}

// The backup box shows the switch the passes receive, whatever becomes of
// the options file; a bad boolean text stops the reading at its key, with
// the boxes before it filled.
void TForm1::FormCreate() {
  OptionsChoices choices;
  try {
    LoadOptionsChoices(choices, productTitle_, buildBackupSwitch_);
  } catch (...) {
    Show(choices);
    throw;
  }
  Show(choices);
}

void TForm1::Show(const OptionsChoices& choices) {
  // An index of -1 leaves a box without a selection.
  ComboBox1->setCurrentIndex(choices.resolution);
  ComboBox2->setCurrentIndex(choices.colorQuality);
  ComboBox3->setCurrentIndex(choices.refreshRate);
  CheckBox1->setChecked(choices.lowDetail);
  CheckBox2->setChecked(choices.fullScreen);
  ComboBox4->setCurrentIndex(choices.loot);
  CheckBox3->setChecked(choices.backup);
  ComboBox5->setCurrentIndex(choices.speedLimit);
}

OptionsChoices TForm1::Choices() const {
  // The values follow the same field order that Show reads from OptionsChoices.
  return {ComboBox1->currentIndex(), ComboBox2->currentIndex(), ComboBox3->currentIndex(), CheckBox1->isChecked(),
          CheckBox2->isChecked(),    ComboBox4->currentIndex(), CheckBox3->isChecked(),    ComboBox5->currentIndex()};
}

void TForm1::SpeedButton1Click() {
  // Saving comes before hide, so a failing save keeps the dialog open with the player's choices
  // still in it.
  ApplyOptionsChoices(Choices(), productTitle_, buildBackupSwitch_);
  hide();
}

// Centred over the main window the first time; later where the player left
// it. Kept above the main window, which the player cannot use meanwhile.
void TForm1::showEvent(QShowEvent* event) {
  // placed_ limits the centring to the first show.
  if (!placed_) {
    const QRect main = mainWindow_.geometry();
    // For example, an 800x600 main window at (100,50) and a 232x320 dialog give a position of
    // (384,190).
    move(main.left() + (main.width() - width()) / 2, main.top() + (main.height() - height()) / 2);
    placed_ = true;
  }
  // windowHandle can be null while no native window exists, hence the check. The transient parent
  // ties the dialog to the main window.
  if (windowHandle()) windowHandle()->setTransientParent(mainWindow_.windowHandle());
  TSkinForm::showEvent(event);
}

void TForm1::hideEvent(QHideEvent* event) {
  // Pairs with the setEnabled(false) in the main window's options button handler.
  mainWindow_.setEnabled(true);
  TSkinForm::hideEvent(event);
}

}  // namespace orv
