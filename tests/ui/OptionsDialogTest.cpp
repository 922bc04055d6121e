// The options dialog over a game folder: what it shows of system/option.ini,
// what Apply writes there (and nothing else), Cancel, the errors, and the
// player's backup choice.
#include <gtest/gtest.h>

#include <QtTest/QTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QToolButton>

#include <filesystem>
#include <memory>
#include <optional>

#include "BuildSettings.h"
#include "UiTestSupport.h"
#include "ui/qt/Frm2.h"
#include "i18n/Texts.h"
#include "ui/behaviour/RevisionSettings.h"
#include "ui/behaviour/WindowLanguage.h"

namespace orv::test {
namespace {

namespace fs = std::filesystem;

// What the boxes show: item indexes (-1 for none) and ticks.
struct Shown {
  int resolution;
  int color;
  int refresh;
  bool lowDetail;
  bool fullScreen;
  int loot;
};

// Fixture for every test here: each one gets a fresh temporary game folder made the working
// folder, captured error boxes and a main window. Members are built in declaration order, so game
// exists before inGame takes its path. They are destroyed in reverse order, so the dialog goes
// before main.
class OptionsDialogTest : public ::testing::Test {
 protected:
  // The launcher settings file lies outside the game folder, so it is removed before and after
  // each test. Backup, speed limit and language choices then cannot pass from one test to the
  // next; remove_all on a missing path is not an error.
  void SetUp() override { fs::remove_all(SettingsFile()); }
  void TearDown() override { fs::remove_all(SettingsFile()); }

  fs::path OptionsFile() const { return game / "system" / "option.ini"; }

  // The dialog reads option.ini and the launcher settings while it is constructed, which is why
  // tests check the boxes right after Create and before any showing. Calling Create again destroys
  // the earlier dialog through the unique_ptr and reads everything afresh.
  void Create(std::int32_t buildBackupSwitch = 0) {
    TLauncherSettings settings = TLauncherSettings::FromBuild();
    settings.BackupSwitch = buildBackupSwitch;
    dialog = std::make_unique<TForm1>(main, settings);
  }

  // As the main window's options button does.
  void ShowDialog() {
    // Tests check that Apply and Cancel enable main again and that a failed write leaves it
    // disabled.
    main.setEnabled(false);
    dialog->show();
  }

  template <class T>
  T& Child(const char* name) {
    // Widgets are looked up by object name. A missing name throws, so gtest reports a failed test
    // naming the widget rather than dereferencing null.
    T* child = dialog->findChild<T*>(name);
    if (!child) throw std::runtime_error(std::string("no ") + name);
    return *child;
  }
  int Item(const char* box) { return Child<QComboBox>(box).currentIndex(); }
  bool Ticked(const char* box) { return Child<QCheckBox>(box).isChecked(); }
  // QTest::mouseClick presses and releases at the button's centre, so the button's click handler
  // runs as it would for the player.
  void Click(const char* button) { QTest::mouseClick(&Child<QToolButton>(button), Qt::LeftButton); }
  // Box names map to the options as follows: ComboBox1 is the resolution, ComboBox2 the colour
  // depth, ComboBox3 the refresh rate, CheckBox1 IsKeepMinFrameRate, CheckBox2 StartupFullScreen
  // and ComboBox4 PartyLooting.
  void ExpectShown(const Shown& expected) {
  EXPECT_EQ(Item("ComboBox1"), expected.resolution);
  EXPECT_EQ(Item("ComboBox2"), expected.color);
  EXPECT_EQ(Item("ComboBox3"), expected.refresh);
  EXPECT_EQ(Ticked("CheckBox1"), expected.lowDetail);
  EXPECT_EQ(Ticked("CheckBox2"), expected.fullScreen);
  EXPECT_EQ(Item("ComboBox4"), expected.loot);
  }

  TempDir game;
  CurrentFolder inGame{game.path()};
  ErrorBoxCapture errors;
  QWidget main;
  std::unique_ptr<TForm1> dialog;
};

// name becomes the test's name through the lambda passed to INSTANTIATE_TEST_SUITE_P.
struct Loaded {
  const char* name;
  const char* fileText;  // nullptr: no options file
  Shown shown;
};

class OptionsLoadTest : public OptionsDialogTest, public ::testing::WithParamInterface<Loaded> {};

TEST_P(OptionsLoadTest, BoxesShowTheFilesValues) {
  if (GetParam().fileText) WriteFileBytes(OptionsFile(), GetParam().fileText);
  Create();
  ExpectShown(GetParam().shown);
  EXPECT_TRUE(errors.messages.empty());
  // Creating the dialog reads the file but does not show it.
  EXPECT_FALSE(dialog->isVisible());
}

// Item orders that follow from these cases: 640x480 is 0, 800x600 is 1 and 1024x768 is 2; 32 bits
// is 0 and 16 bits is 1; 60, 75, 85 and 100 Hz are 0 to 3; the looting item equals the
// PartyLooting value. NoFile gives the boxes as created: no items, low detail ticked, looting item
// 0. In the hex case, 0x280 is 640, so 640x480 gives item 0. In ValuesNoItemLists, 1000+1000
// matches no resolution, and "1" and "0" are taken as booleans.
INSTANTIATE_TEST_SUITE_P(
    Cases, OptionsLoadTest,
    ::testing::Values(
        Loaded{"NoFile", nullptr, {-1, -1, -1, true, false, 0}},
        Loaded{"AllListed",
               "[Video]\nGamePlayViewportX=1024\nGamePlayViewportY=768\nColorBits=16\nRefreshRate=85\n"
               "IsKeepMinFrameRate=false\nStartupFullScreen=true\n[Game]\nPartyLooting=3\n",
               {2, 1, 2, false, true, 3}},
        // 1152 + 640 is the sum of 1024x768.
        Loaded{"ResolutionBySumAlone",
               "[Video]\nGamePlayViewportX=1152\nGamePlayViewportY=640\nColorBits=32\nRefreshRate=100\n"
               "IsKeepMinFrameRate=TRUE\n",
               {2, 0, 3, true, false, 0}},
        Loaded{"ValuesNoItemLists",
               "[Video]\nGamePlayViewportX=1000\nGamePlayViewportY=1000\nColorBits=24\nRefreshRate=120\n"
               "IsKeepMinFrameRate=1\nStartupFullScreen=0\n[Game]\nPartyLooting=7\n",
               {-1, -1, -1, true, false, -1}},
        Loaded{"NamesInAnyCaseAndHexadecimal",
               "[VIDEO]\ngameplayviewportx=0x280\nGAMEPLAYVIEWPORTY=480\ncolorbits=0x20\nrefreshrate=60\n"
               "IsKeepMinFrameRate=False\nstartupfullscreen=True\n[game]\npartylooting=0x4\n",
               {0, 0, 0, false, true, 4}},
        Loaded{"ExtremesAndNoNumbers",
               "[Video]\nGamePlayViewportX=2147483647\nGamePlayViewportY=2147483647\nColorBits=much\n"
               "RefreshRate=\n[Game]\nPartyLooting=-1\n",
               {-1, -1, -1, true, false, -1}}),
    [](const ::testing::TestParamInfo<Loaded>& info) { return std::string(info.param.name); });

// Only a boolean key with a bad value stops the reading; bad numbers elsewhere just leave a box at
// -1.
struct BadBoolean {
  const char* name;
  const char* fileText;
  const char* message;
  Shown shown;  // the boxes before the bad key filled, the rest as created
};

class OptionsBadBooleanTest : public OptionsDialogTest, public ::testing::WithParamInterface<BadBoolean> {};

TEST_P(OptionsBadBooleanTest, StopsTheReadingAtItsKeyWithTheError) {
  WriteFileBytes(OptionsFile(), GetParam().fileText);
  Create();
  // Exactly one error box, whose text quotes the rejected value.
  ASSERT_EQ(errors.messages.size(), 1u);
  EXPECT_EQ(errors.messages[0].toStdString(), GetParam().message);
  ExpectShown(GetParam().shown);
  // The dialog is still there for the player.
  ShowDialog();
  EXPECT_TRUE(dialog->isVisible());
}

// In LowDetail the keys before IsKeepMinFrameRate fill 800x600 as item 1, 32 bits as item 0 and 75
// Hz as item 1. StartupFullScreen and PartyLooting are never read, so full screen stays unticked
// and looting stays at -1. EmptyFullScreen shows that an empty value is rejected as well, after
// low detail was ticked from the file.
INSTANTIATE_TEST_SUITE_P(
    Cases, OptionsBadBooleanTest,
    ::testing::Values(BadBoolean{"LowDetail",
                                 "[Video]\nGamePlayViewportX=800\nGamePlayViewportY=600\nColorBits=32\n"
                                 "RefreshRate=75\nIsKeepMinFrameRate=yes\nStartupFullScreen=true\n"
                                 "[Game]\nPartyLooting=2\n",
                                 "'yes' is not a valid boolean value",
                                 {1, 0, 1, false, false, -1}},
                      BadBoolean{"EmptyFullScreen",
                                 "[Video]\nIsKeepMinFrameRate=true\nStartupFullScreen=\n[Game]\nPartyLooting=2\n",
                                 "'' is not a valid boolean value",
                                 {-1, -1, -1, true, false, -1}}),
    [](const ::testing::TestParamInfo<BadBoolean>& info) { return std::string(info.param.name); });

// The game's own file, as a player's machine holds it: its comments, other
// sections, a key of the same name in another section, unknown keys,
// hand-made spacing and letter case, and no line break at the end.
const std::string kPlayersOptions =
    "; Orvane client options\r\n"
    ";   written by the game on exit\r\n"
    "\r\n"
    "[Network]\r\n"
    "LastServer=3\r\n"
    "\r\n"
    "[Video]\r\n"
    "GamePlayViewportX = 1024\r\n"
    "GamePlayViewportY=768\r\n"
    "\tColorBits =32 \r\n"
    "; 0 = use the desktop's\r\n"
    "refreshrate=75\r\n"
    "IsKeepMinFrameRate=TRUE\r\n"
    "StartupFullScreen=0\r\n"
    "Brightness=0x7F\r\n"
    "\r\n"
    "[Shortcuts]\r\n"
    "PartyLooting=F7\r\n"
    "\r\n"
    "[game]\r\n"
    "PartyLooting=1\r\n"
    "ShowDamageText=1";

// Items 4, 1, 3 and 4 write 1280x1024, 16 bits, 100 Hz and PartyLooting 4. Each value is swapped
// in place: the spacing, tab, CRLF endings, comments, key case, unknown keys and missing final
// newline all survive. Only the [game] PartyLooting changes, while the one under [Shortcuts] is
// left alone. Booleans are written as lower-case true and false, whatever spelling the file used.
TEST_F(OptionsDialogTest, ApplyChangesOnlyTheValuesOfItsKeys) {
  WriteFileBytes(OptionsFile(), kPlayersOptions);
  Create();
  ShowDialog();
  Child<QComboBox>("ComboBox1").setCurrentIndex(4);
  Child<QComboBox>("ComboBox2").setCurrentIndex(1);
  Child<QComboBox>("ComboBox3").setCurrentIndex(3);
  Child<QCheckBox>("CheckBox2").setChecked(true);
  Child<QComboBox>("ComboBox4").setCurrentIndex(4);
  Click("SpeedButton1");
  EXPECT_EQ(ReadFileBytes(OptionsFile()),
            "; Orvane client options\r\n"
            ";   written by the game on exit\r\n"
            "\r\n"
            "[Network]\r\n"
            "LastServer=3\r\n"
            "\r\n"
            "[Video]\r\n"
            "GamePlayViewportX = 1280\r\n"
            "GamePlayViewportY=1024\r\n"
            "\tColorBits =16 \r\n"
            "; 0 = use the desktop's\r\n"
            "refreshrate=100\r\n"
            "IsKeepMinFrameRate=true\r\n"
            "StartupFullScreen=true\r\n"
            "Brightness=0x7F\r\n"
            "\r\n"
            "[Shortcuts]\r\n"
            "PartyLooting=F7\r\n"
            "\r\n"
            "[game]\r\n"
            "PartyLooting=4\r\n"
            "ShowDamageText=1");
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_TRUE(main.isEnabled());
  EXPECT_TRUE(errors.messages.empty());
}

// All boxes are at -1 here, so resolution, colour, refresh and looting keep the file's values.
// IsKeepMinFrameRate=1 comes back as true, and the missing StartupFullScreen is inserted after the
// last [Video] key, before [Game].
TEST_F(OptionsDialogTest, BoxesWithoutASelectionLeaveTheGamesValues) {
  const std::string before =
      "[Video]\nGamePlayViewportX=1000\nGamePlayViewportY=1000\nColorBits=24\nRefreshRate=120\n"
      "IsKeepMinFrameRate=1\n[Game]\nPartyLooting=7\n";
  WriteFileBytes(OptionsFile(), before);
  Create();
  ShowDialog();
  Click("SpeedButton1");
  // The two ticks are always written; a missing key is added to its section.
  EXPECT_EQ(ReadFileBytes(OptionsFile()),
            "[Video]\nGamePlayViewportX=1000\nGamePlayViewportY=1000\nColorBits=24\nRefreshRate=120\n"
            "IsKeepMinFrameRate=true\nStartupFullScreen=false\n[Game]\nPartyLooting=7\n");
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_TRUE(errors.messages.empty());
}

// Apply with no option.ini hides the dialog without error and leaves the system folder empty, with
// no new file of any kind.
TEST_F(OptionsDialogTest, ApplyWithoutAnOptionsFileCreatesNone) {
  fs::create_directories(game / "system");
  Create();
  ShowDialog();
  Child<QComboBox>("ComboBox1").setCurrentIndex(0);
  Click("SpeedButton1");
  EXPECT_FALSE(fs::exists(OptionsFile()));
  EXPECT_TRUE(fs::is_empty(game / "system"));
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_TRUE(main.isEnabled());
  EXPECT_TRUE(errors.messages.empty());
}

// Cancel only hides the dialog. The same dialog object keeps the box choice and its moved position
// for the next showing, so the later Apply writes item 1 as 800x600.
TEST_F(OptionsDialogTest, CancelWritesNothingAndTheNextShowingKeepsTheChangeAndThePlace) {
  const std::string before = "[Video]\nGamePlayViewportX=1024\nGamePlayViewportY=768\n";
  WriteFileBytes(OptionsFile(), before);
  Create();
  ShowDialog();
  dialog->move(dialog->pos() + QPoint(30, -20));
  const QPoint placed = dialog->pos();
  Child<QComboBox>("ComboBox1").setCurrentIndex(1);
  Click("SpeedButton2");
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_TRUE(main.isEnabled());
  EXPECT_EQ(ReadFileBytes(OptionsFile()), before);

  ShowDialog();
  EXPECT_EQ(Item("ComboBox1"), 1);
  EXPECT_EQ(dialog->pos(), placed);
  Click("SpeedButton1");
  // Both ticks are added under [Video]. The file had no [Game] section, so one is appended at the
  // end holding looting item 0.
  EXPECT_EQ(ReadFileBytes(OptionsFile()),
            "[Video]\nGamePlayViewportX=800\nGamePlayViewportY=600\n"
            "IsKeepMinFrameRate=true\nStartupFullScreen=false\n[Game]\nPartyLooting=0\n");
}

TEST_F(OptionsDialogTest, AFailedWriteNamesTheFileAndKeepsTheDialogShown) {
  if (RanAsPlayer("OptionsDialogTest.AFailedWriteNamesTheFileAndKeepsTheDialogShown")) return;
  WriteFileBytes(OptionsFile(), kPlayersOptions);
  // Permissions are replaced, not added, so the owner can now only read the file.
  fs::permissions(OptionsFile(), fs::perms::owner_read);
  Create();
  ShowDialog();
  Child<QComboBox>("ComboBox1").setCurrentIndex(0);
  Click("SpeedButton1");
  ASSERT_EQ(errors.messages.size(), 1u);
  // The error carries the full path. The dialog stays shown and main stays disabled, so the player
  // can try again, and the file's bytes are unchanged.
  EXPECT_EQ(errors.messages[0].toStdString(), "Unable to write to " + OptionsFile().string());
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_FALSE(main.isEnabled());
  EXPECT_EQ(ReadFileBytes(OptionsFile()), kPlayersOptions);

  // Once the player has made the file writable, Apply goes through.
  fs::permissions(OptionsFile(), fs::perms::owner_write, fs::perm_options::add);
  Click("SpeedButton1");
  // Item 0 writes 640 while keeping the player's " = " spacing.
  EXPECT_NE(ReadFileBytes(OptionsFile()).find("GamePlayViewportX = 640\r\n"), std::string::npos);
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_TRUE(main.isEnabled());
}

// buildValue is passed to Create as the build's BackupSwitch; a stored Backup key takes its place
// when present.
struct BackupStart {
  const char* name;
  std::int32_t buildValue;
  const char* stored;  // the settings file; nullptr: none
  bool ticked;
};

class BackupBoxTest : public OptionsDialogTest, public ::testing::WithParamInterface<BackupStart> {};

TEST_P(BackupBoxTest, ShowsTheSwitchThePassesReceive) {
  if (GetParam().stored) WriteFileBytes(SettingsFile(), GetParam().stored);
  Create(GetParam().buildValue);
  EXPECT_EQ(Ticked("CheckBox3"), GetParam().ticked);
  // The box and ReadBackupSwitch agree. A stored 0 unticks even against build value 1, and any
  // non-zero number such as 5 ticks. Both values that are not numbers ("on" and empty) give the
  // build value in each case.
  EXPECT_EQ(ReadBackupSwitch(settings::ProductTitle, GetParam().buildValue), GetParam().ticked ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, BackupBoxTest,
                         ::testing::Values(BackupStart{"BuildOff", 0, nullptr, false},
                                           BackupStart{"BuildOn", 1, nullptr, true},
                                           BackupStart{"StoredOff", 1, "[Updater]\nBackup=0\n", false},
                                           BackupStart{"StoredOn", 0, "[Updater]\nRevision=4\nBackup=1\n", true},
                                           BackupStart{"StoredNonZero", 0, "[Updater]\nBackup=5\n", true},
                                           BackupStart{"StoredNoNumber", 1, "[Updater]\nBackup=on\n", true},
                                           BackupStart{"StoredNoNumberOff", 0, "[Updater]\nBackup=\n", false}),
                         [](const ::testing::TestParamInfo<BackupStart>& info) { return std::string(info.param.name); });

// Apply with the box untouched creates no settings file. Cancel after unticking stores nothing,
// yet the hidden dialog keeps the box unticked, so the next Apply stores 0.
TEST_F(OptionsDialogTest, TheBackupChoiceIsStoredByApplyOnlyWhenChanged) {
  Create(1);
  ShowDialog();
  Click("SpeedButton1");
  EXPECT_FALSE(fs::exists(SettingsFile())) << "an untouched box stores nothing";

  ShowDialog();
  Child<QCheckBox>("CheckBox3").setChecked(false);
  Click("SpeedButton2");
  EXPECT_EQ(ReadBackupSwitch(settings::ProductTitle, 1), 1);

  ShowDialog();
  Click("SpeedButton1");
  EXPECT_EQ(ReadBackupSwitch(settings::ProductTitle, 1), 0);
  EXPECT_FALSE(dialog->isVisible());
}

// item is ComboBox5's index; -1 means the stored limit is kept for the passes but matches no
// listed item.
struct SpeedLimitStart {
  const char* name;
  const char* stored;  // the settings file; nullptr: none
  int item;
  std::int64_t passLimit;  // what the window's passes receive
};

class SpeedLimitBoxTest : public OptionsDialogTest, public ::testing::WithParamInterface<SpeedLimitStart> {};

TEST_P(SpeedLimitBoxTest, ShowsTheLimitThePassesReceive) {
  if (GetParam().stored) WriteFileBytes(SettingsFile(), GetParam().stored);
  Create();
  EXPECT_EQ(Item("ComboBox5"), GetParam().item);
  EXPECT_EQ(ReadSpeedLimit(settings::ProductTitle), GetParam().passLimit);
}

// 2097152 is 2 MiB and shows as item 2. A limit beyond 32 bits is still read whole. A value that
// is not a number and a negative value both give item 0 and a limit of 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, SpeedLimitBoxTest,
    ::testing::Values(SpeedLimitStart{"None", nullptr, 0, 0},
                      SpeedLimitStart{"Listed", "[Updater]\nBackup=1\nSpeedLimit=2097152\n", 2, 2097152},
                      SpeedLimitStart{"NotListed", "[Updater]\nSpeedLimit=1500000\n", -1, 1500000},
                      SpeedLimitStart{"Huge", "[Updater]\nSpeedLimit=1099511627776000\n", -1, 1099511627776000},
                      SpeedLimitStart{"NoNumber", "[Updater]\nSpeedLimit=fast\n", 0, 0},
                      SpeedLimitStart{"Negative", "[Updater]\nSpeedLimit=-5\n", 0, 0}),
    [](const ::testing::TestParamInfo<SpeedLimitStart>& info) { return std::string(info.param.name); });

TEST_F(OptionsDialogTest, TheSpeedLimitIsStoredByApplyBesideTheBackupChoice) {
  Create(1);
  ShowDialog();
  Click("SpeedButton1");
  EXPECT_FALSE(fs::exists(SettingsFile())) << "an untouched box stores nothing";

  ShowDialog();
  Child<QComboBox>("ComboBox5").setCurrentIndex(3);
  Click("SpeedButton1");
  // Item 3 stores 5 << 20, that is 5242880 bytes. The untouched backup box keeps the build's 1.
  EXPECT_EQ(ReadSpeedLimit(settings::ProductTitle), 5 << 20);
  EXPECT_EQ(ReadBackupSwitch(settings::ProductTitle, 1), 1);

  ShowDialog();
  Child<QComboBox>("ComboBox5").setCurrentIndex(1);
  Click("SpeedButton2");
  // Cancel leaves the stored limit at item 3's value.
  EXPECT_EQ(ReadSpeedLimit(settings::ProductTitle), 5 << 20);

  // A new dialog reads it back; no limit is stored as such.
  Create(1);
  EXPECT_EQ(Item("ComboBox5"), 3);
  ShowDialog();
  Child<QComboBox>("ComboBox5").setCurrentIndex(0);
  Child<QCheckBox>("CheckBox3").setChecked(false);
  Click("SpeedButton1");
  EXPECT_EQ(ReadSpeedLimit(settings::ProductTitle), 0);
  EXPECT_EQ(ReadBackupSwitch(settings::ProductTitle, 1), 0);
  const std::string stored = ReadFileBytes(SettingsFile());
  // Item 0 is written out as SpeedLimit=0 rather than removing the key.
  EXPECT_NE(stored.find("SpeedLimit=0"), std::string::npos) << stored;
}

// The player's language overrides the system's from the next start; the
// system's item stores none again.
TEST_F(OptionsDialogTest, TheLanguageChosenIsKeptAndChosenAtTheNextStart) {
  // Item 0 of ComboBox6 stands for the system's language; LanguageItem finds the item for a
  // language code.
  Create(1);
  EXPECT_EQ(Item("ComboBox6"), 0);
  ShowDialog();
  Child<QComboBox>("ComboBox6").setCurrentIndex(LanguageItem("ru"));
  Click("SpeedButton1");
  EXPECT_EQ(ReadLanguage(settings::ProductTitle), "ru");

  Create(1);
  EXPECT_EQ(Child<QComboBox>("ComboBox6").currentText().toStdString(), "Русский");
  // ChooseWindowLanguage applies the stored choice as the next start would, switching the text
  // language to "ru".
  ChooseWindowLanguage(settings::ProductTitle);
  EXPECT_EQ(TextLanguage(), "ru");

  ShowDialog();
  Child<QComboBox>("ComboBox6").setCurrentIndex(0);
  Click("SpeedButton1");
  // Choosing item 0 again stores an empty language.
  EXPECT_EQ(ReadLanguage(settings::ProductTitle), "");
  // Puts the text language back to English after ChooseWindowLanguage set it to Russian, so later
  // tests see English texts.
  SetTextLanguage("en");
}

}  // namespace
}  // namespace orv::test

namespace orv::test {
namespace {

// The release channel box: only for more than one channel, with the game
// settings moved down to make room and back; Apply keeps the choice.
TEST_F(OptionsDialogTest, ReleaseChannelBoxShowsOnlyForMoreThanOneChannel) {
  // A channel carries an id, the name shown in the box and a third field; Apply stores the id.
  const TChannel live{"live", "Live", ""};
  const TChannel beta{"beta", "Public test realm", "channels/beta"};
  Create();
  const int resolutionTop = Child<QComboBox>("ComboBox1").y();
  const int applyTop = Child<QToolButton>("SpeedButton1").y();

  dialog->ShowChannels({live});
  ShowDialog();
  // isVisibleTo checks the box relative to the dialog itself. With a single channel the box stays
  // hidden and the settings keep their place.
  EXPECT_FALSE(Child<QComboBox>("ComboBox7").isVisibleTo(dialog.get()));
  EXPECT_EQ(Child<QComboBox>("ComboBox1").y(), resolutionTop);
  // Hidden so that the next ShowDialog shows it again with the new channel list.
  dialog->hide();

  dialog->ShowChannels({live, beta});
  ShowDialog();
  QComboBox& channels = Child<QComboBox>("ComboBox7");
  ASSERT_TRUE(channels.isVisibleTo(dialog.get()));
  ASSERT_EQ(channels.count(), 2);
  EXPECT_EQ(channels.itemText(1), "Public test realm");
  EXPECT_EQ(channels.currentIndex(), 0);
  // The game settings move down by kChannelRowShift to sit below the channel box. The Apply button
  // stays where it was, and the looting box still ends above it.
  EXPECT_EQ(Child<QComboBox>("ComboBox1").y(), resolutionTop + dialoglayout::kChannelRowShift);
  EXPECT_GE(Child<QComboBox>("ComboBox1").y(), channels.geometry().bottom());
  EXPECT_EQ(Child<QToolButton>("SpeedButton1").y(), applyTop);
  EXPECT_LE(Child<QComboBox>("ComboBox4").geometry().bottom(), applyTop);

  channels.setCurrentIndex(1);
  Click("SpeedButton1");
  // The choice is stored by id and read back for this product and game folder.
  EXPECT_EQ(ReadChannel(TLauncherSettings::FromBuild().ProductTitle, game.path()), "beta");

  // Going back to one channel hides the box and moves the settings back up, even while the dialog
  // is hidden.
  dialog->ShowChannels({live});
  EXPECT_FALSE(Child<QComboBox>("ComboBox7").isVisibleTo(dialog.get()));
  EXPECT_EQ(Child<QComboBox>("ComboBox1").y(), resolutionTop);
}

}  // namespace
}  // namespace orv::test
