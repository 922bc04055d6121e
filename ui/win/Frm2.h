#pragma once
// The options dialog on Windows: a small skinned window, created hidden
// after the main window, that edits a few of the game's own settings in its
// options file and the player's backup choice and download speed limit.
// While it is shown the main window takes no input.
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "engine/ChannelList.h"
#include "ui/behaviour/DialogLayout.h"
#include "ui/behaviour/LauncherSettings.h"
#include "ui/behaviour/OptionsChoices.h"
#include "ui/win/Label.h"
#include "ui/win/SkinWindow.h"
#include "ui/win/TextButton.h"

namespace orv::win {

class TForm1 : public TSkinWindow {
 public:
  // mainWindow is disabled while the dialog is shown and enabled again
  // whenever the dialog hides. Reads the options file of the current
  // directory and shows what goes wrong in the standard error box.
  explicit TForm1(HWND mainWindow, const TLauncherSettings& settings = TLauncherSettings::FromBuild());
  ~TForm1() override;

  // Centred over the main window the first time; later where the player left it.
  void Show();
  // Apply: writes the boxes to the options file when there is one, keeps the
  // backup choice and speed limit, and hides; on an error the dialog stays shown.
  void SpeedButton1Click();
  // Runs once SpeedButton1Click has stored the player's choices.
  std::function<void()> OnApplied;
  // Cancel: hides, writing nothing; the boxes keep what the player chose.
  void SpeedButton2Click() { Hide(); }

  // Before the dialog shows: the release channels the patch server offers
  // (the "Release channel" box shows only for more than one), the folder's
  // choice selected.
  void ShowChannels(const std::vector<TChannel>& offered);

  // Tab and the arrow keys between the boxes, from the thread's message loop.
  bool PreTranslate(MSG& message);

  // For the tests: the boxes by their number in the layout, and the buttons.
  HWND ComboBox(int number) const { return comboBoxes_[number - 1]; }
  HWND CheckBox(int number) const { return checkBoxes_[number - 1]; }
  HWND ChannelBox() const { return channelBox_; }
  TTextButton& ApplyButton() { return SpeedButton1; }
  TTextButton& CancelButton() { return SpeedButton2; }

 protected:
  LRESULT Message(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void CreateControls();
  HWND CreateComboBox(const dialoglayout::TComboBoxLook& look);
  HWND CreateCheckBox(const dialoglayout::TCheckBoxLook& look);
  void FormCreate();
  void Show(const OptionsChoices& choices);
  OptionsChoices Choices() const;
  void Hide();

  HWND mainWindow_;
  const std::string productTitle_;
  const std::int32_t buildBackupSwitch_;
  HBRUSH comboBackground_;
  HBRUSH checkBackground_;
  bool placed_ = false;
  std::vector<std::unique_ptr<TLabel>> labels_;
  HWND comboBoxes_[6] = {};
  HWND checkBoxes_[3] = {};
  HWND channelBox_ = nullptr;
  std::unique_ptr<TLabel> channelCaption_;
  std::vector<TChannel> offered_;
  bool channelRowShown_ = false;
  // Every control but the channel row's and the buttons, with its top in the layout.
  std::vector<std::pair<HWND, int>> layoutTops_;
  TTextButton SpeedButton1;
  TTextButton SpeedButton2;
};

}  // namespace orv::win
