/*
 * TForm1 is the options dialog: it builds its captions, boxes and buttons from dialoglayout's
 * tables, then fills them through LoadOptionsChoices. Apply collects the boxes into
 * OptionsChoices, writes them with ApplyOptionsChoices, saves the channel when that row is shown,
 * calls OnApplied and hides the dialog. ShowChannels moves the controls recorded at creation to
 * make room for the channel row, or takes that room back. Errors raised during creation and by
 * button handlers are shown in error boxes, and the dialog stays usable.
 */
#include "ui/qt/Frm2.h"

#include <QtGui/QWindow>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QToolButton>

#include <filesystem>

#include "ui/behaviour/RevisionSettings.h"
#include "ui/qt/ErrorBox.h"
#include "ui/behaviour/ChannelChoice.h"
#include "ui/behaviour/DialogLayout.h"
#include "ui/behaviour/GameOptions.h"
#include "ui/qt/LayoutWidgets.h"

namespace orv {

namespace {

using namespace dialoglayout;

QStringList Texts(TChoiceList list) {
  QStringList texts;
  // The items come from ChoiceTexts in list order, so each box's item index matches the index
  // stored in OptionsChoices.
  for (const std::string& text : ChoiceTexts(list)) texts << QString::fromStdString(text);
  return texts;
}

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
  // Without automatic filling, the Window colour set above would not be painted behind the widget.
  widget.setAutoFillBackground(true);
}

// Grown from its anchor to its text (WidenedPlace); what still does not fit
// is shortened (ElideToFit).
void Widen(QWidget& widget, TAlign anchor) {
  const QRect place = widget.geometry();
  // The parent's width is the limit for growth; every widget made here has the dialog as its
  // parent.
  widget.setGeometry(Rect(WidenedPlace({place.x(), place.y(), place.width(), place.height()}, anchor,
                                       widget.sizeHint().width(), widget.parentWidget()->width())));
}

}  // namespace

TForm1::TForm1(QWidget& mainWindow, const TLauncherSettings& settings)
    : TSkinForm(":/skins/dialog.png"),
      mainWindow_(mainWindow),
      productTitle_(settings.ProductTitle),
      buildBackupSwitch_(settings.BackupSwitch) {
  setObjectName("Form1");
  setWindowTitle("Form1");
  CreateHeadings();
  CreateGameSettings();
  CreateButtons();
  SetTabOrder();
  // An error while loading is shown over the main window and construction still completes, with
  // the boxes filled up to the failing key.
  RunShowingErrors(&mainWindow_, [this] { FormCreate(); });
}

void TForm1::CreateHeadings() {
  MakeTitle(this, kOptionsTitle);
  for (const TCaption& caption : kCaptions) CreateLabel(caption);
}

void TForm1::CreateGameSettings() {
  CheckBox3 = CreateCheckBox(kBackupBox);
  ComboBox5 = CreateComboBox(kSpeedLimitBox);
  ComboBox6 = CreateComboBox(kLanguageBox);
  ComboBox1 = CreateComboBox(kResolutionBox);
  ComboBox2 = CreateComboBox(kColorQualityBox);
  ComboBox3 = CreateComboBox(kRefreshRateBox);
  CheckBox1 = CreateCheckBox(kLowDetailBox);
  CheckBox2 = CreateCheckBox(kFullScreenBox);
  ComboBox4 = CreateComboBox(kLootBox);
  // Every direct child made so far, including the title and captions, is recorded with its
  // original top; the channel box and its caption are made afterwards and are not moved.
  for (QWidget* control : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    layoutTops_.emplace_back(control, control->y());
  ComboBox7 = CreateComboBox({kChannelBoxName, kChannelBoxPlace, TChoiceList::Channels, false});
  ComboBox7->hide();
  channelCaption_ = CreateLabel(kChannelCaption);
  channelCaption_->hide();
  // Filled boxes start without a selection, as the file may select none.
  for (QComboBox* box : {ComboBox1, ComboBox2, ComboBox3, ComboBox4}) box->setCurrentIndex(-1);
}

void TForm1::ShowChannels(const std::vector<TChannel>& offered) {
  offered_ = offered;
  // The stored channel of the current directory decides which item the box selects.
  const TChannelBox box = ChannelBoxFor(offered_, ReadChannel(productTitle_, std::filesystem::current_path()));
  // The game settings make room for the box, or take it back.
  for (const auto& [control, top] : layoutTops_) control->move(control->x(), ControlTop(top, box.shown));
  channelRowShown_ = box.shown;
  ComboBox7->clear();
  for (const std::string& title : box.titles) ComboBox7->addItem(QString::fromStdString(title));
  ComboBox7->setCurrentIndex(box.selected);
  ComboBox7->setVisible(box.shown);
  channelCaption_->setVisible(box.shown);
}

void TForm1::CreateButtons() {
  CreateSpeedButton(kApplyButton, &TForm1::SpeedButton1Click);
  CreateSpeedButton(kCancelButton, &TForm1::SpeedButton2Click);
}

QLabel* TForm1::CreateLabel(const TCaption& caption) {
  // Any alignment other than Right is centred.
  const Qt::Alignment anchor = caption.align == TAlign::Right ? Qt::AlignRight : Qt::AlignHCenter;
  auto* label = new QLabel(this);
  // Plain text keeps caption texts from being read as markup.
  label->setTextFormat(Qt::PlainText);
  label->setText(Shown(caption.text));
  label->setGeometry(Rect(caption.place));
  label->setAlignment(anchor | Qt::AlignVCenter);
  QFont labelFont = font();
  labelFont.setBold(caption.style == TTextStyle::Bold);
  label->setFont(labelFont);
  SetTextColour(*label, Colour(kTextColour));
  Widen(*label, caption.align == TAlign::Right ? TAlign::Right : TAlign::Centre);
  ElideToFit(*label);
  return label;
}

QComboBox* TForm1::CreateComboBox(const TComboBoxLook& look) {
  auto* box = new QComboBox(this);
  box->setObjectName(look.name);
  box->setGeometry(Rect(look.place));
  SetTextColour(*box, Colour(kTextColour));
  SetBackground(*box, Colour(kComboBackground));
  box->addItems(Texts(look.items));
  if (!look.framed) box->setFrame(false);
  return box;
}

QCheckBox* TForm1::CreateCheckBox(const TCheckBoxLook& look) {
  auto* box = new QCheckBox(Shown(look.text), this);
  box->setObjectName(look.name);
  box->setGeometry(Rect(look.place));
  SetTextColour(*box, Colour(kTextColour));
  SetBackground(*box, Colour(kCheckBackground));
  Widen(*box, TAlign::Left);
  ElideToFit(*box);
  return box;
}

void TForm1::CreateSpeedButton(const TTextButtonLook& look, void (TForm1::*handler)()) {
  auto* button = new QToolButton(this);
  button->setObjectName(look.name);
  button->setText(Shown(look.text));
  button->setGeometry(Rect(look.place));
  ElideToFit(*button);
  button->setAutoRaise(true);
  button->setFocusPolicy(Qt::NoFocus);
  SetTextColour(*button, Colour(kButtonTextColour));
  connect(button, &QToolButton::clicked, this,
          [this, handler] { RunShowingErrors(this, [this, handler] { (this->*handler)(); }); });
}

void TForm1::SetTabOrder() {
  QWidget* const order[] = {ComboBox1, ComboBox2, ComboBox3, CheckBox1, CheckBox2, ComboBox4, CheckBox3, ComboBox5, ComboBox6, ComboBox7};
  // Each control is chained to the next; the channel box is last even while hidden.
  for (std::size_t i = 1; i < std::size(order); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
}

// The backup box shows the switch the passes receive, whatever becomes of
// the options file.
void TForm1::FormCreate() {
  LoadOptionsChoices(productTitle_, buildBackupSwitch_, [this](const OptionsChoices& choices) { Show(choices); });
}

void TForm1::Show(const OptionsChoices& choices) {
  ComboBox1->setCurrentIndex(choices.resolution);
  ComboBox2->setCurrentIndex(choices.colorQuality);
  ComboBox3->setCurrentIndex(choices.refreshRate);
  CheckBox1->setChecked(choices.lowDetail);
  CheckBox2->setChecked(choices.fullScreen);
  ComboBox4->setCurrentIndex(choices.loot);
  CheckBox3->setChecked(choices.backup);
  ComboBox5->setCurrentIndex(choices.speedLimit);
  ComboBox6->setCurrentIndex(choices.language);
}

OptionsChoices TForm1::Choices() const {
  // The values must follow OptionsChoices' field order, because this aggregate initialisation
  // assigns them by position.
  return {ComboBox1->currentIndex(), ComboBox2->currentIndex(), ComboBox3->currentIndex(), CheckBox1->isChecked(),
          CheckBox2->isChecked(),    ComboBox4->currentIndex(), CheckBox3->isChecked(),    ComboBox5->currentIndex(),
          ComboBox6->currentIndex()};
}

void TForm1::SpeedButton1Click() {
  // If this raises, the channel is not saved, OnApplied is not called and the dialog stays open
  // showing the error.
  ApplyOptionsChoices(Choices(), productTitle_, buildBackupSwitch_);
  // The channel is applied only while its row is shown, so a hidden box's selection is never
  // stored.
  if (channelRowShown_)
    ApplyChannelChoice(offered_, ComboBox7->currentIndex(), productTitle_, std::filesystem::current_path());
  if (OnApplied) OnApplied();
  hide();
}

// Centred over the main window the first time; later where the player left
// it. Kept above the main window, which the player cannot use meanwhile.
void TForm1::showEvent(QShowEvent* event) {
  if (!placed_) {
    const QRect main = mainWindow_.geometry();
    // For a main window at left 100 and 800 wide, a 400-wide dialog is placed at x 300.
    move(main.left() + (main.width() - width()) / 2, main.top() + (main.height() - height()) / 2);
    placed_ = true;
  }
  // A transient parent keeps the dialog above the main window.
  if (windowHandle()) windowHandle()->setTransientParent(mainWindow_.windowHandle());
  TSkinForm::showEvent(event);
}

void TForm1::hideEvent(QHideEvent* event) {
  // The main window is enabled again however the dialog is closed.
  mainWindow_.setEnabled(true);
  TSkinForm::hideEvent(event);
}

}  // namespace orv
