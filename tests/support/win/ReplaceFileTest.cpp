// Whole-file replacement as Windows does it: a read-only file is refused
// (Wine would let MoveFileExW replace it), a killed process leaves no
// temporary, and a file another program holds is rewritten in place.
#include "support/platform/ReplaceFile.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <thread>

#include "fixtures/TempDir.h"
#include "fixtures/win/ChildProcess.h"
#include "support/Exception.h"

namespace orv::test {
namespace {

namespace fs = std::filesystem;

std::string ErrorOf(const std::function<void()>& work) {
  try {
    work();
  } catch (const EInOutError& error) {
    return error.what();
  }
  return "";
}

TEST(WindowsReplaceFileTest, AReadOnlyFileIsKept) {
  TempDir folder;
  const fs::path file = folder / "hosts";
  WriteFileBytes(file, "old\n");
  SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_READONLY);
  EXPECT_NE(ErrorOf([&] { platform::TFileReplacement replacement(file); }).find("Cannot change"), std::string::npos);
  EXPECT_EQ(ReadFileBytes(file), "old\n");
  EXPECT_EQ(SortedNames(folder.path()), std::vector<std::string>{"hosts"});
  SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// A folder or a hard link at one of the updater's own names is refused and
// left as it was. (Symbolic links: tests/wine-links.sh, as Wine makes none.)
TEST(WindowsReplaceFileTest, AnOwnFileNameHoldingAFolderOrAHardLinkIsLeftAlone) {
  TempDir folder;
  TempDir elsewhere;
  const fs::path victim = elsewhere / "victim";
  const fs::path file = folder / "update.log";
  WriteFileBytes(victim, "victim's own\n");
  ASSERT_TRUE(CreateHardLinkW(file.c_str(), victim.c_str(), nullptr)) << GetLastError();
  EXPECT_NE(ErrorOf([&] { platform::TFileReplacement replacement(file); }).find("Refused to replace"),
            std::string::npos);
  EXPECT_EQ(platform::ReadOwnFileTail(file, 100), std::nullopt);
  fs::remove(file);
  fs::create_directory(file);
  EXPECT_NE(ErrorOf([&] { platform::TFileReplacement replacement(file); }).find("Refused to replace"),
            std::string::npos);
  EXPECT_TRUE(fs::is_directory(file));
  EXPECT_EQ(ReadFileBytes(victim), "victim's own\n");
  EXPECT_EQ(SortedNames(folder.path()), std::vector<std::string>{"update.log"});
}

// Run only as the child of the next test: writes a replacement, says so,
// and waits to be killed.
TEST(WindowsReplaceFileTest, DISABLED_WritesAndWaits) {
  const char* target = std::getenv("ORV_TEST_REPLACE");
  ASSERT_NE(target, nullptr);
  platform::TFileReplacement replacement(target);
  replacement.Write("never committed\n");
  WriteFileBytes(fs::path(target).parent_path() / "ready", "");
  std::this_thread::sleep_for(std::chrono::seconds(60));
}

TEST(WindowsReplaceFileTest, AKilledProcessLeavesNoTemporary) {
  TempDir folder;
  const fs::path file = folder / "settings.conf";
  WriteFileBytes(file, "old\n");
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  TChildProcess child(self,
                      {"support_tests", "--gtest_also_run_disabled_tests",
                       "--gtest_filter=WindowsReplaceFileTest.DISABLED_WritesAndWaits"},
                      folder.path(), folder / "child.log", {"ORV_TEST_REPLACE=" + file.string()});
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!fs::exists(folder / "ready") && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_TRUE(fs::exists(folder / "ready")) << ReadFileBytes(folder / "child.log");
  EXPECT_EQ(SortedNames(folder.path()).size(), 4u) << "the file, its temporary, the log and the marker";
  child.Kill();
  EXPECT_EQ(SortedNames(folder.path()), (std::vector<std::string>{"child.log", "ready", "settings.conf"}));
  EXPECT_EQ(ReadFileBytes(file), "old\n");
}

// A program that holds the file open and lets nobody rename it (a virus
// scanner over the hosts file, say) keeps any file from taking its place.
TEST(WindowsReplaceFileTest, AFileHeldByAnotherProgramIsRewrittenInPlaceWithItsOldTextBeside) {
  TempDir folder;
  const fs::path file = folder / "hosts";
  WriteFileBytes(file, "127.0.0.1 localhost\r\n");
  const HANDLE holder = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  const std::string newText = "127.0.0.1 localhost\r\n192.0.2.10\tlogin.game\r\n";
  const auto commit = [&](platform::TWhenPinned whenPinned) {
    return ErrorOf([&] {
      platform::TFileReplacement replacement(file, platform::TOldName::FollowLink, whenPinned);
      replacement.Write(newText);
      replacement.Commit();
    });
  };
  EXPECT_NE(commit(platform::TWhenPinned::Fail).find("Cannot replace"), std::string::npos);
  EXPECT_EQ(ReadFileBytes(file), "127.0.0.1 localhost\r\n");
  EXPECT_EQ(commit(platform::TWhenPinned::RewriteInPlace), "");
  EXPECT_EQ(ReadFileBytes(file), newText);
  EXPECT_EQ(ReadFileBytes(folder / "hosts.previous"), "127.0.0.1 localhost\r\n");
  EXPECT_EQ(SortedNames(folder.path()), (std::vector<std::string>{"hosts", "hosts.previous"}));
  CloseHandle(holder);
}

}  // namespace
}  // namespace orv::test
