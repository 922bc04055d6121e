#include "ui/win/Frm2.h"

#include "support/platform/win/WideText.h"
#include "ui/behaviour/GameOptions.h"
#include "ui/win/ErrorBox.h"
#include "ui/win/Fonts.h"

namespace orv::win {

namespace {

const COLORREF kText = RGB(202, 202, 202);
const COLORREF kComboBackground = RGB(47, 60, 83);
const COLORREF kCheckBackground = RGB(34, 53, 83);

RECT Place(int left, int top, int width, int height) { return {left, top, left + width, top + height}; }

template <class Items>
std::vector<const char*> Texts(const Items& items) {
  std::vector<const char*> texts;
  for (const auto& item : items) {
    if constexpr (std::is_same_v<std::decay_t<decltype(item)>, const char*>)
      texts.push_back(item);
    else
      texts.push_back(item.text);
  }
  return texts;
}

int Item(HWND box) { return static_cast<int>(SendMessageW(box, CB_GETCURSEL, 0, 0)); }
void SetItem(HWND box, int item) { SendMessageW(box, CB_SETCURSEL, static_cast<WPARAM>(item), 0); }
bool Ticked(HWND box) { return SendMessageW(box, BM_GETCHECK, 0, 0) == BST_CHECKED; }
void SetTicked(HWND box, bool ticked) { SendMessageW(box, BM_SETCHECK, ticked ? BST_CHECKED : BST_UNCHECKED, 0); }

}  // namespace

TForm1::TForm1(HWND mainWindow, const TLauncherSettings& settings)
    : TSkinWindow(L"DIALOG", mainWindow, L"Form1"),
      mainWindow_(mainWindow),
      productTitle_(settings.ProductTitle),
      buildBackupSwitch_(settings.BackupSwitch),
      comboBackground_(CreateSolidBrush(kComboBackground)),
      checkBackground_(CreateSolidBrush(kCheckBackground)),
      SpeedButton1(Handle(), Place(48, 282, 59, 25), Skin(), "Apply", [this] {
        RunShowingErrors(Handle(), [this] { SpeedButton1Click(); });
      }),
      SpeedButton2(Handle(), Place(114, 282, 59, 25), Skin(), "Cancel", [this] { SpeedButton2Click(); }) {
  CreateControls();
  RunShowingErrors(mainWindow_, [this] { FormCreate(); });
}

TForm1::~TForm1() {
  DeleteObject(comboBackground_);
  DeleteObject(checkBackground_);
}

void TForm1::CreateControls() {
  struct Caption {
    const char* text;
    RECT place;
    UINT alignment;
    FontStyle style;
  };
  const Caption captions[] = {
      {"Updater settings ", Place(67, 42, 98, 13), DT_CENTER, FontStyle::Bold},
      {"Download speed limit :", Place(16, 83, 107, 13), DT_RIGHT, FontStyle::Plain},
      {"Game settings ", Place(73, 114, 85, 13), DT_CENTER, FontStyle::Bold},
      {"Resolution :", Place(35, 137, 56, 13), DT_RIGHT, FontStyle::Plain},
      {"Color quality :", Place(28, 161, 63, 13), DT_RIGHT, FontStyle::Plain},
      {"Refresh rate :", Place(27, 185, 64, 13), DT_RIGHT, FontStyle::Plain},
      {"Loot :", Place(32, 250, 27, 13), DT_RIGHT, FontStyle::Plain},
  };
  for (const Caption& caption : captions)
    labels_.push_back(std::make_unique<TLabel>(Handle(), caption.place, Skin(), caption.text, kText,
                                               caption.alignment, caption.style));
  // Made in their tab order.
  comboBoxes_[0] = CreateComboBox(Place(100, 134, 93, 21), Texts(kResolutions));
  comboBoxes_[1] = CreateComboBox(Place(100, 158, 93, 21), Texts(kColorQualities));
  comboBoxes_[2] = CreateComboBox(Place(100, 182, 93, 21), Texts(kRefreshRates));
  checkBoxes_[0] = CreateCheckBox(Place(100, 208, 97, 17), "Low Detail");
  checkBoxes_[1] = CreateCheckBox(Place(100, 226, 97, 17), "FullScreen");
  comboBoxes_[3] = CreateComboBox(Place(66, 247, 127, 21), Texts(kLootRules));
  checkBoxes_[2] = CreateCheckBox(Place(31, 58, 169, 17), "Create Backup before update");
  comboBoxes_[4] = CreateComboBox(Place(128, 80, 72, 21), Texts(kSpeedLimits));
}

HWND TForm1::CreateComboBox(const RECT& place, const std::vector<const char*>& items) {
  // The height is the dropped-down list's.
  HWND box = CreateWindowExW(0, L"COMBOBOX", L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST,
                             place.left, place.top, place.right - place.left, 160, Handle(), nullptr,
                             GetModuleHandleW(nullptr), nullptr);
  SendMessageW(box, WM_SETFONT, reinterpret_cast<WPARAM>(LayoutFont()), FALSE);
  for (const char* item : items)
    SendMessageW(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(platform::Widen(item).c_str()));
  return box;
}

HWND TForm1::CreateCheckBox(const RECT& place, const char* text) {
  HWND box = CreateWindowExW(0, L"BUTTON", platform::Widen(text).c_str(),
                             WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, place.left, place.top,
                             place.right - place.left, place.bottom - place.top, Handle(), nullptr,
                             GetModuleHandleW(nullptr), nullptr);
  SendMessageW(box, WM_SETFONT, reinterpret_cast<WPARAM>(LayoutFont()), FALSE);
  return box;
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
  const int items[] = {choices.resolution, choices.colorQuality, choices.refreshRate, choices.loot,
                       choices.speedLimit};
  for (int box = 0; box < 5; ++box) SetItem(comboBoxes_[box], items[box]);
  SetTicked(checkBoxes_[0], choices.lowDetail);
  SetTicked(checkBoxes_[1], choices.fullScreen);
  SetTicked(checkBoxes_[2], choices.backup);
}

OptionsChoices TForm1::Choices() const {
  return {Item(comboBoxes_[0]),   Item(comboBoxes_[1]),   Item(comboBoxes_[2]),   Ticked(checkBoxes_[0]),
          Ticked(checkBoxes_[1]), Item(comboBoxes_[3]),   Ticked(checkBoxes_[2]), Item(comboBoxes_[4])};
}

void TForm1::SpeedButton1Click() {
  ApplyOptionsChoices(Choices(), productTitle_, buildBackupSwitch_);
  Hide();
}

void TForm1::Show() {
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
  EnableWindow(mainWindow_, TRUE);
}

bool TForm1::PreTranslate(MSG& message) {
  return IsWindowVisible(Handle()) && IsDialogMessageW(Handle(), &message);
}

LRESULT TForm1::Message(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX: {
      const HWND control = reinterpret_cast<HWND>(lParam);
      const bool check = control == checkBoxes_[0] || control == checkBoxes_[1] || control == checkBoxes_[2];
      HDC dc = reinterpret_cast<HDC>(wParam);
      SetTextColor(dc, kText);
      SetBkColor(dc, check ? kCheckBackground : kComboBackground);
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
