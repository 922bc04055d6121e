// The failure details offered beside "Update Failed", and the bounded log.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fixtures/SymbolicLinks.h"
#include "fixtures/TempDir.h"
#include "ui/behaviour/FailureDetails.h"
#include "ui/behaviour/FailureLogFile.h"

namespace orv {
namespace {

namespace fs = std::filesystem;
using test::ReadFileBytes;
using test::SortedNames;
using test::TempDir;
using test::WriteFileBytes;

// Details are offered only once a pass has failed, each failure adds one cause line, and the
// copied text carries the latest failure's time.
TEST(FailureDetailsTest, OfferedOnlyAfterAFailedPassWithItsCausesAndTheContextForHelp) {
  FailureDetails details;
  EXPECT_FALSE(details.Offered());
  details.PassStarted();
  details.Failed("Cannot download a.dat: HTTP 404", "2026-01-02T03:04:05");
  details.Failed("Cannot download b.dat: HTTP 404", "2026-01-02T03:04:06");
  ASSERT_TRUE(details.Offered());
  EXPECT_EQ(details.Causes(), "Cannot download a.dat: HTTP 404\nCannot download b.dat: HTTP 404");
  // The copied text lists the causes and time, then the product, updater version, patch URL and
  // log file, in that order.
  EXPECT_EQ(details.CopyText({"My Game", "0.1", "http://patch.example.org/upd/patch/", "/home/p/update.log"}),
            "Update failed: Cannot download a.dat: HTTP 404\nCannot download b.dat: HTTP 404\n"
            "Time: 2026-01-02T03:04:06\nProduct: My Game\nUpdater version: 0.1\n"
            "Patch URL: http://patch.example.org/upd/patch/\nLog file: /home/p/update.log\n");

  details.PassStarted();
  EXPECT_FALSE(details.Offered()) << "a new pass forgets the last one's failure";

  // kShownCauses + 3 failures: the list ends at file 19 and then counts the other three, so with
  // file 19 shown last, 20 causes are shown here.
  for (std::size_t i = 0; i < FailureDetails::kShownCauses + 3; ++i) details.Failed("file " + std::to_string(i), "t");
  const std::string causes = details.Causes();
  EXPECT_NE(causes.find("file 19\n(and 3 more, listed in the log)"), std::string::npos) << causes;
  EXPECT_EQ(causes.find("file 20"), std::string::npos);
}

TEST(FailureLogFileTest, AppendsOneLinePerCauseAndKeepsOnlyTheNewestWholeLines) {
  TempDir folder;
  // A 100-byte limit, under folders that don't exist yet; Append has to create them before the
  // first line is written.
  const FailureLogFile log(folder / "state" / "Game" / "update.log", 100);
  // A line break inside a cause becomes a space, so each cause stays on one line, after its time
  // and two spaces.
  log.Append("T1", "first\ncause");
  EXPECT_EQ(ReadFileBytes(log.Path()), "T1  first cause\n");

  std::string expected = "T1  first cause\n";
  for (int i = 0; i < 10; ++i) {
    const std::string cause = "cause number " + std::to_string(i);
    log.Append("T2", cause);
    expected += "T2  " + cause + "\n";
  }
  const std::string kept = ReadFileBytes(log.Path());
  EXPECT_LE(kept.size(), 100u);
  // Each "T2  cause number N\n" line is 19 bytes, and trimming drops only whole lines from the
  // front, so less than one line's worth is lost below the limit.
  EXPECT_GT(kept.size(), 100u - 20u) << "only the oldest lines go";
  EXPECT_TRUE(expected.ends_with(kept)) << kept;
  EXPECT_TRUE(kept.starts_with("T2  cause number ")) << "the first kept line is whole: " << kept;

  // When the newest bytes start exactly at a line, that line is kept.
  const FailureLogFile exact(folder / "exact.log", 10);
  // 10 bytes held. Appending "T  c\n" makes 15, and the newest 10 begin exactly at "T  b", so that
  // line survives whole.
  WriteFileBytes(exact.Path(), "T  a\nT  b\n");
  exact.Append("T", "c");
  EXPECT_EQ(ReadFileBytes(exact.Path()), "T  b\nT  c\n");
}

// The log lives in the user's folders: a link planted at its name is
// neither written through nor read from, and the launcher goes on.
TEST(FailureLogFileTest, ALinkAtTheLogsNameIsLeftAlone) {
  if (!test::SymbolicLinksWork()) GTEST_SKIP() << test::kNoSymbolicLinks;
  TempDir folder;
  TempDir elsewhere;
  WriteFileBytes(elsewhere / "victim", "victim's own\n");
  const FailureLogFile log(folder / "update.log");
  // The link points at another folder's file; Append must leave that file's bytes and the link
  // itself as they were, and create no other file.
  test::CreateSymlink(elsewhere / "victim", log.Path());
  log.Append("T", "cause");
  EXPECT_EQ(ReadFileBytes(elsewhere / "victim"), "victim's own\n");
  EXPECT_TRUE(fs::is_symlink(log.Path()));
  EXPECT_EQ(SortedNames(folder.path()), std::vector<std::string>{"update.log"});
}

}  // namespace
}  // namespace orv
