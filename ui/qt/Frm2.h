#pragma once
// The options dialog: a small skinned window, created hidden after the main
// window, that edits a few of the game's own settings in its options file
// and the player's backup choice and download speed limit. While it is shown the main window takes no
// input.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/ChannelList.h"
#include "ui/behaviour/DialogLayout.h"
#include "ui/behaviour/OptionsChoices.h"
#include "ui/behaviour/LauncherSettings.h"
#include "ui/qt/SkinForm.h"

class QCheckBox;
class QComboBox;
class QLabel;

namespace orv {

class TForm1 : public TSkinForm {
 public:
  // mainWindow is disabled while the dialog is shown and enabled again
  // whenever the dialog hides. Reads the options file of the current
  // directory and shows what goes wrong in the standard error box.
  explicit TForm1(QWidget& mainWindow, const TLauncherSettings& settings = TLauncherSettings::FromBuild());

  // Apply: writes the boxes to the options file when there is one, keeps the
  // backup choice and speed limit, and hides; on an error the dialog stays shown.
  void SpeedButton1Click();
  // Runs once SpeedButton1Click has stored the player's choices.
  std::function<void()> OnApplied;
  // Cancel: hides, writing nothing; the boxes keep what the player chose.
  void SpeedButton2Click() { hide(); }

  // Before the dialog shows: the release channels the patch server offers
  // (the "Release channel" box shows only for more than one), the folder's
  // choice selected.
  void ShowChannels(const std::vector<TChannel>& offered);

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void CreateHeadings();
  void CreateGameSettings();
  void CreateButtons();
  QLabel* CreateLabel(const TCaption& caption);
  QComboBox* CreateComboBox(const dialoglayout::TComboBoxLook& look);
  QCheckBox* CreateCheckBox(const dialoglayout::TCheckBoxLook& look);
  void CreateSpeedButton(const TTextButtonLook& look, void (TForm1::*handler)());
  void SetTabOrder();

  void FormCreate();
  void Show(const OptionsChoices& choices);
  OptionsChoices Choices() const;

  QWidget& mainWindow_;
  const std::string productTitle_;
  const std::int32_t buildBackupSwitch_;
  bool placed_ = false;

  QCheckBox* CheckBox3 = nullptr;
  QComboBox* ComboBox1 = nullptr;
  QComboBox* ComboBox2 = nullptr;
  QComboBox* ComboBox3 = nullptr;
  QCheckBox* CheckBox1 = nullptr;
  QCheckBox* CheckBox2 = nullptr;
  QComboBox* ComboBox4 = nullptr;
  QComboBox* ComboBox5 = nullptr;  // the download speed limit
  QComboBox* ComboBox6 = nullptr;  // the language
  QComboBox* ComboBox7 = nullptr;  // the release channel
  QLabel* channelCaption_ = nullptr;
  std::vector<TChannel> offered_;
  bool channelRowShown_ = false;
  // Every control but the channel row's, with its top in the layout.
  std::vector<std::pair<QWidget*, int>> layoutTops_;
};

}  // namespace orv
