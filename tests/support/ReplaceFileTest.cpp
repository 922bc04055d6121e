// Whole-file replacement: the old file stays whole until the new one is
// complete, and the temporary file is always one of our own.
#include "support/platform/ReplaceFile.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <optional>

#include "fixtures/TempDir.h"
#include "support/Exception.h"

namespace orv::test {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(ReplaceFileTest, TwoReplacementsAtOnceEachWriteTheirOwnTemporary) {
  TempDir folder;
  const fs::path file = folder / "settings.conf";
  WriteFileBytes(file, "old\n");
  platform::TFileReplacement first(file);
  platform::TFileReplacement second(file);
  first.Write("first\n");
  second.Write("second, longer\n");
  EXPECT_EQ(ReadFileBytes(file), "old\n");
  EXPECT_EQ(Names(folder.path()).size(), 3u) << "the file and two temporaries";
  first.Commit();
  EXPECT_EQ(ReadFileBytes(file), "first\n");
  second.Commit();
  EXPECT_EQ(ReadFileBytes(file), "second, longer\n");
  EXPECT_EQ(Names(folder.path()), std::vector<std::string>{"settings.conf"});
}

// Whoever may write the folder can place links at names they expect us to
// use; none of them is opened, and what they lead to stays as it was.
TEST(ReplaceFileTest, LinksPlacedAtLikelyTemporaryNamesAreNeverWrittenThrough) {
  TempDir folder;
  TempDir elsewhere;
  const fs::path victim = elsewhere / "victim";
  WriteFileBytes(victim, "victim's own\n");
  const fs::path file = folder / "hosts";
  WriteFileBytes(file, "old\n");
  for (const char* name : {"hosts.new", "hosts.tmp", ".hosts.new", "hosts~"})
    fs::create_symlink(victim, folder / name);
  {
    platform::TFileReplacement replacement(file);
    replacement.Write("new\n");
    replacement.Commit();
  }
  EXPECT_EQ(ReadFileBytes(file), "new\n");
  EXPECT_FALSE(fs::is_symlink(file));
  EXPECT_EQ(ReadFileBytes(victim), "victim's own\n");
  EXPECT_EQ(Names(folder.path()), (std::vector<std::string>{".hosts.new", "hosts", "hosts.new", "hosts.tmp", "hosts~"}));
}

// A file that no rename can replace, as /etc/hosts is in a container: a bind
// mount over it, made in a mount namespace of the test's own. That takes
// root (CAP_SYS_ADMIN); elsewhere these tests are skipped. The replacement
// runs in a child process inside the namespace and reports what it raised
// ("" for nothing); the mounted file is one the test sees from outside.
class PinnedFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFileBytes(file, "under the mount\n");
    WriteFileBytes(mounted, "127.0.0.1 localhost\n");
  }

  // Returns nothing when the machine allows no mount namespace here.
  std::optional<std::string> CommitWhilePinned(platform::TWhenPinned whenPinned, rlim_t sizeLimit = RLIM_INFINITY) {
    int report[2];
    if (pipe(report) != 0) return std::nullopt;
    const pid_t child = fork();
    if (child == 0) {
      close(report[0]);
      std::string outcome;
      if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
          mount(mounted.c_str(), file.c_str(), nullptr, MS_BIND, nullptr) != 0) {
        outcome = "\x01no mount namespace: " + std::string(std::strerror(errno));
      } else {
        try {
          platform::TFileReplacement replacement(file, whenPinned);
          replacement.Write(newText);
          std::signal(SIGXFSZ, SIG_IGN);
          const rlimit limit{sizeLimit, RLIM_INFINITY};
          setrlimit(RLIMIT_FSIZE, &limit);
          replacement.Commit();
        } catch (const Exception& error) {
          outcome = error.what();
        }
      }
      const bool sent = write(report[1], outcome.data(), outcome.size()) == static_cast<ssize_t>(outcome.size());
      _exit(sent ? 0 : 1);
    }
    close(report[1]);
    std::string outcome;
    char buffer[4096];
    for (ssize_t got; (got = read(report[0], buffer, sizeof buffer)) > 0;) outcome.append(buffer, got);
    close(report[0]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    if (outcome.starts_with('\x01')) return std::nullopt;
    return outcome;
  }

  TempDir etc;
  TempDir elsewhere;
  fs::path file = etc / "hosts";
  fs::path mounted = elsewhere / "hosts";
  const std::string newText = "127.0.0.1 localhost\n192.0.2.10\tlogin.game\n" + std::string(8000, '#') + "\n";
};

TEST_F(PinnedFileTest, IsRewrittenInPlaceWithItsOldTextBesideIt) {
  const std::optional<std::string> refused = CommitWhilePinned(platform::TWhenPinned::Fail);
  if (!refused) GTEST_SKIP() << "needs root for a mount namespace";
  EXPECT_NE(refused->find("Cannot replace"), std::string::npos) << *refused;
  EXPECT_EQ(ReadFileBytes(mounted), "127.0.0.1 localhost\n");

  EXPECT_EQ(CommitWhilePinned(platform::TWhenPinned::RewriteInPlace), "");
  EXPECT_EQ(ReadFileBytes(mounted), newText);
  EXPECT_EQ(ReadFileBytes(etc / "hosts.previous"), "127.0.0.1 localhost\n");
  EXPECT_EQ(ReadFileBytes(file), "under the mount\n") << "the file under the mount was never replaced";
  EXPECT_EQ(Names(etc.path()), (std::vector<std::string>{"hosts", "hosts.previous"}));
}

// The rewrite stops half-way (a file size limit lets the old, short text
// through but not the new one): the old text is put back.
TEST_F(PinnedFileTest, ARewriteThatFailsHalfWayLeavesTheOldText) {
  const std::optional<std::string> failed = CommitWhilePinned(platform::TWhenPinned::RewriteInPlace, 4096);
  if (!failed) GTEST_SKIP() << "needs root for a mount namespace";
  EXPECT_NE(failed->find("Cannot rewrite"), std::string::npos) << *failed;
  EXPECT_NE(failed->find("old text again"), std::string::npos) << *failed;
  EXPECT_EQ(ReadFileBytes(mounted), "127.0.0.1 localhost\n");
  EXPECT_EQ(ReadFileBytes(etc / "hosts.previous"), "127.0.0.1 localhost\n");
  EXPECT_EQ(Names(etc.path()), (std::vector<std::string>{"hosts", "hosts.previous"}));
}

}  // namespace
}  // namespace orv::test
