// What a pass tells of its downloads, and the command line's speed limit
// and summary.
#include <gtest/gtest.h>

#include <regex>

#include "PassHarness.h"

namespace orv::test {
namespace {

// The last field of path|md5|packed size.
std::int64_t PackedSize(const std::string& listLine) { return std::stoll(listLine.substr(listLine.rfind('|') + 1)); }

// Checks the download figures a pass reports and the command-line client's rate option and closing
// summary. Each test adds files to the tree and then runs either an in-process pass with Run or
// the real client with Update. Update sends the client's output, errors included, back in the
// result. On non-Windows builds, the config folder becomes the client's config and cache home, so
// every test starts with no stored revision.
class DownloadFiguresTest : public PassTest {
 protected:
  ShellResult Update(const std::string& arguments) {
#ifdef _WIN32  // the revisions in the registry, the list cache in the profile, both the test run's own
    return RunCommand(ShellQuote(UPDATE_CLIENT) + " --game-folder " + ShellQuote(game.path().string()) +
                      " --patch-url " + PatchUrl() + " " + arguments + " 2>&1");
#endif
    // The arguments go in unquoted after the patch URL, so callers must pass text ready for the
    // shell, such as '' for an empty rate.
    return RunCommand("XDG_CONFIG_HOME='" + config.path().string() + "' XDG_CACHE_HOME='" + config.path().string() +
                      "' " + UPDATE_CLIENT + " --game-folder '" + game.path().string() + "' --patch-url " +
                      PatchUrl() + " " + arguments + " 2>&1");
  }
  TempDir config;
};

TEST_F(DownloadFiguresTest, TheQueuesPackedBytesAndAllOfThemReceived) {
  // Only the two files the game folder lacks count toward the total; kept.dat already matches
  // there, so its packed bytes add nothing.
  const std::int64_t packed = PackedSize(tree.AddFile("files_critical", "system\\core.dll", std::string(300000, 'c'))) +
                              PackedSize(tree.AddFile("files_critical", "data\\map.dat", "map"));
  tree.AddFile("files_critical", "data\\kept.dat", "kept");
  WriteFileBytes(game / "data/kept.dat", "kept");
  const PassRecord pass = Run();
  EXPECT_EQ(FinalStatus(pass), "All the files have been updated");
  EXPECT_EQ(pass.downloadTotal, packed);
  EXPECT_EQ(pass.downloadedBytes, packed);

  // Nothing to fetch: no figures at all.
  const PassRecord again = Run();
  EXPECT_EQ(again.downloadTotal, -1);
  EXPECT_EQ(again.downloadedBytes, -1);
}

TEST_F(DownloadFiguresTest, CommandLineRefusesARateThatMeansNothing) {
  tree.AddFile("files_critical", "system\\core.dll", "core");
  tree.Publish();
  // Exit code 2 means the option was refused. Each of these must also name the option in the
  // output.
  for (const char* rate : {"2X", "0", "-1", "1.5M", "2MB", "''"}) {
    const ShellResult result = Update(std::string("--limit-rate ") + rate);
    EXPECT_EQ(result.exitCode, 2) << rate << ": " << result.output;
    EXPECT_NE(result.output.find("--limit-rate"), std::string::npos) << result.output;
  }
  // No refused run may install anything.
  EXPECT_FALSE(std::filesystem::exists(game / "system/core.dll"));
}

TEST_F(DownloadFiguresTest, CommandLineUpdatesUnderALimitAndSumsUpWhatItDownloaded) {
  tree.AddFile("files_critical", "system\\core.dll", "core");
  tree.Publish();
  const ShellResult result = Update("--limit-rate 500K");
  ASSERT_EQ(result.exitCode, 0) << result.output;
  EXPECT_EQ(Game("system/core.dll"), "core");
  // The small file finishes within the first second, so the summary reads 0 s.
  EXPECT_TRUE(std::regex_search(result.output, std::regex("\nDownloaded [0-9]+ bytes in 0 s\n"))) << result.output;

  // Nothing is left to fetch, so no summary is printed, even under another limit.
  const ShellResult again = Update("--limit-rate 2M");
  EXPECT_EQ(again.exitCode, 0) << again.output;
  EXPECT_EQ(again.output.find("Downloaded"), std::string::npos) << again.output;
}

}  // namespace
}  // namespace orv::test
