// The session behind the launcher window, without a window: the revision
// the first pass starts from and keeps for the next start, and what becomes
// of a failure.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "fixtures/CurrentFolder.h"
#include "fixtures/TempDir.h"
#include "fixtures/posix/TempUserFolders.h"
#include "support/RevisionStore.h"
#include "ui/behaviour/LauncherSession.h"

namespace orv::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kTitle = "Mendwright session test";

// The per-user folders in a temporary home for the test's life.
class LauncherSessionTest : public ::testing::Test {
 protected:
  static TLauncherSettings Settings() {
    TLauncherSettings settings;
    settings.ProductTitle = kTitle;
    settings.PatchUrls = {"http://one.example/upd/", "http://two.example/upd/"};
    return settings;
  }

  TempUserFolders user;
  const std::filesystem::path& home = user.home.path();
  TempDir game;
  CurrentFolder inGame{game.path()};
};

TEST_F(LauncherSessionTest, TheFirstPassStartsFromTheFoldersRevisionAndANewOneIsKeptForTheNextStart) {
  RevisionStore(kTitle, fs::current_path()).Write(41);
  LauncherSession session(Settings());
  session.FormCreate();
  EXPECT_EQ(session.LastRevision(), 41);
  session.UpdateRevision(42);
  EXPECT_EQ(session.LastRevision(), 42);

  LauncherSession next(Settings());
  next.FormCreate();
  EXPECT_EQ(next.LastRevision(), 42);
}

// The details offer the causes of the pass's outcome once it has ended
// (WindowListBoundTest runs such a pass); a failure as it happens is logged.
TEST_F(LauncherSessionTest, AFailureIsLoggedAtOnceWithWhatARequestForHelpNeeds) {
  LauncherSession session(Settings());
  session.FormCreate();
  session.ReportFailure("Cannot write \"system/core.dll\": disk full");
  EXPECT_FALSE(session.Failure().Offered()) << "offered only with the ended pass's outcome";

  const FailureContext context = session.Context();
  EXPECT_EQ(context.productTitle, kTitle);
  EXPECT_EQ(context.patchUrl, "http://one.example/upd/, http://two.example/upd/");
  EXPECT_EQ(fs::path(context.logPath), home / "XDG_STATE_HOME" / kTitle / "update.log");
  EXPECT_NE(ReadFileBytes(context.logPath).find("disk full"), std::string::npos);
}

}  // namespace
}  // namespace orv::test
