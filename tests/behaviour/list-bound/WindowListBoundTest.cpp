// The launcher window's passes under a build whose update-list bound is 300
// bytes (tests/CMakeLists.txt builds this test with its own build settings):
// the bound reaches the pass that the window starts.
#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <system_error>

#include "BuildSettings.h"
#include "fixtures/CurrentFolder.h"
#include "fixtures/NginxServer.h"
#include "fixtures/PatchTree.h"
#include "fixtures/TempDir.h"
#include "support/Utf8Path.h"
#include "support/platform/SettingsStore.h"
#include "support/platform/UserFolders.h"
#include "ui/behaviour/LauncherSession.h"

namespace orv::test {
namespace {

// Runs the pass's window calls on the pass's own thread while the test
// waits for the pass to end.
class InlineFrontEnd : public PassFrontEnd {
 public:
  void Synchronize(const std::function<void()>& call) override { call(); }
  void ShowStatus(const std::string& text) override { lastStatus = text; }
  void SetGaugeMax(TGauge, std::int32_t) override {}
  void SetFileProgress(std::int32_t) override {}
  void SetTotalProgress(std::int32_t) override {}
  void StoreRevision(std::int32_t revision) override { session->UpdateRevision(revision); }
  void StoreVerifiedRevision(std::int32_t revision) override { session->UpdateVerifiedRevision(revision); }
  void HideButtons() override {}
  void ShowButtons() override {}
  void ReportFailure(const std::string& cause) override { session->ReportFailure(cause); }

  LauncherSession* session = nullptr;
  std::string lastStatus;
};

class WindowListBoundTest : public ::testing::Test {
 protected:
  // The build's product title is this test's own: what its passes leave in
  // the user's folders is removed before and after.
  static void RemoveUserFiles() {
    std::error_code ignored;
    std::filesystem::remove_all(FailureLogPath(settings::ProductTitle).parent_path(), ignored);
    std::filesystem::remove_all(platform::UserCacheFolder() / Utf8Path(settings::ProductTitle), ignored);
    std::filesystem::remove(SettingsStore(settings::ProductTitle).Location(), ignored);
  }
  void SetUp() override {
    RemoveUserFiles();
    tree.SetSetting("Rev", "5");
    tree.SetSetting("ModHosts", "0");
  }
  void TearDown() override { RemoveUserFiles(); }

  // One pass as the window starts it.
  void RunWindowPass() {
    tree.Publish();
    TLauncherSettings launcher = TLauncherSettings::FromBuild();
    launcher.PatchUrls = {server.Url("upd/patch/")};
    const CurrentFolder inGame(game.path());
    session = std::make_unique<LauncherSession>(launcher);
    session->FormCreate();
    frontEnd.session = session.get();
    std::promise<void> ended;
    session->StartPass(frontEnd, true, [&] { ended.set_value(); });
    ended.get_future().wait();
    session->PassEnded();
  }

  TempDir served;
  TempDir game;
  PatchTree tree{served.path()};
  NginxServer server{served.path()};
  InlineFrontEnd frontEnd;
  std::unique_ptr<LauncherSession> session;
};

TEST_F(WindowListBoundTest, TheBuildsListBoundReachesTheWindowsSettings) {
  EXPECT_EQ(TLauncherSettings::FromBuild().MaxListSize, 300);
  EXPECT_EQ(TLauncherSettings::FromBuild().PassBuild().MaxListSize, 300);
}

TEST_F(WindowListBoundTest, AListWithinTheBoundIsApplied) {
  tree.AddFile("files_normal", "a.dat", "a");
  RunWindowPass();
  EXPECT_EQ(frontEnd.lastStatus, "All the files have been updated");
  EXPECT_FALSE(session->Failure().Offered());
  EXPECT_EQ(ReadFileBytes(game / "a.dat"), "a");
}

TEST_F(WindowListBoundTest, ALargerListIsRefusedAndTheFailureLogNamesIt) {
  // Sums of distinct files do not pack: forty of them are well past 300 bytes.
  for (int i = 0; i < 40; ++i) tree.AddFile("files_normal", "file" + std::to_string(i) + ".dat", std::to_string(i));
  RunWindowPass();
  EXPECT_EQ(frontEnd.lastStatus, "Update Failed");
  EXPECT_TRUE(session->Failure().Offered());
  EXPECT_FALSE(std::filesystem::exists(game / "file0.dat"));
  const std::string log = ReadFileBytes(FailureLogPath(settings::ProductTitle));
  EXPECT_NE(log.find("Cannot download the update list " + server.Url("upd/patch/files.lst.bz2")), std::string::npos)
      << log;
  EXPECT_NE(log.find("more than 300 bytes"), std::string::npos) << log;
  EXPECT_NE(session->Failure().Causes().find("files.lst.bz2"), std::string::npos);
}

}  // namespace
}  // namespace orv::test
