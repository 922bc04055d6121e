// The Windows options dialog over a game's options file: what it shows, and
// that Apply writes its own keys and nothing else.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "BuildSettings.h"
#include "WinTestSupport.h"
#include "fixtures/CurrentFolder.h"
#include "fixtures/TempDir.h"
#include "ui/behaviour/RevisionSettings.h"
#include "ui/win/Frm2.h"
#include "ui/win/SkinWindow.h"

namespace orv::test {
namespace {

namespace fs = std::filesystem;

// As the game writes it: CR LF, comments, keys the dialog does not know,
// sections in the game's own order and letter case.
const std::string kOptions =
    "; Orvane client options\r\n"
    "[video]\r\n"
    "GamePlayViewportX=1024\r\n"
    "GamePlayViewportY=768\r\n"
    "ColorBits=16\r\n"
    "Gamma=1.2\r\n"
    "RefreshRate=75\r\n"
    "IsKeepMinFrameRate=TRUE\r\n"
    "StartupFullScreen=0\r\n"
    "\r\n"
    "[Sound]\r\n"
    "Volume=80\r\n"
    "\r\n"
    "[Game]\r\n"
    "PartyLooting=3\r\n"
    "ShowNames=1\r\n";

// The members are built in the order written, so COM, a clean registry key, the game folder and
// the switch into it all exist before the main window; the dialog is made only by Create, after a
// test has written the options file, and as the last member it is destroyed first.
class WinOptionsDialogTest : public ::testing::Test {
 protected:
  // The boxes are filled when the dialog is built: the third test finds the bad key's error right
  // after Create, so the file must be in place before this call.
  void Create() { dialog = std::make_unique<win::TForm1>(main.Handle(), TLauncherSettings::FromBuild()); }
  // This is the chosen index, or CB_ERR (-1) while the box has no choice.
  int Item(int box) { return static_cast<int>(SendMessageW(dialog->ComboBox(box), CB_GETCURSEL, 0, 0)); }
  bool Ticked(int box) { return SendMessageW(dialog->CheckBox(box), BM_GETCHECK, 0, 0) == BST_CHECKED; }
  // CB_SETCURSEL sends no CBN_SELCHANGE, so the dialog learns of the choice only when it reads the
  // box, as on Apply.
  void Choose(int box, int item) { SendMessageW(dialog->ComboBox(box), CB_SETCURSEL, static_cast<WPARAM>(item), 0); }
  // BM_CLICK presses and releases the button inside this call, so its handler has run by the time
  // the call returns.
  void Click(win::TTextButton& button) { SendMessageW(button.Handle(), BM_CLICK, 0, 0); }
  fs::path OptionsFile() const { return game / "system" / "option.ini"; }

  ComApartment com;
  CleanPlayerChoices choices{settings::ProductTitle};
  TempDir game;
  CurrentFolder inGame{game.path()};
  ErrorBoxCapture errors;
  win::TSkinWindow main{L"MAIN", nullptr, L"FormMain"};
  std::unique_ptr<win::TForm1> dialog;
};

TEST_F(WinOptionsDialogTest, ShowsTheFileAndApplyWritesOnlyItsKeys) {
  WriteFileBytes(OptionsFile(), kOptions);
  Create();
  EXPECT_TRUE(errors.messages.empty());
  EXPECT_EQ(Item(1), 2) << "1024x768";
  EXPECT_EQ(Item(2), 1) << "16 Bit";
  EXPECT_EQ(Item(3), 1) << "75 hz";
  EXPECT_TRUE(Ticked(1));
  EXPECT_FALSE(Ticked(2));
  EXPECT_EQ(Item(4), 3);

  EnableWindow(main.Handle(), FALSE);
  dialog->Show();
  Choose(1, 4);  // 1280x1024
  SendMessageW(dialog->CheckBox(1), BM_SETCHECK, BST_UNCHECKED, 0);
  Click(dialog->ApplyButton());
  // The message after << is built only when the check fails, so front() is never reached on an
  // empty vector.
  EXPECT_TRUE(errors.messages.empty()) << errors.messages.front();
  EXPECT_FALSE(IsWindowVisible(dialog->Handle()));
  EXPECT_TRUE(IsWindowEnabled(main.Handle()));
  // The expected file is the original with four values changed: the viewport becomes 1280x1024,
  // and both booleans are written as "false", whether they were "TRUE" or "0"; CR LF, the comment,
  // unknown keys and section case stay byte for byte. A from that is not found gives npos, and
  // replace throws std::out_of_range.
  std::string expected = kOptions;
  for (const auto& [from, to] : {std::pair{"X=1024", "X=1280"}, std::pair{"Y=768", "Y=1024"},
                                 std::pair{"MinFrameRate=TRUE", "MinFrameRate=false"},
                                 std::pair{"FullScreen=0", "FullScreen=false"}})
    expected.replace(expected.find(from), std::string(from).size(), to);
  EXPECT_EQ(ReadFileBytes(OptionsFile()), expected);
}

TEST_F(WinOptionsDialogTest, CancelWritesNothingAndKeepsTheChoiceAndApplyMakesNoFile) {
  WriteFileBytes(OptionsFile(), kOptions);
  Create();
  dialog->Show();
  // Cancel hides the dialog without writing the file or resetting the box, so on showing again
  // item 0 is still chosen.
  Choose(1, 0);
  Click(dialog->CancelButton());
  EXPECT_FALSE(IsWindowVisible(dialog->Handle()));
  EXPECT_EQ(ReadFileBytes(OptionsFile()), kOptions);
  dialog->Show();
  EXPECT_EQ(Item(1), 0) << "the boxes keep what the player chose";

  // With the file gone, Apply must not create one.
  fs::remove(OptionsFile());
  Click(dialog->ApplyButton());
  EXPECT_FALSE(fs::exists(OptionsFile())) << "the options file is the game's to make";
}

TEST_F(WinOptionsDialogTest, ABadBooleanIsShownAndTheBackupChoiceIsStored) {
  // The section is spelled "[Video]" here but "[video]" in kOptions; ColorBits=32 still fills the
  // box as item 0, where 16 gives item 1. Filling stops at the bad boolean, which raises exactly
  // one error box.
  WriteFileBytes(OptionsFile(), "[Video]\r\nColorBits=32\r\nIsKeepMinFrameRate=maybe\r\n");
  Create();
  ASSERT_EQ(errors.messages.size(), 1u);
  EXPECT_EQ(errors.messages[0], "'maybe' is not a valid boolean value");
  EXPECT_EQ(Item(2), 0) << "the boxes before the bad key are filled";

  // The backup switch and the speed limit are stored under the product's registry key, not in the
  // file. The good file is put back first, and the registry checks follow Apply: item 2 is stored
  // as 2 * 1024 * 1024 bytes.
  SendMessageW(dialog->CheckBox(3), BM_SETCHECK, BST_CHECKED, 0);
  Choose(5, 2);  // 2 MB/s
  WriteFileBytes(OptionsFile(), kOptions);
  Click(dialog->ApplyButton());
  EXPECT_EQ(ReadBackupSwitch(settings::ProductTitle, 0), 1);
  EXPECT_EQ(ReadSpeedLimit(settings::ProductTitle), 2 * 1024 * 1024);
}

// The release channel box: only for more than one channel, with the game
// settings moved down to make room and back; Apply keeps the choice.
TEST_F(WinOptionsDialogTest, ReleaseChannelBoxShowsOnlyForMoreThanOneChannel) {
  // Live has no folder, which marks it as the root; beta has a folder of its own.
  const TChannel live{"live", "Live", ""};
  const TChannel beta{"beta", "Public test realm", "channels/beta"};
  // Gives a control's top edge in its parent's client coordinates; the RECT is passed to
  // MapWindowPoints as two POINTs.
  const auto top = [](HWND control) {
    RECT place;
    GetWindowRect(control, &place);
    MapWindowPoints(HWND_DESKTOP, GetParent(control), reinterpret_cast<POINT*>(&place), 2);
    return static_cast<int>(place.top);
  };
  // The box's own flag: the dialog itself is hidden after Apply.
  const auto Shown = [](HWND control) { return (GetWindowLongW(control, GWL_STYLE) & WS_VISIBLE) != 0; };
  Create();
  // Both tops are taken before any ShowChannels, so they serve as the layout without a channel
  // row.
  const int resolutionTop = top(dialog->ComboBox(1));
  const int speedTop = top(dialog->ComboBox(5));

  dialog->ShowChannels({live});
  EXPECT_FALSE(Shown(dialog->ChannelBox()));
  EXPECT_EQ(top(dialog->ComboBox(1)), resolutionTop);

  dialog->ShowChannels({live, beta});
  dialog->Show();
  ASSERT_TRUE(Shown(dialog->ChannelBox()));
  ASSERT_EQ(SendMessageW(dialog->ChannelBox(), CB_GETCOUNT, 0, 0), 2);
  EXPECT_EQ(SendMessageW(dialog->ChannelBox(), CB_GETCURSEL, 0, 0), 0);
  // With two channels, the resolution row moves down by kChannelRowShift, while the speed box,
  // ComboBox(5), keeps its place.
  EXPECT_EQ(top(dialog->ComboBox(1)), resolutionTop + dialoglayout::kChannelRowShift);
  EXPECT_EQ(top(dialog->ComboBox(5)), speedTop);

  SendMessageW(dialog->ChannelBox(), CB_SETCURSEL, 1, 0);
  Click(dialog->ApplyButton());
  EXPECT_TRUE(errors.messages.empty());
  // Apply stores the chosen channel's name, "beta", per game folder.
  EXPECT_EQ(ReadChannel(settings::ProductTitle, game.path()), "beta");

  // Going back to one channel hides the box again and moves the rows back up.
  dialog->ShowChannels({live});
  EXPECT_FALSE(Shown(dialog->ChannelBox()));
  EXPECT_EQ(top(dialog->ComboBox(1)), resolutionTop);
}

}  // namespace
}  // namespace orv::test
