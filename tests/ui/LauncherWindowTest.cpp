// The whole launcher window against a local patch server: start-up, the
// first pass, Full Check, the stored revision, START, closing, the options
// dialog, the news view's rules and the details of a failed pass.
#include <gtest/gtest.h>

#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWebEngineCore/QWebEngineDownloadRequest>
#include <QtWebEngineCore/QWebEngineProfile>
#include <QtWebEngineWidgets/QWebEngineView>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QToolButton>

#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QPixmap>
#include <QtGui/QScreen>

#include <filesystem>
#include <random>
#include <regex>

#include "BuildSettings.h"
#include "UiTestSupport.h"
#include "engine/PartialDownload.h"
#include "fixtures/Loopback.h"
#include "fixtures/NginxServer.h"
#include "fixtures/PatchTree.h"
#include "i18n/Texts.h"
#include "support/RevisionStore.h"
#include "ui/behaviour/LauncherSession.h"
#include "ui/behaviour/MainWindowLayout.h"
#include "ui/qt/Frm2.h"
#include "ui/qt/ImgBtn.h"
#include "ui/qt/SystemBrowser.h"
#include "ui/qt/UnitMain.h"

namespace orv::test {
namespace {

namespace fs = std::filesystem;

constexpr int kPassTimeout = 30000;

class LauncherWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tree.SetSetting("Rev", "0");
    tree.SetSetting("ModHosts", "0");
    tree.AddFile("files_critical", "system\\core.dll", "core v2");
    tree.AddFile("files_normal", "textures\\sky.tex", "sky v2");
    WriteFileBytes(served / "upd" / "news" / "index.html", "<html><body>News</body></html>");
    fs::remove_all(SettingsFile());
    fs::remove_all(LogFile());
    SetSystemBrowserReceiver([this](const QUrl& url) { systemBrowser.push_back(url.toString().toStdString()); });
  }

  void TearDown() override {
    // The window must outlive every pass it started.
    if (window) {
      EXPECT_TRUE(QTest::qWaitFor([this] { return !window->PassRunning(); }, kPassTimeout));
    }
    window.reset();
    SetSystemBrowserReceiver({});
  }

  void Open(const std::string& patchPath = "upd/patch/", const std::string& serverConfig = "") {
    tree.Publish();
    server = std::make_unique<NginxServer>(served.path(), serverConfig);
    TLauncherSettings settings = TLauncherSettings::FromBuild();
    settings.PatchUrls = {server->Url(patchPath)};
    settings.NewsUrl = newsUrl.empty() ? server->Url("upd/news/index.html") : newsUrl;
    window = std::make_unique<TFMain>(settings);
  }

  // Waits for a pass to start (the first one starts on the timer's tick) and to end.
  void WaitForPass() {
    ASSERT_TRUE(QTest::qWaitFor([this] { return window->PassRunning(); }, 5000)) << "no pass started";
    ASSERT_TRUE(QTest::qWaitFor([this] { return !window->PassRunning(); }, kPassTimeout)) << "the pass never ended";
  }

  template <class T>
  T* Child(const char* name) {
    T* child = window->findChild<T*>(name);
    EXPECT_NE(child, nullptr) << name;
    return child;
  }
  std::string Status() { return Child<QLabel>("Label3")->text().toStdString(); }
  void Click(const char* button) { QTest::mouseClick(Child<TImgBtn>(button), Qt::LeftButton, {}, QPoint(10, 10)); }
  bool ButtonsShown() { return Child<TImgBtn>("ImgBtn1")->isVisible() && Child<TImgBtn>("ImgBtn2")->isVisible(); }
  static fs::path LogFile() { return FailureLogPath(settings::ProductTitle); }
  QWebEngineView* News() { return Child<QWebEngineView>("WebBrowser1"); }
  bool NewsShown() { return Child<QWidget>("Panel1")->isVisible() && !Child<QWidget>("NewsUnavailable")->isVisible(); }
  bool NoticeShown() {
    return Child<QWidget>("NewsUnavailable")->isVisible() && !Child<QWidget>("Panel1")->isVisible();
  }
  void RunInNews(const QString& script) { News()->page()->runJavaScript(script); }

  TempDir served;
  TempDir game;
  CurrentFolder inGame{game.path()};
  PatchTree tree{served.path()};
  std::unique_ptr<NginxServer> server;
  ErrorBoxCapture errors;
  std::unique_ptr<TFMain> window;
  std::string newsUrl;  // empty: the served news page
  std::vector<std::string> systemBrowser;  // what went to the player's browser
};

// What the player sees: the real window on the (virtual) screen, its corners
// cut away where the skin holds the key colour, its buttons hidden while a
// pass runs.
TEST_F(LauncherWindowTest, ScreenShowsTheShapedWindowAndHidesItsButtonsDuringAPass) {
  std::string slow(6000, '\0');
  std::mt19937 random(7);
  for (char& byte : slow) byte = static_cast<char>(random());  // packs to no less, so it arrives slowly
  tree.AddFile("files_normal", "textures\\slow.tex", slow);
  Open("upd/patch/", "location /upd/patch/textures/slow.tex.bz2 { limit_rate 1k; }");
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  QTest::qWait(300);
  const QRect frame = window->geometry();
  const QImage shot =
      QGuiApplication::primaryScreen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height()).toImage();
  ASSERT_EQ(shot.size(), QSize(800, 599));
  const QImage skin(":/skins/main.png");
  const QColor key = skin.pixelColor(0, 0);
  for (const QPoint corner : {QPoint(0, 0), QPoint(799, 0), QPoint(0, 598), QPoint(799, 598)}) {
    EXPECT_EQ(skin.pixelColor(corner), key) << "the skin's corner holds the key colour";
    EXPECT_NE(shot.pixelColor(corner), key) << "the key colour shows on screen at " << corner.x() << "," << corner.y();
  }
  const QPoint frameEdge(400, 5);  // the frame's top edge, outside every child control
  EXPECT_NE(skin.pixelColor(frameEdge), key);
  EXPECT_EQ(shot.pixelColor(frameEdge), skin.pixelColor(frameEdge)) << "the skin is painted as drawn";

  bool hiddenDuringPass = false;
  // The download line while the slow file comes, with its speed.
  const std::regex figures("[0-9.]+ (bytes|KB) of [0-9.]+ (bytes|KB), [0-9.]+ (bytes|KB)/s(, .* left)?");
  bool figuresShown = false;
  ASSERT_TRUE(QTest::qWaitFor([this] { return window->PassRunning(); }, 5000));
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        hiddenDuringPass = hiddenDuringPass || (!ButtonsShown() && window->PassRunning());
        figuresShown = figuresShown || std::regex_match(Child<QLabel>("Label4")->text().toStdString(), figures);
        return !window->PassRunning();
      },
      kPassTimeout));
  EXPECT_TRUE(hiddenDuringPass);
  EXPECT_TRUE(ButtonsShown());
  EXPECT_EQ(ReadFileBytes(game / "textures" / "slow.tex"), slow);
  EXPECT_TRUE(figuresShown);
  const std::string summary = Child<QLabel>("Label4")->text().toStdString();
  EXPECT_TRUE(std::regex_match(summary, std::regex("Downloaded [0-9.]+ (bytes|KB) in [0-9]+ s"))) << summary;
}

// The pause button while a slow file comes: it pauses, shows Resume, and
// the same button lets the pass go on to its end.
TEST_F(LauncherWindowTest, PauseShowsDuringAPassAndTheSameButtonGoesOn) {
  std::string slow(8000, '\0');
  std::mt19937 random(3);
  for (char& byte : slow) byte = static_cast<char>(random());
  tree.AddFile("files_normal", "textures\\slow.tex", slow);
  Open("upd/patch/", "location /upd/patch/textures/slow.tex.bz2 { limit_rate 2k; }");
  EXPECT_FALSE(Child<TImgBtn>("ImgBtn6")->isVisible()) << "no pass runs yet";
  ASSERT_TRUE(QTest::qWaitFor([this] { return Status() == "Downloading textures\\slow.tex"; }, 10000)) << Status();
  ASSERT_TRUE(Child<TImgBtn>("ImgBtn6")->isVisible());
  Click("ImgBtn6");
  EXPECT_EQ(Status(), "Update paused");
  EXPECT_FALSE(Child<TImgBtn>("ImgBtn6")->isVisible());
  EXPECT_TRUE(Child<TImgBtn>("ImgBtn7")->isVisible());
  QTest::qWait(500);
  EXPECT_EQ(Status(), "Update paused");
  EXPECT_TRUE(window->PassRunning());
  Click("ImgBtn7");
  EXPECT_EQ(Status(), "Downloading textures\\slow.tex");
  WaitForPass();
  EXPECT_EQ(Status(), "All the files have been updated");
  EXPECT_EQ(ReadFileBytes(game / "textures" / "slow.tex"), slow);
  EXPECT_FALSE(Child<TImgBtn>("ImgBtn6")->isVisible());
  EXPECT_FALSE(Child<TImgBtn>("ImgBtn7")->isVisible());
  EXPECT_TRUE(errors.messages.empty());
}

TEST_F(LauncherWindowTest, FirstPassUpdatesFromNoRevisionThenFullCheckStartsFromTheNewOne) {
  Open();
  EXPECT_EQ(Status(), "Loading...");
  EXPECT_FALSE(Child<QWidget>("Panel1")->isVisible());
  EXPECT_TRUE(ButtonsShown());
  QSignalSpy newsLoads(Child<QWebEngineView>("WebBrowser1"), &QWebEngineView::loadStarted);

  WaitForPass();
  EXPECT_EQ(Status(), "All the files have been updated");
  EXPECT_TRUE(ButtonsShown());
  // Revision 0 is newer than none (-1): the normal files were checked too.
  EXPECT_EQ(ReadFileBytes(game / "system" / "core.dll"), "core v2");
  EXPECT_EQ(ReadFileBytes(game / "textures" / "sky.tex"), "sky v2");
  EXPECT_EQ(RevisionStore(settings::ProductTitle, game.path()).Read(), 0);
  ASSERT_TRUE(QTest::qWaitFor([this] { return Child<QWidget>("Panel1")->isVisible(); }, 20000));
  for (const char* strip : {"Image2", "Image3", "Image4"}) EXPECT_TRUE(Child<QWidget>(strip)->isVisible()) << strip;

  // Full Check starts from the revision just applied: nothing newer to store.
  fs::remove(SettingsFile());
  WriteFileBytes(game / "textures" / "sky.tex", "damaged");
  Click("ImgBtn2");
  WaitForPass();
  EXPECT_EQ(Status(), "All the files have been updated");
  EXPECT_EQ(ReadFileBytes(game / "textures" / "sky.tex"), "sky v2");
  EXPECT_FALSE(fs::exists(SettingsFile()));
  EXPECT_EQ(newsLoads.count(), 1);
  EXPECT_FALSE(Child<QLabel>("DetailsLink")->isVisible()) << "a good pass offers no details";
  EXPECT_FALSE(fs::exists(LogFile()));
  EXPECT_TRUE(errors.messages.empty());
}

TEST_F(LauncherWindowTest, FullCheckBeforeTheFirstTickKeepsTheTimerFromStartingASecondPass) {
  // A slow download keeps the Full Check pass running past the tick.
  std::mt19937 noise(7);  // random bytes, so that packing keeps them large
  std::string big(48 * 1024, '\0');
  for (char& byte : big) byte = static_cast<char>(noise());
  tree.AddFile("files_critical", "big.dat", big);
  Open("upd/patch/", "location /upd/patch/ { limit_rate 16k; }");
  Click("ImgBtn2");
  ASSERT_TRUE(window->PassRunning());
  QSignalSpy newsLoads(Child<QWebEngineView>("WebBrowser1"), &QWebEngineView::loadStarted);
  ASSERT_TRUE(newsLoads.wait(5000)) << "the timer never ticked";
  EXPECT_TRUE(window->PassRunning());
  ASSERT_TRUE(QTest::qWaitFor([this] { return !window->PassRunning(); }, kPassTimeout));
  EXPECT_EQ(Status(), "All the files have been updated");
  // A second pass would have found the game folder busy and failed.
  EXPECT_FALSE(fs::exists(LogFile())) << ReadIfPresent(LogFile());
  EXPECT_FALSE(QTest::qWaitFor([this] { return window->PassRunning(); }, 1500));
}

// The status line shows what the list, a server or a file name says as it
// is: a text that looks like markup is never drawn as formatting.
TEST_F(LauncherWindowTest, TheStatusLineShowsMarkupAsPlainText) {
  Open();
  WaitForPass();
  const QString markup = "<b>core.dll</b> &amp; <a href=\"http://example.org\">more</a>";
  window->FrontEnd().ShowStatus(markup.toStdString());
  QLabel* status = Child<QLabel>("Label3");
  EXPECT_EQ(status->text(), markup);
  // Drawn as markup it would be "core.dll & more", far narrower.
  EXPECT_GE(status->sizeHint().width(), status->fontMetrics().horizontalAdvance(markup));
}

// The pseudo-language's longer texts stay in their places: the gauges'
// captions clear of the gauges, the status line within its width.
TEST_F(LauncherWindowTest, PseudoLanguageTextsFitTheMainWindow) {
  SetTextLanguage("qps");
  Open();
  WaitForPass();
  for (const char* name : {"Label1", "Label2"}) {
    QLabel* caption = Child<QLabel>(name);
    EXPECT_LE(caption->geometry().right(), mainlayout::kGaugeCaptionsEnd) << caption->text().toStdString();
    EXPECT_LE(caption->sizeHint().width(), caption->width()) << caption->text().toStdString();
  }
  // The buttons' words are the window's, in the language, over text-free pictures.
  for (const char* name : {"ImgBtn1", "ImgBtn2", "ImgBtn3", "ImgBtn6", "ImgBtn7"})
    EXPECT_TRUE(Child<TImgBtn>(name)->ShownCaption().startsWith("[")) << name;
  window->FrontEnd().ShowStatus(Tr("Checking {file}", {{"file", "data/maps/a-rather-long-folder/" + std::string(80, 'x')}}));
  QLabel* status = Child<QLabel>("Label3");
  EXPECT_TRUE(status->text().endsWith(QChar(0x2026))) << status->text().toStdString();
  EXPECT_LE(status->sizeHint().width(), status->width()) << status->text().toStdString();
  SetTextLanguage("en");
}

TEST_F(LauncherWindowTest, AFailedPassShowsUpdateFailedLogsWhyAndOffersTheDetailsUntilAGoodPass) {
  Open();
  fs::remove(served / "upd" / "patch" / "files.lst.bz2");  // before the first tick
  WaitForPass();
  EXPECT_EQ(Status(), "Update Failed");
  EXPECT_TRUE(ButtonsShown());
  // The log names the list that could not be had.
  const std::string listUrl = server->Url("upd/patch/files.lst.bz2");
  EXPECT_NE(ReadIfPresent(LogFile()).find(listUrl), std::string::npos) << ReadIfPresent(LogFile());
  EXPECT_FALSE(fs::exists(SettingsFile()));

  auto* link = Child<QLabel>("DetailsLink");
  ASSERT_TRUE(link->isVisible());
  EXPECT_GE(link->x(), Child<QLabel>("Label3")->x() + 215) << "beside the centred status text";
  QTest::mouseClick(link, Qt::LeftButton, {}, link->rect().center());
  auto* box = window->findChild<QWidget*>("FailureDetails");
  ASSERT_TRUE(box && box->isVisible());
  const QString causes = box->findChild<QPlainTextEdit*>("Causes")->toPlainText();
  EXPECT_TRUE(causes.contains(QString::fromStdString(listUrl))) << causes.toStdString();
  EXPECT_NE(ReadIfPresent(LogFile()).find(causes.toStdString()), std::string::npos) << "the log's own text";
  EXPECT_EQ(box->findChild<QPlainTextEdit*>("LogPath")->toPlainText().toStdString(), LogFile().string());

  QGuiApplication::clipboard()->clear();
  QTest::mouseClick(box->findChild<QToolButton*>("Copy"), Qt::LeftButton);
  const std::string copied = QGuiApplication::clipboard()->text().toStdString();
  const std::string logLine = ReadIfPresent(LogFile());
  const std::string time = logLine.substr(0, logLine.find("  "));
  EXPECT_EQ(copied, "Update failed: " + causes.toStdString() + "\nTime: " + time + "\nProduct: " +
                        settings::ProductTitle + "\nUpdater version: " + settings::UpdaterVersion +
                        "\nPatch URL: " + server->Url("upd/patch/") + "\nLog file: " + LogFile().string() + "\n");
  QTest::keyClick(box, Qt::Key_Escape);
  EXPECT_FALSE(box->isVisible());
  QTest::mouseClick(link, Qt::LeftButton, {}, link->rect().center());
  ASSERT_TRUE(box->isVisible());
  QTest::mouseClick(box->findChild<TImgBtn*>("Close"), Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_FALSE(box->isVisible());

  tree.Publish();
  Click("ImgBtn2");
  WaitForPass();
  EXPECT_EQ(Status(), "All the files have been updated");
  EXPECT_FALSE(link->isVisible());
}

TEST_F(LauncherWindowTest, ARevisionThatCannotBeStoredIsStillUsedByTheNextPass) {
  fs::create_directories(SettingsFile());  // a folder where the file belongs
  Open();
  WaitForPass();
  EXPECT_EQ(Status(), "Update Failed");
  EXPECT_NE(ReadIfPresent(LogFile()).find("Cannot store the revision"), std::string::npos);
  fs::remove(LogFile());
  Click("ImgBtn2");
  WaitForPass();
  // Revision 0 was kept in memory, so this pass has nothing newer to store.
  EXPECT_EQ(Status(), "");
  EXPECT_FALSE(fs::exists(LogFile())) << ReadIfPresent(LogFile());

  // Once the obstacle is gone, the next newer revision is stored.
  fs::remove_all(SettingsFile());
  tree.SetSetting("Rev", "1");
  tree.Publish();
  Click("ImgBtn2");
  WaitForPass();
  EXPECT_EQ(RevisionStore(settings::ProductTitle, game.path()).Read(), 1);
}

TEST_F(LauncherWindowTest, AStoredRevisionOfAnotherKindIsShownAndStartUpGoesOn) {
  WriteFileBytes(SettingsFile(), "[Updater]\nRevision=@ByteArray(3)\n");
  WriteFileBytes(game / "textures" / "sky.tex", "damaged");
  Open();
  ASSERT_EQ(errors.messages.size(), 1u);
  EXPECT_TRUE(errors.messages[0].contains("neither text nor a number")) << errors.messages[0].toStdString();
  EXPECT_TRUE(window->isVisible());
  WaitForPass();
  // The pass started from revision 0, so revision 0 was not newer: normal
  // files are looked at, not checked.
  EXPECT_EQ(ReadFileBytes(game / "textures" / "sky.tex"), "damaged");
  EXPECT_EQ(ReadFileBytes(game / "system" / "core.dll"), "core v2");
}

TEST_F(LauncherWindowTest, StartRunsTheGameAndCloses) {
  Open();
  WaitForPass();
  const fs::path mark = served / "started";
  WriteFileBytes(game / "system" / "orv.exe", "#!/bin/sh\ntouch '" + mark.string() + "'\necho >> '" +
                                                   mark.string() + "'\n");
  fs::permissions(game / "system" / "orv.exe", fs::perms::owner_all, fs::perm_options::add);
  Click("ImgBtn1");
  EXPECT_EQ(WaitForLine(mark, 10000), "\n");
  EXPECT_FALSE(window->isVisible());
  EXPECT_TRUE(errors.messages.empty());
}

TEST_F(LauncherWindowTest, StartWithoutTheGameExplainsAndStaysOpen) {
  Open();
  WaitForPass();
  Click("ImgBtn1");
  ASSERT_EQ(errors.messages.size(), 1u);
  EXPECT_TRUE(errors.messages[0].contains("is missing")) << errors.messages[0].toStdString();
  EXPECT_TRUE(window->isVisible());
}

TEST_F(LauncherWindowTest, CancelAndTheCloseCrossCloseTheWindow) {
  for (const char* button : {"ImgBtn3", "ImgBtn4"}) {
    Open();
    WaitForPass();
    Click(button);
    EXPECT_FALSE(window->isVisible()) << button;
  }
}

// Closing while a pass downloads stops the pass cleanly before the window
// goes: old files whole, nothing of the pass left in the game folder but
// what arrived of the file it was fetching, for the next pass to go on with.
TEST_F(LauncherWindowTest, ClosingDuringAPassStopsItCleanlyFirst) {
  std::string big(2 << 20, '\0');
  // Bytes bzip2 cannot shrink, so the packed file is as slow to fetch as the file is large.
  std::uint32_t seed = 7;
  for (char& byte : big) byte = static_cast<char>((seed = seed * 1103515245u + 12345u) >> 16);
  tree.AddFile("files_critical", "big.dat", big);
  WriteFileBytes(game / "big.dat", "old big");
  Open("upd/patch/", "location = /upd/patch/big.dat.bz2 { limit_rate 100k; }");
  ASSERT_TRUE(QTest::qWaitFor([this] { return Status() == "Downloading big.dat"; }, 10000)) << Status();
  window->close();
  EXPECT_FALSE(window->PassRunning()) << "the window went before its pass";
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(Status(), "Update cancelled");
  EXPECT_EQ(ReadFileBytes(game / "big.dat"), "old big");
  const std::string key =
      TPartialDownload::KeyFor(Md5Of(big), static_cast<std::int64_t>(fs::file_size(tree.PackedFile("big.dat"))));
  if (fs::exists(game / ".updater-work")) {
    for (const std::string& name : SortedNames(game / ".updater-work"))
      EXPECT_EQ(TPartialDownload::KeyOf(name), key) << name;
  }
}

TEST_F(LauncherWindowTest, TheOptionsButtonOpensTheDialogWhoseChoicesReachTheFileAndTheNextPass) {
  const fs::path options = game / "system" / "option.ini";
  WriteFileBytes(options, "[Video]\r\nGamePlayViewportX=800\r\nGamePlayViewportY=600\r\n");
  Open();
  TForm1 dialog(*window);
  window->AttachOptionsDialog(dialog);
  WaitForPass();
  EXPECT_FALSE(dialog.isVisible());
  Click("ImgBtn5");
  EXPECT_FALSE(window->isEnabled());
  ASSERT_TRUE(dialog.isVisible());
  EXPECT_EQ(dialog.size(), QSize(220, 328));
  EXPECT_EQ(dialog.pos(), window->pos() + QPoint((800 - 220) / 2, (599 - 328) / 2));
  dialog.findChild<QComboBox*>("ComboBox1")->setCurrentIndex(2);
  dialog.findChild<QCheckBox*>("CheckBox3")->setChecked(true);
  QTest::mouseClick(dialog.findChild<QToolButton*>("SpeedButton1"), Qt::LeftButton);
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_TRUE(window->isEnabled());
  EXPECT_EQ(ReadFileBytes(options),
            "[Video]\r\nGamePlayViewportX=1024\r\nGamePlayViewportY=768\r\n"
            "IsKeepMinFrameRate=true\r\nStartupFullScreen=false\r\n[Game]\r\nPartyLooting=0\r\n");

  // The first pass made no backup; the next one keeps the file it replaces.
  EXPECT_FALSE(fs::exists(game / "backup"));
  WriteFileBytes(game / "textures" / "sky.tex", "damaged");
  Click("ImgBtn2");
  WaitForPass();
  EXPECT_EQ(ReadFileBytes(game / "textures" / "sky.tex"), "sky v2");
  EXPECT_EQ(ReadFileBytes(game / "backup" / "textures" / "sky.tex"), "damaged");
  EXPECT_TRUE(errors.messages.empty());
}

// The news view keeps to the news site: other sites go to the player's own
// browser, everything else nowhere, and the view stays on the news page.
TEST_F(LauncherWindowTest, TheNewsViewKeepsToTheNewsSite) {
  WriteFileBytes(served / "upd" / "news" / "index.html",
                 "<html><body>News"
                 "<a id=same href='notes.html'>notes</a>"
                 "<a id=foreign href='http://forum.example.org/board'>forum</a>"
                 "<a id=file href='file:///etc/hostname'>file</a>"
                 "<a id=download href='patch.zip' download>download</a>"
                 "</body></html>");
  WriteFileBytes(served / "upd" / "news" / "notes.html", "<html><body>Notes</body></html>");
  WriteFileBytes(served / "upd" / "news" / "patch.zip", "zip");
  Open();
  ASSERT_TRUE(QTest::qWaitFor([this] { return NewsShown(); }, 20000));
  const QUrl home = News()->url();
  std::vector<QWebEngineDownloadRequest::DownloadState> downloads;
  QObject::connect(News()->page()->profile(), &QWebEngineProfile::downloadRequested, window.get(),
                   [&downloads](QWebEngineDownloadRequest* download) { downloads.push_back(download->state()); });

  RunInNews("document.getElementById('foreign').click()");
  ASSERT_TRUE(QTest::qWaitFor([this] { return !systemBrowser.empty(); }, 5000));
  RunInNews("window.open('http://forum.example.org/popup')");
  RunInNews("window.open('file:///etc/hostname')");
  ASSERT_TRUE(QTest::qWaitFor([this] { return systemBrowser.size() >= 2; }, 5000));
  RunInNews("document.getElementById('file').click()");
  RunInNews("document.getElementById('download').click()");
  ASSERT_TRUE(QTest::qWaitFor([&downloads] { return !downloads.empty(); }, 5000)) << "no download was asked for";
  QTest::qWait(500);
  EXPECT_EQ(systemBrowser,
            (std::vector<std::string>{"http://forum.example.org/board", "http://forum.example.org/popup"}));
  EXPECT_EQ(downloads, (std::vector{QWebEngineDownloadRequest::DownloadCancelled}));
  EXPECT_EQ(News()->url(), home);
  EXPECT_TRUE(NewsShown());

  RunInNews("document.getElementById('same').click()");
  ASSERT_TRUE(QTest::qWaitFor([this] { return News()->url().fileName() == "notes.html"; }, 5000));
  EXPECT_EQ(systemBrowser.size(), 2u);

  // The view's menu offers nothing but reload.
  const QList<QMenu*> menus = News()->findChildren<QMenu*>();
  ASSERT_EQ(menus.size(), 1);
  QSignalSpy shown(menus[0], &QMenu::aboutToShow);
  QWidget* surface = News()->focusProxy();  // where the engine takes the mouse
  ASSERT_NE(surface, nullptr);
  QTest::mouseClick(surface, Qt::RightButton, {}, QPoint(300, 300));
  EXPECT_TRUE(shown.wait(5000)) << "a right click shows the menu";
  ASSERT_EQ(menus[0]->actions().size(), 1);
  EXPECT_EQ(menus[0]->actions()[0], News()->pageAction(QWebEnginePage::Reload));
  menus[0]->close();
}

// The news area shows the skin's notice instead of the engine's error page,
// and the pass goes on as ever.
TEST_F(LauncherWindowTest, TheNewsAreaShowsTheSkinsNoticeWhenTheNewsCannotBeHad) {
  const int deadPort = FreePort();
  for (const bool deadServer : {false, true}) {
    newsUrl = deadServer ? "http://127.0.0.1:" + std::to_string(deadPort) + "/upd/news/index.html" : "";
    if (!deadServer) fs::remove(served / "upd" / "news" / "index.html");  // 404
    Open();
    WaitForPass();
    EXPECT_NE(Status(), "Update Failed") << ReadIfPresent(LogFile());
    EXPECT_TRUE(ButtonsShown());
    ASSERT_TRUE(QTest::qWaitFor([this] { return NoticeShown(); }, 20000)) << "dead server: " << deadServer;
    EXPECT_EQ(Child<QLabel>("NewsUnavailable")->text(), "News are not available right now");
    for (const char* strip : {"Image2", "Image3", "Image4"}) EXPECT_TRUE(Child<QWidget>(strip)->isVisible()) << strip;
    window.reset();
  }
}

}  // namespace
}  // namespace orv::test
