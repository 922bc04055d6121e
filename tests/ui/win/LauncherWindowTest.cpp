// The Windows launcher window over a game folder and a loopback patch
// server: the first pass on the timer, Full Check, START, the revision in
// the registry, the news view and its rule, the failure details, the
// desktop shortcut.
#include <gtest/gtest.h>

#include <windows.h>
// After <windows.h>, which they build on.
#include <exdispid.h>
#include <shlobj.h>

#include <filesystem>
#include <map>
#include <memory>

#include "BuildSettings.h"
#include "WinTestSupport.h"
#include "fixtures/CurrentFolder.h"
#include "fixtures/NginxServer.h"
#include "fixtures/PatchTree.h"
#include "fixtures/TempDir.h"
#include "support/RevisionStore.h"
#include "support/platform/win/WideText.h"
#include "ui/win/BrowserEmulation.h"
#include "ui/win/FailureDetailsBox.h"
#include "ui/win/Frm2.h"
#include "ui/win/SystemBrowser.h"
#include "ui/win/UnitMain.h"

namespace orv::test {
namespace {

namespace fs = std::filesystem;

constexpr int kPassTimeout = 60000;
const std::string kTitle = settings::ProductTitle;

class WinLauncherWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tree.SetSetting("Rev", "0");
    tree.SetSetting("ModHosts", "0");
    win::SetSystemBrowserReceiver([this](const std::string& url) { systemBrowser.push_back(url); });
  }
  void TearDown() override {
    // The window must outlive every pass it started.
    if (window) {
      EXPECT_TRUE(PumpUntil([this] { return !window->PassRunning(); }, kPassTimeout, window.get()));
    }
    window.reset();
    win::SetSystemBrowserReceiver({});
  }

  void Open(const std::string& patchPath = "upd/patch/", std::chrono::milliseconds newsTimeout = kNewsPageTimeout) {
    tree.Publish();
    WriteFileBytes(served / "upd" / "news" / "index.html", "<html><body>News</body></html>");
    server = std::make_unique<NginxServer>(served.path());
    settings.PatchUrls = {server->Url(patchPath)};
    settings.NewsUrl = newsUrl.empty() ? server->Url("upd/news/index.html") : newsUrl;
    window = std::make_unique<win::TFMain>(settings, newsTimeout);
  }

  // Waits for the first pass, which starts on the timer's tick and clears
  // "Loading...", or for the one a click started, to end.
  void WaitForPass() {
    ASSERT_TRUE(Pump([this] { return Status() != "Loading..." && !window->PassRunning(); }, kPassTimeout))
        << "no pass ended";
  }
  bool Pump(const std::function<bool()>& done, int milliseconds) {
    return PumpUntil(done, milliseconds, window.get());
  }
  void Click(int button) { SendMessageW(window->Button(button).Handle(), BM_CLICK, 0, 0); }
  std::string Status() { return window->StatusLabel().Text(); }
  bool ButtonsShown() { return window->Button(1).Visible() && window->Button(2).Visible(); }

  // The folder's revision as the registry holds it: its type and number.
  std::pair<DWORD, DWORD> StoredRevision() {
    const std::wstring value = platform::Widen(RevisionKey(game.path()));
    DWORD type = 0;
    DWORD number = 0;
    DWORD size = sizeof number;
    const std::wstring key = L"Software\\" + platform::Widen(kTitle) + L"\\Updater";
    if (RegGetValueW(HKEY_CURRENT_USER, key.c_str(), value.c_str(), RRF_RT_REG_DWORD, &type, &number, &size) !=
        ERROR_SUCCESS)
      return {REG_NONE, 0};
    return {type, number};
  }

  ComApartment com;
  CleanPlayerChoices choices{kTitle};
  TempDir served;
  TempDir game;
  CurrentFolder inGame{game.path()};
  PatchTree tree{served.path()};
  std::unique_ptr<NginxServer> server;
  ErrorBoxCapture errors;
  TLauncherSettings settings = TLauncherSettings::FromBuild();
  std::unique_ptr<win::TFMain> window;
  std::string newsUrl;  // empty: the served news page
  std::vector<std::string> systemBrowser;  // what went to the player's browser
};

TEST_F(WinLauncherWindowTest, PassesReportToTheWindowAndTheNewRevisionLandsInTheRegistry) {
  tree.SetSetting("Rev", "7");
  tree.AddFile("files_normal", "textures\\sky.dds", "sky v1");
  Open();
  EXPECT_EQ(Status(), "Loading...");
  WaitForPass();
  EXPECT_EQ(Status(), "All the files have been updated");
  EXPECT_EQ(ReadFileBytes(game / "textures" / "sky.dds"), "sky v1");
  EXPECT_EQ(StoredRevision(), std::make_pair(DWORD{REG_DWORD}, DWORD{7}));
  EXPECT_TRUE(ButtonsShown());
  EXPECT_EQ(window->TotalGauge().Model().MaxValue(), 1) << "one file queued";
  EXPECT_TRUE(window->DownloadLabel().Text().starts_with("Downloaded ")) << window->DownloadLabel().Text();
  EXPECT_FALSE(window->DetailsLink().Visible());
  EXPECT_TRUE(errors.messages.empty()) << errors.messages.front();

  // The same revision again: only Full Check looks at the normal files.
  WriteFileBytes(game / "textures" / "sky.dds", "damaged");
  Click(2);
  WaitForPass();
  EXPECT_EQ(Status(), "All the files have been updated");
  EXPECT_EQ(ReadFileBytes(game / "textures" / "sky.dds"), "sky v1");
  EXPECT_EQ(StoredRevision().second, 7u);
  EXPECT_TRUE(ButtonsShown());
}

TEST_F(WinLauncherWindowTest, StartStartsTheGameInItsSystemFolderAndCloses) {
  Open();
  WaitForPass();
  Click(1);
  ASSERT_EQ(errors.messages.size(), 1u);
  EXPECT_NE(errors.messages[0].find("is missing: press Full Check"), std::string::npos) << errors.messages[0];
  EXPECT_TRUE(IsWindow(window->Handle())) << "the window stays when nothing started";

  fs::create_directories(game / "system");
  fs::copy_file(STAND_IN_GAME, game / "system" / "orv.exe");
  Click(1);
  EXPECT_FALSE(IsWindow(window->Handle()));
  const fs::path mark = game / "system" / "started.txt";
  ASSERT_TRUE(PumpUntil([&] { return fs::exists(mark) && ReadFileBytes(mark).find('\n') != std::string::npos; }, 20000));
  EXPECT_EQ(fs::path(ReadFileBytes(mark).substr(0, ReadFileBytes(mark).find('\n'))), game / "system");
}

TEST_F(WinLauncherWindowTest, NewsIsAskedForOnTheTickAndTheSkinsNoticeShowsWhenNoPageComes) {
  Open("upd/patch/", std::chrono::milliseconds(3000));
  EXPECT_FALSE(IsWindowVisible(window->NewsPanel()));
  EXPECT_FALSE(window->NewsNotice().Visible());
  ASSERT_TRUE(Pump([this] { return server->Requests("upd/news/index.html") > 0; }, 10000)) << server->AccessLog();
  // No HTML engine under Wine shows the page: whatever the control makes of
  // it, the launcher shows its own notice or the page, never nothing.
  ASSERT_TRUE(Pump([this] { return window->NewsNotice().Visible() || IsWindowVisible(window->NewsPanel()); }, 10000));
  EXPECT_NE(window->NewsNotice().Visible(), IsWindowVisible(window->NewsPanel()) != FALSE);
  WaitForPass();
  EXPECT_EQ(server->Requests("upd/news/index.html"), 1) << "Full Check does not reload the news";
}

TEST_F(WinLauncherWindowTest, ADeadNewsServerShowsTheNotice) {
  newsUrl = "http://127.0.0.1:9/upd/news/index.html";
  Open("upd/patch/", std::chrono::milliseconds(3000));
  ASSERT_TRUE(Pump([this] { return window->NewsNotice().Visible(); }, 10000));
  EXPECT_FALSE(IsWindowVisible(window->NewsPanel()));
  EXPECT_EQ(window->NewsNotice().Text(), kNewsUnavailableText.Shown());
}

// The control's events as it sends them: the page's origin stays, another
// site opens in the player's browser only after the player's own click or
// as a new window, any other scheme and downloads are refused.
TEST_F(WinLauncherWindowTest, NewsNavigationFollowsTheRuleThroughTheControlsEvents) {
  newsUrl = "http://news.example:8080/upd/news/index.html";
  Open();
  win::TNewsBrowser& news = window->News();
  ASSERT_NE(news.Browser(), nullptr) << "the system has no WebBrowser control";
  IDispatch* topLevel = nullptr;
  news.Browser()->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&topLevel));

  struct Case {
    const char* url;
    bool clicked;
    bool cancelled;
    bool toSystemBrowser;
  };
  const Case cases[] = {
      {"http://news.example:8080/upd/news/patch-notes.html", true, false, false},
      {"http://forum.example/thread/1", true, true, true},
      {"http://forum.example/pushed-by-a-script", false, true, false},
      {"http://news.example:8081/other-port", false, true, false},
      {"file:///C:/windows/win.ini", true, true, false},
      {"javascript:alert(1)", true, true, false},
  };
  for (const Case& c : cases) {
    systemBrowser.clear();
    if (c.clicked) {
      MSG click{news.Host(), WM_LBUTTONUP, 0, 0, 0, {}};
      EXPECT_FALSE(news.PreTranslate(click)) << "a click reaches the page";
    }
    BSTR url = SysAllocString(platform::Widen(c.url).c_str());
    VARIANT urlValue;
    urlValue.vt = VT_BSTR;
    urlValue.bstrVal = url;
    VARIANT_BOOL cancel = VARIANT_FALSE;
    VARIANT args[7] = {};  // in reverse: cancel, headers, post data, target, flags, URL, frame
    args[0].vt = VT_BYREF | VT_BOOL;
    args[0].pboolVal = &cancel;
    args[5].vt = VT_BYREF | VT_VARIANT;
    args[5].pvarVal = &urlValue;
    args[6].vt = VT_DISPATCH;
    args[6].pdispVal = topLevel;
    DISPPARAMS params{args, nullptr, 7, 0};
    news.BrowserEvent(DISPID_BEFORENAVIGATE2, params);
    SysFreeString(url);
    EXPECT_EQ(cancel == VARIANT_TRUE, c.cancelled) << c.url;
    EXPECT_EQ(systemBrowser, c.toSystemBrowser ? std::vector<std::string>{c.url} : std::vector<std::string>{})
        << c.url;
  }

  // window.open and target=_blank: never a window of the launcher's own.
  systemBrowser.clear();
  BSTR opened = SysAllocString(L"https://shop.example/");
  VARIANT_BOOL cancel = VARIANT_FALSE;
  VARIANT newWindow[5] = {};  // in reverse: URL, opener's URL, flags, cancel, new window
  newWindow[0].vt = VT_BSTR;
  newWindow[0].bstrVal = opened;
  newWindow[3].vt = VT_BYREF | VT_BOOL;
  newWindow[3].pboolVal = &cancel;
  DISPPARAMS params{newWindow, nullptr, 5, 0};
  news.BrowserEvent(DISPID_NEWWINDOW3, params);
  SysFreeString(opened);
  EXPECT_EQ(cancel, VARIANT_TRUE);
  EXPECT_EQ(systemBrowser, std::vector<std::string>{"https://shop.example/"});

  // A download started by the page.
  cancel = VARIANT_FALSE;
  VARIANT download[2] = {};  // in reverse: cancel, active document
  download[0].vt = VT_BYREF | VT_BOOL;
  download[0].pboolVal = &cancel;
  download[1].vt = VT_BOOL;
  download[1].boolVal = VARIANT_FALSE;
  DISPPARAMS downloadParams{download, nullptr, 2, 0};
  news.BrowserEvent(DISPID_FILEDOWNLOAD, downloadParams);
  EXPECT_EQ(cancel, VARIANT_TRUE);

  // The view's context menu is the launcher's, not the control's.
  MSG rightPress{news.Host(), WM_RBUTTONDOWN, 0, 0, 0, {}};
  EXPECT_TRUE(news.PreTranslate(rightPress));
  topLevel->Release();
}

// The values under a registry key, by name, with their DWORD data (0 for another type).
std::map<std::wstring, DWORD> RegistryValues(HKEY root, const wchar_t* keyName) {
  std::map<std::wstring, DWORD> values;
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, keyName, 0, KEY_READ, &key) != ERROR_SUCCESS) return values;
  for (DWORD index = 0;; ++index) {
    wchar_t name[512];
    DWORD nameLength = 512;
    DWORD type = 0;
    DWORD data = 0;
    DWORD size = sizeof data;
    const LSTATUS status =
        RegEnumValueW(key, index, name, &nameLength, nullptr, &type, reinterpret_cast<BYTE*>(&data), &size);
    if (status == ERROR_NO_MORE_ITEMS) break;
    values[std::wstring(name, nameLength)] = status == ERROR_SUCCESS && type == REG_DWORD ? data : 0;
  }
  RegCloseKey(key);
  return values;
}

// The news view asks for the newest document mode for this program's own
// file name, per user only, and leaves every other program's value alone.
TEST_F(WinLauncherWindowTest, TheNewsViewAsksForTheNewestDocumentModeForItsOwnProgramOnly) {
  const std::wstring own = win::OwnProgramFileName();
  ASSERT_EQ(own, L"win_window_tests.exe");
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, win::kBrowserEmulationKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &key, nullptr),
            ERROR_SUCCESS);
  RegDeleteValueW(key, own.c_str());
  const DWORD otherMode = 8000;
  RegSetValueExW(key, L"another-program.exe", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&otherMode),
                 sizeof otherMode);
  std::map<std::wstring, DWORD> expected = RegistryValues(HKEY_CURRENT_USER, win::kBrowserEmulationKey);
  const auto machineWide = RegistryValues(HKEY_LOCAL_MACHINE, win::kBrowserEmulationKey);

  Open();
  expected[own] = 11001;
  EXPECT_EQ(RegistryValues(HKEY_CURRENT_USER, win::kBrowserEmulationKey), expected);
  EXPECT_EQ(RegistryValues(HKEY_LOCAL_MACHINE, win::kBrowserEmulationKey), machineWide);
  RegDeleteValueW(key, L"another-program.exe");
  RegCloseKey(key);
}

// The control's own shortcuts out of the news page. (Its drop target is
// switched off too, but Wine's control reports none either way; a link that
// still arrived would meet the navigation rule as one no click asked for.)
TEST_F(WinLauncherWindowTest, TheNewsViewRefusesTheControlsShortcuts) {
  Open();
  win::TNewsBrowser& news = window->News();
  ASSERT_NE(news.Browser(), nullptr) << "the system has no WebBrowser control";

  struct Case {
    WPARAM key;
    bool control;
    bool refused;
  };
  const Case cases[] = {
      {'N', true, true}, {'O', true, true}, {'P', true, true}, {'L', true, true},
      {'S', true, true}, {'N', false, false}, {'C', true, false},  // typing and copying stay the page's
  };
  BYTE keys[256];
  GetKeyboardState(keys);
  for (const Case& c : cases) {
    keys[VK_CONTROL] = c.control ? 0x80 : 0;
    SetKeyboardState(keys);
    MSG press{news.Host(), WM_KEYDOWN, c.key, 0, 0, {}};
    EXPECT_EQ(news.PreTranslate(press), c.refused) << (c.control ? "Ctrl+" : "") << static_cast<char>(c.key);
  }
  keys[VK_CONTROL] = 0;
  SetKeyboardState(keys);
}

TEST_F(WinLauncherWindowTest, AFailedPassOffersDetailsWithTheCauseAndAGoodOneDoesNot) {
  Open("upd/missing/");
  WaitForPass();
  EXPECT_EQ(Status(), "Update Failed");
  ASSERT_TRUE(window->DetailsLink().Visible());
  RECT link;
  GetWindowRect(window->DetailsLink().Handle(), &link);
  MapWindowPoints(nullptr, window->Handle(), reinterpret_cast<POINT*>(&link), 2);
  EXPECT_GT(link.left, window->StatusLabel().TextRight()) << "beside the status text";
  SendMessageW(window->DetailsLink().Handle(), BM_CLICK, 0, 0);
  win::TFailureDetailsBox& box = window->DetailsBox();
  ASSERT_TRUE(IsWindowVisible(box.Handle()));
  EXPECT_NE(box.Causes().find("files.lst.bz2"), std::string::npos) << box.Causes();
  EXPECT_EQ(fs::path(platform::Widen(box.LogPath())), FailureLogPath(kTitle));
  EXPECT_NE(ReadFileBytes(FailureLogPath(kTitle)).find("files.lst.bz2"), std::string::npos);

  SendMessageW(box.CopyButton().Handle(), BM_CLICK, 0, 0);
  ASSERT_TRUE(OpenClipboard(nullptr));
  HANDLE data = GetClipboardData(CF_UNICODETEXT);
  const std::string copied = data ? platform::Narrow(static_cast<const wchar_t*>(GlobalLock(data))) : "";
  if (data) GlobalUnlock(data);
  CloseClipboard();
  EXPECT_NE(copied.find("Update failed: "), std::string::npos) << copied;
  EXPECT_NE(copied.find("Patch URL: " + settings.PatchUrls.front()), std::string::npos) << copied;
  EXPECT_NE(copied.find("Product: " + kTitle), std::string::npos) << copied;

  MSG escape{box.Handle(), WM_KEYDOWN, VK_ESCAPE, 0, 0, {}};
  window->ProcessMessage(escape);
  EXPECT_FALSE(IsWindowVisible(box.Handle()));

  // The server has the list now: the next pass succeeds and the link goes.
  fs::create_directories(served / "upd" / "missing");
  fs::copy_file(tree.PatchFolder() / "files.lst.bz2", served / "upd" / "missing" / "files.lst.bz2");
  Click(2);
  WaitForPass();
  EXPECT_NE(Status(), "Update Failed");
  EXPECT_FALSE(window->DetailsLink().Visible());
  fs::remove(FailureLogPath(kTitle));
}

TEST_F(WinLauncherWindowTest, TheOptionsButtonShowsTheDialogOverTheWindowWhichWaitsForIt) {
  Open();
  win::TForm1 dialog(window->Handle(), settings);
  window->AttachOptionsDialog(dialog);
  WaitForPass();
  Click(5);
  EXPECT_TRUE(IsWindowVisible(dialog.Handle()));
  EXPECT_FALSE(IsWindowEnabled(window->Handle())) << "the main window takes no input meanwhile";
  RECT main;
  RECT shown;
  GetWindowRect(window->Handle(), &main);
  GetWindowRect(dialog.Handle(), &shown);
  EXPECT_EQ(shown.left, main.left + (800 - dialog.Width()) / 2);
  EXPECT_EQ(shown.top, main.top + (599 - dialog.Height()) / 2);
  SendMessageW(dialog.CancelButton().Handle(), BM_CLICK, 0, 0);
  EXPECT_FALSE(IsWindowVisible(dialog.Handle()));
  EXPECT_TRUE(IsWindowEnabled(window->Handle()));
}

TEST_F(WinLauncherWindowTest, ANamedShortcutIsPlacedOnTheDesktop) {
  settings.ShortcutName = "Orv Test Launcher";
  Open();
  wchar_t desktop[MAX_PATH + 1] = {};
  ASSERT_TRUE(SHGetSpecialFolderPathW(nullptr, desktop, CSIDL_DESKTOPDIRECTORY, FALSE));
  const fs::path link = fs::path(desktop) / L"Orv Test Launcher.lnk";
  ASSERT_TRUE(fs::exists(link));
  IShellLinkW* shellLink = nullptr;
  ASSERT_TRUE(SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                         reinterpret_cast<void**>(&shellLink))));
  IPersistFile* file = nullptr;
  shellLink->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file));
  ASSERT_TRUE(SUCCEEDED(file->Load(link.c_str(), STGM_READ)));
  wchar_t target[MAX_PATH] = {};
  shellLink->GetPath(target, MAX_PATH, nullptr, 0);
  wchar_t program[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, program, MAX_PATH);
  EXPECT_TRUE(fs::equivalent(target, program)) << platform::Narrow(target);
  file->Release();
  shellLink->Release();
  fs::remove(link);
}

}  // namespace
}  // namespace orv::test
