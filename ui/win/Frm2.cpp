/*
 * Builds the options dialog from the skin layout: labels grown to their text, six drop-down lists
 * and three check boxes made in tab order, and a channel row that stays hidden until ShowChannels
 * has channels to offer. FormCreate loads the stored choices into the controls. Apply stores the
 * controls' choices and, when its row is shown, the chosen channel, then calls OnApplied and hides
 * the dialog. Hide re-enables the main window each time. Each control's top in the layout is
 * recorded once, so ShowChannels can move the rows down for the channel row and back again.
 */
#include "ui/win/Frm2.h"

#include <filesystem>

#include "support/platform/win/WideText.h"
#include "ui/behaviour/ChannelChoice.h"
#include "ui/behaviour/RevisionSettings.h"
#include "ui/behaviour/GameOptions.h"
#include "ui/win/ErrorBox.h"
#include "ui/win/Fonts.h"
#include "ui/win/LayoutControls.h"
#include "ui/win/TextFit.h"

namespace orv::win {

namespace {

using namespace dialoglayout;

// CB_GETCURSEL gives the selected index, or CB_ERR (-1) when nothing is selected.
int Item(HWND box) { return static_cast<int>(SendMessageW(box, CB_GETCURSEL, 0, 0)); }
void SetItem(HWND box, int item) { SendMessageW(box, CB_SETCURSEL, static_cast<WPARAM>(item), 0); }
bool Ticked(HWND box) { return SendMessageW(box, BM_GETCHECK, 0, 0) == BST_CHECKED; }
void SetTicked(HWND box, bool ticked) { SendMessageW(box, BM_SETCHECK, ticked ? BST_CHECKED : BST_UNCHECKED, 0); }

// A child window's place in its parent's client area.
POINT PlaceOf(HWND control) {
  RECT place;
  GetWindowRect(control, &place);
  // The two corners of the screen rectangle are mapped into the parent's client coordinates; only
  // the top-left is returned.
  MapWindowPoints(HWND_DESKTOP, GetParent(control), reinterpret_cast<POINT*>(&place), 2);
  return {place.left, place.top};
}

// Grown from its anchor to its text (WidenedPlace); what still does not
// fit is shortened as it is drawn.
void GrowToText(HWND control, const TPlace& place, TAlign anchor, int needed, int windowWidth) {
  const RECT widened = Rect(WidenedPlace(place, anchor, needed, windowWidth));
  SetWindowPos(control, nullptr, widened.left, widened.top, widened.right - widened.left,
               widened.bottom - widened.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

// Only a right-aligned caption is anchored at its right edge; every other alignment, left
// included, is passed on as TAlign::Centre.
TAlign Anchor(const TCaption& caption) { return caption.align == TAlign::Right ? TAlign::Right : TAlign::Centre; }

}  // namespace

TForm1::TForm1(HWND mainWindow, const TLauncherSettings& settings)
    : TSkinWindow(L"DIALOG", mainWindow, L"Form1"),
      mainWindow_(mainWindow),
      productTitle_(settings.ProductTitle),
      buildBackupSwitch_(settings.BackupSwitch),
      comboBackground_(CreateSolidBrush(Colour(kComboBackground))),
      checkBackground_(CreateSolidBrush(Colour(kCheckBackground))),
      SpeedButton1(Handle(), Rect(kApplyButton.place), Skin(), kApplyButton.text.Shown(), [this] {
        // Anything Apply throws as std::exception is shown in an error box over this dialog, while
        // Cancel's handler is bound without that wrapper.
        RunShowingErrors(Handle(), [this] { SpeedButton1Click(); });
      }),
      SpeedButton2(Handle(), Rect(kCancelButton.place), Skin(), kCancelButton.text.Shown(), [this] { SpeedButton2Click(); }) {
  // The controls exist before FormCreate writes the loaded choices into them; an error from
  // FormCreate is shown over the main window and construction still completes.
  CreateControls();
  RunShowingErrors(mainWindow_, [this] { FormCreate(); });
}

TForm1::~TForm1() {
  // The brushes are returned for the WM_CTLCOLOR messages while the controls live, so they are
  // deleted only here.
  DeleteObject(comboBackground_);
  DeleteObject(checkBackground_);
}

void TForm1::CreateControls() {
  labels_.push_back(std::make_unique<TLabel>(Handle(), Skin(), kOptionsTitle));
  for (const TCaption& caption : kCaptions) {
    labels_.push_back(std::make_unique<TLabel>(Handle(), Skin(), caption));
    // Each caption's label is widened from its anchor to its measured text, within the dialog's
    // width.
    GrowToText(labels_.back()->Handle(), caption.place, Anchor(caption), labels_.back()->TextWidth(), Width());
  }
  // Made in their tab order.
  comboBoxes_[0] = CreateComboBox(kResolutionBox);
  comboBoxes_[1] = CreateComboBox(kColorQualityBox);
  comboBoxes_[2] = CreateComboBox(kRefreshRateBox);
  checkBoxes_[0] = CreateCheckBox(kLowDetailBox);
  checkBoxes_[1] = CreateCheckBox(kFullScreenBox);
  comboBoxes_[3] = CreateComboBox(kLootBox);
  checkBoxes_[2] = CreateCheckBox(kBackupBox);
  comboBoxes_[4] = CreateComboBox(kSpeedLimitBox);
  comboBoxes_[5] = CreateComboBox(kLanguageBox);
  // The tops are read after every control is placed and before the channel row exists, so the
  // channel row is never moved. ShowChannels always starts from these recorded tops, so repeated
  // calls do not add up.
  for (const auto& label : labels_) layoutTops_.emplace_back(label->Handle(), PlaceOf(label->Handle()).y);
  for (HWND box : comboBoxes_) layoutTops_.emplace_back(box, PlaceOf(box).y);
  for (HWND box : checkBoxes_) layoutTops_.emplace_back(box, PlaceOf(box).y);
  // The channel list is made like the others, then hidden until ShowChannels decides to show it.
  channelBox_ = CreateComboBox({kChannelBoxName, kChannelBoxPlace, TChoiceList::Channels, false});
  ShowWindow(channelBox_, SW_HIDE);
  channelCaption_ = std::make_unique<TLabel>(Handle(), Skin(), kChannelCaption);
  GrowToText(channelCaption_->Handle(), kChannelCaption.place, Anchor(kChannelCaption), channelCaption_->TextWidth(),
             Width());
  channelCaption_->SetVisible(false);
}

void TForm1::ShowChannels(const std::vector<TChannel>& offered) {
  offered_ = offered;
  // ChannelBoxFor receives the offered channels and what ReadChannel returns for the product title
  // and the current working folder; from these it decides whether the row shows, its titles and
  // which one is selected.
  const TChannelBox box = ChannelBoxFor(offered_, ReadChannel(productTitle_, std::filesystem::current_path()));
  // The game settings make room for the box, or take it back.
  for (const auto& [control, top] : layoutTops_)
    SetWindowPos(control, nullptr, PlaceOf(control).x, ControlTop(top, box.shown), 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  // Remembered so that Apply stores a channel only when the player could see the list and choose
  // from it.
  channelRowShown_ = box.shown;
  // The list is emptied first so that repeated calls do not pile up titles.
  SendMessageW(channelBox_, CB_RESETCONTENT, 0, 0);
  for (const std::string& title : box.titles)
    SendMessageW(channelBox_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(platform::Widen(title).c_str()));
  SetItem(channelBox_, box.selected);
  ShowWindow(channelBox_, box.shown ? SW_SHOWNA : SW_HIDE);
  channelCaption_->SetVisible(box.shown);
  // Erasing the whole dialog repaints the skin where rows have moved away from.
  InvalidateRect(Handle(), nullptr, TRUE);
}

HWND TForm1::CreateComboBox(const TComboBoxLook& look) {
  const RECT place = Rect(look.place);
  // The height is the dropped-down list's.
  HWND box = CreateWindowExW(0, L"COMBOBOX", L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST,
                             place.left, place.top, place.right - place.left, 160, Handle(), nullptr,
                             GetModuleHandleW(nullptr), nullptr);
  SendMessageW(box, WM_SETFONT, reinterpret_cast<WPARAM>(LayoutFont()), FALSE);
  for (const std::string& item : ChoiceTexts(look.items))
    SendMessageW(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(platform::Widen(item).c_str()));
  return box;
}

// The system's check box cuts a text too long for it wherever it ends: it
// is given one shortened to its room.
HWND TForm1::CreateCheckBox(const TCheckBoxLook& look) {
  HDC dc = GetDC(Handle());
  HGDIOBJ old = SelectObject(dc, LayoutFont());
  const std::wstring full = platform::Widen(look.text.Shown());
  // The box is widened to hold its text plus the mark's room, within the dialog's width, and the
  // text is then fitted to whatever width is left after the mark. If kCheckMarkRoom were 16, a
  // 150-pixel text would ask for 166; with only 120 granted, the text is fitted to 104.
  const RECT place = Rect(WidenedPlace(look.place, TAlign::Left, TextWidth(dc, full) + kCheckMarkRoom, Width()));
  const std::wstring text = FitText(dc, full, place.right - place.left - kCheckMarkRoom);
  // The old font is selected back before the DC is released.
  SelectObject(dc, old);
  ReleaseDC(Handle(), dc);
  HWND box = CreateWindowExW(0, L"BUTTON", text.c_str(),
                             WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, place.left, place.top,
                             place.right - place.left, place.bottom - place.top, Handle(), nullptr,
                             GetModuleHandleW(nullptr), nullptr);
  SendMessageW(box, WM_SETFONT, reinterpret_cast<WPARAM>(LayoutFont()), FALSE);
  return box;
}

// The backup box shows the switch the passes receive, whatever becomes of
// the options file.
void TForm1::FormCreate() {
  LoadOptionsChoices(productTitle_, buildBackupSwitch_, [this](const OptionsChoices& choices) { Show(choices); });
}

// Unlike Show(), this overload only sets the controls; it does not show the dialog.
void TForm1::Show(const OptionsChoices& choices) {
  const int items[] = {choices.resolution, choices.colorQuality, choices.refreshRate, choices.loot,
                       choices.speedLimit, choices.language};
  // items follows comboBoxes_' order as CreateControls made them: resolution, colour quality,
  // refresh rate, loot, speed limit, language.
  for (int box = 0; box < 6; ++box) SetItem(comboBoxes_[box], items[box]);
  SetTicked(checkBoxes_[0], choices.lowDetail);
  SetTicked(checkBoxes_[1], choices.fullScreen);
  SetTicked(checkBoxes_[2], choices.backup);
}

OptionsChoices TForm1::Choices() const {
  // These values are positional, so they must follow OptionsChoices' member order: three lists,
  // two ticks, a list, a tick and then two lists, the same as the tab order of CreateControls.
  return {Item(comboBoxes_[0]),   Item(comboBoxes_[1]),   Item(comboBoxes_[2]),   Ticked(checkBoxes_[0]),
          Ticked(checkBoxes_[1]), Item(comboBoxes_[3]),   Ticked(checkBoxes_[2]), Item(comboBoxes_[4]),
          Item(comboBoxes_[5])};
}

void TForm1::SpeedButton1Click() {
  ApplyOptionsChoices(Choices(), productTitle_, buildBackupSwitch_);
  // Item(channelBox_) is an index into the titles ChannelBoxFor gave; while the row is hidden, no
  // channel is written.
  if (channelRowShown_)
    ApplyChannelChoice(offered_, Item(channelBox_), productTitle_, std::filesystem::current_path());
  // If either store throws, the wrapper in the constructor skips OnApplied and Hide, so the dialog
  // stays open behind the error box.
  if (OnApplied) OnApplied();
  Hide();
}

void TForm1::Show() {
  // Centred over the main window on the first show only; later shows keep the dialog where it last
  // was, even if the main window has moved.
  if (!placed_) {
    RECT main;
    GetWindowRect(mainWindow_, &main);
    SetWindowPos(Handle(), nullptr, main.left + (main.right - main.left - Width()) / 2,
                 main.top + (main.bottom - main.top - Height()) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    placed_ = true;
  }
  ShowWindow(Handle(), SW_SHOW);
  SetForegroundWindow(Handle());
}

void TForm1::Hide() {
  ShowWindow(Handle(), SW_HIDE);
  // Each path that leaves through Hide enables the main window again.
  EnableWindow(mainWindow_, TRUE);
}

bool TForm1::PreTranslate(MSG& message) {
  // While the dialog is visible, IsDialogMessageW moves the focus with Tab and turns Escape into a
  // WM_COMMAND carrying IDCANCEL.
  return IsWindowVisible(Handle()) && IsDialogMessageW(Handle(), &message);
}

LRESULT TForm1::Message(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX: {
      const HWND control = reinterpret_cast<HWND>(lParam);
      // The three check boxes get the check background; any other control that asks, the lists and
      // their drop-downs included, gets the list background. The returned brush paints the area
      // the text leaves.
      const bool check = control == checkBoxes_[0] || control == checkBoxes_[1] || control == checkBoxes_[2];
      HDC dc = reinterpret_cast<HDC>(wParam);
      SetTextColor(dc, Colour(kTextColour));
      SetBkColor(dc, Colour(check ? kCheckBackground : kComboBackground));
      return reinterpret_cast<LRESULT>(check ? checkBackground_ : comboBackground_);
    }
    case WM_COMMAND:
      // Escape, through the dialog keys of PreTranslate.
      if (LOWORD(wParam) == IDCANCEL) SpeedButton2Click();
      return 0;
    case WM_CLOSE:
      SpeedButton2Click();
      return 0;
    default:
      return TSkinWindow::Message(message, wParam, lParam);
  }
}

}  // namespace orv::win
