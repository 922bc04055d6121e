#include "support/Misc.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <chrono>
#include <climits>
#include <optional>
#include <random>
#include <thread>

#include "fixtures/SymbolicLinks.h"
#include "fixtures/TempDir.h"
#include "support/Exception.h"

namespace orv {
namespace {

namespace fs = std::filesystem;
using test::ReadFileBytes;
using test::TempDir;
using test::WriteFileBytes;

// ---------------------------------------------------------------- SplitFields

TEST(SplitFields, CutsFromTheRightAndDropsEmptyFields) {
  struct Case {
    std::string text;
    std::string delimiters;
    TFieldList expected;
  };
  const Case cases[] = {
      {"a|b|c", "|", {"c", "b", "a"}},
      {"|a|", "|", {"a"}},
      {"a||b|", "|", {"b", "a"}},
      {"a||b", "|", {"b", "a"}},
      {"|", "|", {}},
      {"|||", "|", {}},
      {"", "|", {}},
      {"abc", "|", {"abc"}},
      {"a|b;c", "|;", {"c", "b", "a"}},
      {";a|;b;", ";|", {"b", "a"}},
      {"a|b", "", {"a|b"}},
      {" a | b ", "|", {" b ", " a "}},
      {std::string("a\0|b", 4), "|", {"b", std::string("a\0", 2)}},
      // NUL is never a delimiter, even when the set names it.
      {std::string("a\0b", 3), std::string("\0|", 2), {std::string("a\0b", 3)}},
      {"system\\orv.exe|e81f|877", "|", {"877", "e81f", "system\\orv.exe"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("text \"" + c.text + "\" delimiters \"" + c.delimiters + "\"");
    EXPECT_EQ(SplitFields(c.text, c.delimiters), c.expected);
  }
}

// ---------------------------------------------------------------- FindText

TEST(FindText, FindsTheFirstOccurrenceAtOrAfterStart) {
  struct Case {
    int start;
    std::string text;
    std::string pattern;
    int expected;
  };
  const Case cases[] = {
      {1, "", "a", 0},
      {1, "abc", "abcd", 0},
      {1, "loginhost", "loginhost", 1},
      {1, "x loginhost y loginhost", "loginhost", 3},
      {4, "x loginhost y loginhost", "loginhost", 15},
      {3, "x loginhost y loginhost", "loginhost", 3},
      {16, "x loginhost y loginhost", "loginhost", 0},
      {1, "x LoginHost", "loginhost", 0},
      {1, "abcabc", "c", 3},
      {4, "abcabc", "c", 6},
      {7, "abcabc", "c", 0},
      {1, "abaabab", "abab", 4},
      {1, "aaaab", "aab", 3},
      {1, "xabxab", "ab", 2},
      {1, "\xE9t\xE9", "\xE9", 1},
      {2, "\xE9t\xE9", "\xE9", 3},
      // Results for inputs no caller passes.
      {1, "abc", "", 0},
      {1, "", "", 0},
      {0, "abc", "a", 1},
      {-5, "abc", "bc", 2},
      {INT_MIN, "abc", "c", 3},
      {INT_MAX, "abc", "c", 0},
      {4, "abc", "c", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("start " + std::to_string(c.start) + " text \"" + c.text + "\" pattern \"" + c.pattern + "\"");
    EXPECT_EQ(FindText(c.start, c.text, c.pattern), c.expected);
  }
}

TEST(FindText, AgreesWithAPlainSearchOnRandomTexts) {
  std::mt19937 rng(20240611);
  const auto randomText = [&rng](std::size_t length) {
    std::string text(length, 'a');
    for (char& c : text) c = "abc\xFF"[rng() % 4];
    return text;
  };
  for (int round = 0; round < 5000; ++round) {
    const std::string text = randomText(rng() % 40);
    const std::string pattern = randomText(1 + rng() % 5);
    const int start = 1 + static_cast<int>(rng() % 42);
    const std::size_t plain = text.find(pattern, start - 1);
    const int expected = plain == std::string::npos ? 0 : static_cast<int>(plain) + 1;
    ASSERT_EQ(FindText(start, text, pattern), expected) << "text " << text << " pattern " << pattern << " start " << start;
  }
}

// ---------------------------------------------------------------- ReplaceText

TEST(ReplaceText, ReplacesEveryOccurrenceLeftToRightWithoutRescanning) {
  struct Case {
    std::string text, oldText, newText, expected;
  };
  const Case cases[] = {
      {"data\\system\\sub\\orv.exe", "\\", "/", "data/system/sub/orv.exe"},
      {"xxxx", "xx", "x", "xx"},
      {"xxx", "xx", "y", "yx"},
      {"aaa", "a", "aa", "aaaaaa"},
      {"abc", "", "z", "abc"},
      {"a-b-c", "-", "", "abc"},
      {"abc", "d", "e", "abc"},
      {"", "a", "b", ""},
      {"abcabc", "abc", "X", "XX"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("\"" + c.text + "\": \"" + c.oldText + "\" -> \"" + c.newText + "\"");
    EXPECT_EQ(ReplaceText(c.text, c.oldText, c.newText), c.expected);
  }
}

// ---------------------------------------------------------------- RemoveDirTree

TEST(RemoveDirTree, MissingFolderDoesNothing) {
  TempDir dir;
  EXPECT_NO_THROW(RemoveDirTree(dir / "missing"));
  EXPECT_NO_THROW(RemoveDirTree(dir / "missing" / "deeper"));
  EXPECT_TRUE(fs::exists(dir.path()));
}

TEST(RemoveDirTree, RemovesATree) {
  TempDir dir;
  WriteFileBytes(dir / "backup/a.txt", "a");
  WriteFileBytes(dir / "backup/system/b.dll", "b");
  WriteFileBytes(dir / "backup/system/deep/c.tex", "c");
  fs::create_directories(dir / "backup/empty");
  WriteFileBytes(dir / "keep.txt", "k");

  RemoveDirTree(dir / "backup");

  EXPECT_FALSE(fs::exists(dir / "backup"));
  EXPECT_EQ(ReadFileBytes(dir / "keep.txt"), "k");
}

TEST(RemoveDirTree, RemovesLinksWithoutFollowingThem) {
  if (!test::SymbolicLinksWork()) GTEST_SKIP() << test::kNoSymbolicLinks;
  TempDir dir;
  WriteFileBytes(dir / "outside/precious.txt", "p");
  WriteFileBytes(dir / "outside/sub/more.txt", "m");
  WriteFileBytes(dir / "backup/a.txt", "a");
  test::CreateDirectorySymlink(dir / "outside", dir / "backup/link-to-folder");
  test::CreateSymlink(dir / "outside/precious.txt", dir / "backup/link-to-file");
  fs::create_directories(dir / "backup/sub");
  test::CreateDirectorySymlink(dir / "outside/sub", dir / "backup/sub/nested-link");

  RemoveDirTree(dir / "backup");

  EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "backup")));
  EXPECT_EQ(ReadFileBytes(dir / "outside/precious.txt"), "p");
  EXPECT_EQ(ReadFileBytes(dir / "outside/sub/more.txt"), "m");
}

TEST(RemoveDirTree, FolderThatIsALinkLosesOnlyTheLink) {
  if (!test::SymbolicLinksWork()) GTEST_SKIP() << test::kNoSymbolicLinks;
  TempDir dir;
  WriteFileBytes(dir / "target/precious.txt", "p");
  test::CreateDirectorySymlink(dir / "target", dir / "backup");

  RemoveDirTree(dir / "backup");

  EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "backup")));
  EXPECT_EQ(ReadFileBytes(dir / "target/precious.txt"), "p");
}

TEST(RemoveDirTree, PlainFileIsNoFolderAndStays) {
  TempDir dir;
  WriteFileBytes(dir / "backup", "not a folder");
  RemoveDirTree(dir / "backup");
  EXPECT_EQ(ReadFileBytes(dir / "backup"), "not a folder");
}

// ---------------------------------------------------------------- StartProgram

// StartProgram and WriteUpdateBatch work in the process's current directory;
// every test that moves it puts it back.
class CurrentDirGuard {
 public:
  CurrentDirGuard() : saved_(fs::current_path()) {}
  ~CurrentDirGuard() { fs::current_path(saved_); }
  CurrentDirGuard(const CurrentDirGuard&) = delete;
  CurrentDirGuard& operator=(const CurrentDirGuard&) = delete;

 private:
  fs::path saved_;
};

#ifdef _WIN32
// A batch file, run by the command interpreter, that records its current
// directory in a file "marker" there. The marker appears at once, by rename.
constexpr const char* kProgram = "prog.bat";
std::string MarkerScript() { return "@echo off\r\ncd > marker.tmp\r\nmove /y marker.tmp marker > nul\r\n"; }
#else
// A script that records, in a file "marker" in its current directory, that
// directory, its session and whether the file descriptor inheritedFd is open
// in it. The marker appears at once, by rename.
constexpr const char* kProgram = "prog.sh";
std::string MarkerScript(int inheritedFd = 1000) {
  const std::string fd = std::to_string(inheritedFd);
  return "#!/bin/sh\n"
         "sid=$(cut -d' ' -f6 /proc/$$/stat)\n"
         "if [ -e /proc/$$/fd/" + fd + " ]; then fd=inherited; else fd=closed; fi\n"
         "printf '%s\\n%s\\n%s\\n' \"$(pwd -P)\" \"$sid\" \"$fd\" > marker.tmp\n"
         "mv marker.tmp marker\n";
}
#endif

void WriteScript(const fs::path& path, const std::string& text) {
  WriteFileBytes(path, text);
  fs::permissions(path, fs::perms::owner_all, fs::perm_options::add);
}

// Waits, a bounded time, for a file to appear; returns its contents, or
// nothing when it does not appear in time.
// (On Windows a file just renamed into place may still be held by the
// program for a moment: it is read once it can be.)
std::optional<std::string> WaitForFile(const fs::path& path, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (fs::exists(path)) {
      try {
        return ReadFileBytes(path);
      } catch (const std::runtime_error&) {
      }
    }
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

std::vector<std::string> MarkerLines(const std::string& marker) {
  std::vector<std::string> lines;
  for (std::size_t from = 0, to; (to = marker.find('\n', from)) != std::string::npos; from = to + 1) {
    lines.push_back(marker.substr(from, to - from));
    if (lines.back().ends_with('\r')) lines.back().pop_back();  // the command interpreter's CR LF
  }
  return lines;
}

TEST(StartProgram, RunsTheProgramInItsOwnFolder) {
  TempDir dir;
  const fs::path root = fs::canonical(dir.path());
  const std::string longFolder = "folder-" + std::string(150, 'd');
  struct Case {
    std::string path;    // as the caller passes it
    fs::path folder;     // where the program lies and must run
  };
  const std::string program = kProgram;
  const Case cases[] = {
      {"system\\" + program, root / "system"},
      {"system/sub\\" + program, root / "system/sub"},
      {(root / "absolute" / program).string(), root / "absolute"},
      {longFolder + "\\" + program, root / longFolder},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    WriteScript(c.folder / program, MarkerScript());
    CurrentDirGuard guard;
    fs::current_path(root);

    StartProgram(c.path);

    EXPECT_EQ(fs::current_path(), c.folder);
    const std::optional<std::string> marker = WaitForFile(c.folder / "marker", std::chrono::seconds(10));
    ASSERT_TRUE(marker.has_value()) << "the program did not run";
    EXPECT_EQ(fs::path(MarkerLines(*marker).at(0)), c.folder);
  }
}

#ifndef _WIN32  // sessions and inherited descriptors are POSIX's
TEST(StartProgram, ProgramIsDetached) {
  TempDir dir;
  const fs::path root = fs::canonical(dir.path());
  // A descriptor without close-on-exec, which a plain fork and exec would
  // hand down.
  const int fd = ::open(root.c_str(), O_RDONLY);
  ASSERT_GE(fd, 3);
  WriteScript(root / "bin/prog.sh", MarkerScript(fd));
  {
    CurrentDirGuard guard;
    fs::current_path(root);
    StartProgram("bin\\prog.sh");
    // Nothing is left for this process to reap: the program is no child of it.
    errno = 0;
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
  }
  ::close(fd);
  const std::optional<std::string> marker = WaitForFile(root / "bin/marker", std::chrono::seconds(10));
  ASSERT_TRUE(marker.has_value()) << "the program did not run";
  const std::vector<std::string> lines = MarkerLines(*marker);
  ASSERT_EQ(lines.size(), 3u) << *marker;
  EXPECT_EQ(lines[0], (root / "bin").string());
  EXPECT_NE(lines[1], std::to_string(getsid(0))) << "runs in our session";
  EXPECT_EQ(lines[2], "closed") << "inherited our open file";
}
#endif

TEST(StartProgram, MissingFolderRaisesAndStartsNothing) {
  TempDir dir;
  const fs::path root = fs::canonical(dir.path());
  CurrentDirGuard guard;
  fs::current_path(root);
  try {
    StartProgram("nosuch\\prog.sh");
    FAIL() << "no error raised";
  } catch (const EInOutError& e) {
    EXPECT_NE(std::string(e.what()).find("\"nosuch\\\""), std::string::npos) << e.what();
  }
  EXPECT_EQ(fs::current_path(), root);
#ifndef _WIN32
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
#endif
}

TEST(StartProgram, PathWithoutFolderRaisesAndStartsNothing) {
  TempDir dir;
  const fs::path root = fs::canonical(dir.path());
  WriteScript(root / kProgram, MarkerScript());
  CurrentDirGuard guard;
  fs::current_path(root);

  EXPECT_THROW(StartProgram(kProgram), EInOutError);

  EXPECT_EQ(fs::current_path(), root);
  EXPECT_FALSE(WaitForFile(root / "marker", std::chrono::milliseconds(300)).has_value());
}

TEST(StartProgram, UnstartableProgramIsNotReported) {
  TempDir dir;
  const fs::path root = fs::canonical(dir.path());
  fs::create_directories(root / "system");
  CurrentDirGuard guard;
  fs::current_path(root);
  EXPECT_NO_THROW(StartProgram("system\\missing.exe"));
  EXPECT_EQ(fs::current_path(), root / "system");
}

// ---------------------------------------------------------------- WriteUpdateBatch

TEST(WriteUpdateBatch, WritesTheScriptLinesWithCrLf) {
  struct Case {
    bool newVersionExists;
    std::vector<std::string> lines;  // D stands for the current directory
  };
  const Case cases[] = {
      {true,
       {"@echo off", "taskkill /IM Launcher.exe /F", "ping 127.0.0.1 -n 3 > nul", "del \"D\\files.lst\"",
        "del \"D\\Launcher.exe\"", "rename Launcher.exe.New Launcher.exe", "start Launcher.exe", "del \"Update.bat\""}},
      {false,
       {"@echo off", "taskkill /IM Launcher.exe /F", "ping 127.0.0.1 -n 3 > nul", "start Launcher.exe",
        "del \"Update.bat\""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.newVersionExists ? "with Launcher.exe.New" : "without Launcher.exe.New");
    TempDir dir;
    const fs::path root = fs::canonical(dir.path());
    if (c.newVersionExists) WriteFileBytes(root / "Launcher.exe.New", "new");
    // A longer script from an earlier run is replaced, not overwritten in part.
    WriteFileBytes(root / "Update.bat", std::string(4096, '#'));
    CurrentDirGuard guard;
    fs::current_path(root);

    WriteUpdateBatch("Launcher.exe");

    std::string expected;
    for (const std::string& line : c.lines) expected += ReplaceText(line, "\"D\\", "\"" + root.string() + "\\") + "\r\n";
    EXPECT_EQ(ReadFileBytes(root / "Update.bat"), expected);
  }
}

// The command interpreter would expand %OS% to the system's name, and take
// "% x" up to the next "%" for a variable that is not there.
TEST(WriteUpdateBatch, PercentSignsAreDoubledSoTheInterpreterReadsThemAsTheyAre) {
  const std::vector<std::string> lines = UpdateBatchLines("Up%1.exe", "C:\\orv %OS% x\\100%", true);
  const std::vector<std::string> expected = {
      "@echo off", "taskkill /IM Up%%1.exe /F", "ping 127.0.0.1 -n 3 > nul", "del \"C:\\orv %%OS%% x\\100%%\\files.lst\"",
      "del \"C:\\orv %%OS%% x\\100%%\\Up%%1.exe\"", "rename Up%%1.exe.New Up%%1.exe", "start Up%%1.exe", "del \"Update.bat\""};
  EXPECT_EQ(lines, expected);
}

TEST(WriteUpdateBatch, ScriptThatCannotBeCreatedRaises) {
  TempDir dir;
  fs::create_directories(dir / "Update.bat");  // a folder stands in the way
  CurrentDirGuard guard;
  fs::current_path(dir.path());
  try {
    WriteUpdateBatch("Launcher.exe");
    FAIL() << "no error raised";
  } catch (const EInOutError& e) {
    EXPECT_NE(std::string(e.what()).find("Update.bat"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace orv
