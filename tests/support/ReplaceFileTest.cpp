// Whole-file replacement: the old file stays whole until the new one is
// complete, and the temporary file is always one of our own.
#include "support/platform/ReplaceFile.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>

#include "fixtures/SymbolicLinks.h"
#include "fixtures/TempDir.h"
#include "support/Exception.h"

namespace orv::test {
namespace {

namespace fs = std::filesystem;

TEST(ReplaceFileTest, TwoReplacementsAtOnceEachWriteTheirOwnTemporary) {
  TempDir folder;
  const fs::path file = folder / "settings.conf";
  WriteFileBytes(file, "old\n");
  platform::TFileReplacement first(file);
  platform::TFileReplacement second(file);
  first.Write("first\n");
  second.Write("second, longer\n");
  EXPECT_EQ(ReadFileBytes(file), "old\n");
  EXPECT_EQ(SortedNames(folder.path()).size(), 3u) << "the file and two temporaries";
  first.Commit();
  EXPECT_EQ(ReadFileBytes(file), "first\n");
  second.Commit();
  EXPECT_EQ(ReadFileBytes(file), "second, longer\n");
  EXPECT_EQ(SortedNames(folder.path()), std::vector<std::string>{"settings.conf"});
}

// Whoever may write the folder can place links at names they expect us to
// use; none of them is opened, and what they lead to stays as it was.
TEST(ReplaceFileTest, LinksPlacedAtLikelyTemporaryNamesAreNeverWrittenThrough) {
  if (!SymbolicLinksWork()) GTEST_SKIP() << kNoSymbolicLinks;
  TempDir folder;
  TempDir elsewhere;
  const fs::path victim = elsewhere / "victim";
  WriteFileBytes(victim, "victim's own\n");
  const fs::path file = folder / "hosts";
  WriteFileBytes(file, "old\n");
  for (const char* name : {"hosts.new", "hosts.tmp", ".hosts.new", "hosts~"})
    CreateSymlink(victim, folder / name);
  {
    platform::TFileReplacement replacement(file);
    replacement.Write("new\n");
    replacement.Commit();
  }
  EXPECT_EQ(ReadFileBytes(file), "new\n");
  EXPECT_FALSE(fs::is_symlink(file));
  EXPECT_EQ(ReadFileBytes(victim), "victim's own\n");
  EXPECT_EQ(SortedNames(folder.path()), (std::vector<std::string>{".hosts.new", "hosts", "hosts.new", "hosts.tmp", "hosts~"}));
}

// Processes, mounts and limits of POSIX; tests/support/win/ has what
// Windows does in their place.
#ifndef _WIN32
// Our own files live in the user's folders, where a link planted at one of
// their names must never make us replace what it leads to (as root that was
// /dev/zero). Whatever stands at the name but a plain file of ours is
// refused and left as it was; what it leads to is untouched.
TEST(ReplaceFileTest, AnOwnFileNameHoldingAnythingButAPlainFileOfOursIsLeftAlone) {
  TempDir folder;
  TempDir elsewhere;
  const fs::path victim = elsewhere / "victim";
  const fs::path file = folder / "fetched.cache";
  struct Case {
    const char* what;
    std::function<void()> plant;
    bool needsRoot;
  };
  const Case cases[] = {
      {"a symbolic link to a file", [&] { fs::create_symlink(victim, file); }, false},
      {"a symbolic link to a pipe",
       [&] {
         fs::remove(elsewhere / "pipe");
         ASSERT_EQ(mkfifo((elsewhere / "pipe").c_str(), 0600), 0);
         fs::create_symlink(elsewhere / "pipe", file);
       },
       false},
      {"a dangling symbolic link", [&] { fs::create_symlink(elsewhere / "none", file); }, false},
      {"a hard link", [&] { fs::create_hard_link(victim, file); }, false},
      {"a folder", [&] { fs::create_directory(file); }, false},
      {"a named pipe", [&] { ASSERT_EQ(mkfifo(file.c_str(), 0600), 0); }, false},
      {"another user's file",
       [&] {
         WriteFileBytes(file, "theirs\n");
         ASSERT_EQ(chown(file.c_str(), 65534, 65534), 0);
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.needsRoot && geteuid() != 0) continue;
    WriteFileBytes(victim, "victim's own\n");
    c.plant();
    const fs::file_status before = fs::symlink_status(file);
    std::string error;
    try {
      platform::TFileReplacement replacement(file);
      replacement.Write("new\n");
      replacement.Commit();
    } catch (const EInOutError& refused) {
      error = refused.what();
    }
    EXPECT_NE(error.find("Refused to replace \"" + file.string() + "\""), std::string::npos) << error;
    EXPECT_EQ(ReadFileBytes(victim), "victim's own\n");
    EXPECT_EQ(fs::symlink_status(file).type(), before.type());
    EXPECT_EQ(SortedNames(folder.path()), std::vector<std::string>{"fetched.cache"}) << "no temporary left";
    std::error_code ignored;
    fs::remove(file, ignored);
  }
  // The name is ours again once what stood there is gone.
  platform::TFileReplacement replacement(file);
  replacement.Write("new\n");
  replacement.Commit();
  EXPECT_EQ(ReadFileBytes(file), "new\n");
}

// The hosts file may be a link the system keeps (to a file the network
// manager writes): there the link stays and the file it leads to is replaced.
TEST(ReplaceFileTest, AFollowedLinkStaysAndItsFileIsReplaced) {
  TempDir folder;
  TempDir elsewhere;
  WriteFileBytes(elsewhere / "hosts", "old\n");
  fs::create_symlink(elsewhere / "hosts", folder / "hosts");
  platform::TFileReplacement replacement(folder / "hosts", platform::TOldName::FollowLink);
  replacement.Write("new\n");
  replacement.Commit();
  EXPECT_TRUE(fs::is_symlink(folder / "hosts"));
  EXPECT_EQ(ReadFileBytes(elsewhere / "hosts"), "new\n");
}

// Read back only from a plain file of ours, never through a link or from a
// pipe that would never end; a file past the bound gives its newest bytes.
TEST(ReplaceFileTest, AnOwnFileIsReadBackOnlyWhenItIsOneAndOnlyItsNewestBytes) {
  TempDir folder;
  const fs::path file = folder / "update.log";
  EXPECT_EQ(platform::ReadOwnFileTail(file, 10), std::nullopt) << "nothing there";
  WriteFileBytes(file, "0123456789abc");
  EXPECT_EQ(platform::ReadOwnFileTail(file, 100), "0123456789abc");
  EXPECT_EQ(platform::ReadOwnFileTail(file, 3), "abc");
  fs::remove(file);
  fs::create_symlink("/dev/zero", file);
  EXPECT_EQ(platform::ReadOwnFileTail(file, 10), std::nullopt);
  fs::remove(file);
  ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
  EXPECT_EQ(platform::ReadOwnFileTail(file, 10), std::nullopt);
}

// A killed process leaves its temporary behind; the next replacement in the
// folder removes it, but never one that a live process is still writing.
TEST(ReplaceFileTest, AbandonedTemporariesAreRemovedLiveOnesAreNot) {
  TempDir folder;
  int ready[2], go[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(go), 0);
  const pid_t writer = fork();
  if (writer == 0) {  // never returns into the test
    try {
      char signal = 0;
      platform::TFileReplacement other(folder / "other.conf");
      other.Write("the other process's\n");
      const bool told = write(ready[1], "r", 1) == 1 && read(go[0], &signal, 1) == 1;
      other.Commit();
      _exit(told ? 0 : 1);
    } catch (...) {
      _exit(2);
    }
  }
  char signal = 0;
  ASSERT_EQ(read(ready[0], &signal, 1), 1);
  const std::string abandoned = "settings.conf.0123456789abcdef.new";
  WriteFileBytes(folder / abandoned, "left by a killed pass");
  WriteFileBytes(folder / "settings.conf", "old\n");
  const std::vector<std::string> before = SortedNames(folder.path());
  {
    platform::TFileReplacement replacement(folder / "settings.conf");
    const std::vector<std::string> now = SortedNames(folder.path());
    EXPECT_EQ(std::count(now.begin(), now.end(), abandoned), 0);
    EXPECT_EQ(now.size(), before.size()) << "the live temporary kept, the abandoned one replaced by ours";
    replacement.Write("new\n");
    replacement.Commit();
  }
  ASSERT_EQ(write(go[1], "g", 1), 1);
  int status = 0;
  waitpid(writer, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(ReadFileBytes(folder / "other.conf"), "the other process's\n");
  EXPECT_EQ(ReadFileBytes(folder / "settings.conf"), "new\n");
  EXPECT_EQ(SortedNames(folder.path()), (std::vector<std::string>{"other.conf", "settings.conf"}));
  for (const int fd : {ready[0], ready[1], go[0], go[1]}) close(fd);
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
    if (child == 0) {  // never returns into the test
      close(report[0]);
      std::string outcome;
      if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
          mount(mounted.c_str(), file.c_str(), nullptr, MS_BIND, nullptr) != 0) {
        outcome = "\x01no mount namespace: " + std::string(std::strerror(errno));
      } else {
        try {
          platform::TFileReplacement replacement(file, platform::TOldName::FollowLink, whenPinned);
          replacement.Write(newText);
          std::signal(SIGXFSZ, SIG_IGN);
          const rlimit limit{sizeLimit, RLIM_INFINITY};
          setrlimit(RLIMIT_FSIZE, &limit);
          replacement.Commit();
        } catch (const std::exception& error) {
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
  EXPECT_EQ(SortedNames(etc.path()), (std::vector<std::string>{"hosts", "hosts.previous"}));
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
  EXPECT_EQ(SortedNames(etc.path()), (std::vector<std::string>{"hosts", "hosts.previous"}));
}
#endif

}  // namespace
}  // namespace orv::test
