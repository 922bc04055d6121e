/*
 * Table-driven checks of the text helpers SplitFields, FindText and ReplaceText, and filesystem
 * checks of RemoveDirTree. Each table case runs under SCOPED_TRACE, so a failing expectation names
 * the text, pattern or delimiters that caused it. The RemoveDirTree tests build trees inside a
 * TempDir and then check both what was removed and what had to survive. The symbolic-link tests
 * skip when the machine cannot create links.
 */
#include "support/Misc.h"

#include <gtest/gtest.h>
#include <climits>
#include <random>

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
  // One input with its delimiter set and the fields expected back, which come last-field-first
  // because SplitFields cuts from the right.
  struct Case {
    std::string text;
    std::string delimiters;
    TFieldList expected;
  };
  // The cases cover leading, trailing and doubled delimiters (all dropped), an empty delimiter set
  // (the text comes back whole), spaces kept inside fields, and embedded NUL bytes.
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
    // The text and delimiters can hold NUL bytes, which the trace prints as they are.
    SCOPED_TRACE("text \"" + c.text + "\" delimiters \"" + c.delimiters + "\"");
    EXPECT_EQ(SplitFields(c.text, c.delimiters), c.expected);
  }
}

// ---------------------------------------------------------------- FindText

TEST(FindText, FindsTheFirstOccurrenceAtOrAfterStart) {
  // Start and result are 1-based positions, and 0 means not found. In the first case below, "x
  // loginhost" puts the match at position 3.
  struct Case {
    int start;
    std::string text;
    std::string pattern;
    int expected;
  };
  // The table pins down these rules: matching is case-sensitive, bytes above 0x7F match as
  // themselves, a start below 1 behaves like 1, a start past the last possible match gives 0, and
  // an empty pattern gives 0.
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

// Cross-checks FindText against std::string::find, shifted to the 1-based convention, on 5000
// random cases.
TEST(FindText, AgreesWithAPlainSearchOnRandomTexts) {
  // A fixed seed makes a failing round reproducible.
  std::mt19937 rng(20240611);
  const auto randomText = [&rng](std::size_t length) {
    std::string text(length, 'a');
    // The alphabet is tiny so that partial matches and overlaps are frequent, and it includes 0xFF
    // to catch sign problems with char bytes.
    for (char& c : text) c = "abc\xFF"[rng() % 4];
    return text;
  };
  for (int round = 0; round < 5000; ++round) {
    const std::string text = randomText(rng() % 40);
    const std::string pattern = randomText(1 + rng() % 5);
    // Starts run from 1 to 42 while texts are at most 39 bytes long, so some starts lie past the
    // end. std::string::find returns npos there, and FindText must return 0.
    const int start = 1 + static_cast<int>(rng() % 42);
    const std::size_t plain = text.find(pattern, start - 1);
    const int expected = plain == std::string::npos ? 0 : static_cast<int>(plain) + 1;
    ASSERT_EQ(FindText(start, text, pattern), expected) << "text " << text << " pattern " << pattern << " start " << start;
  }
}

// ---------------------------------------------------------------- ReplaceText

TEST(ReplaceText, ReplacesEveryOccurrenceLeftToRightWithoutRescanning) {
  // The cases show that matches are taken left to right without overlapping, and inserted text is
  // never searched again. For example, "aaa" with "a" replaced by "aa" becomes "aaaaaa", and "xxx"
  // with "xx" replaced by "y" becomes "yx".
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
  // A missing folder, or one whose parent is missing too, must not throw, and the enclosing folder
  // must stay.
  TempDir dir;
  EXPECT_NO_THROW(RemoveDirTree(dir / "missing"));
  EXPECT_NO_THROW(RemoveDirTree(dir / "missing" / "deeper"));
  EXPECT_TRUE(fs::exists(dir.path()));
}

TEST(RemoveDirTree, RemovesATree) {
  TempDir dir;
  // The tree mixes files, nested folders and an empty folder, while keep.txt beside it has to
  // survive.
  WriteFileBytes(dir / "backup/a.txt", "a");
  WriteFileBytes(dir / "backup/system/b.dll", "b");
  WriteFileBytes(dir / "backup/system/deep/c.tex", "c");
  fs::create_directories(dir / "backup/empty");
  WriteFileBytes(dir / "keep.txt", "k");

  RemoveDirTree(dir / "backup");

  EXPECT_FALSE(fs::exists(dir / "backup"));
  EXPECT_EQ(ReadFileBytes(dir / "keep.txt"), "k");
}

// Links to folders and files, including one in a subfolder, are removed as links. The targets
// outside the tree must keep their contents.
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

  // symlink_status is used so that a link left behind would still count as existing.
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "backup")));
  EXPECT_EQ(ReadFileBytes(dir / "outside/precious.txt"), "p");
  EXPECT_EQ(ReadFileBytes(dir / "outside/sub/more.txt"), "m");
}

// When the folder passed in is itself a link, only that link goes and the folder it points to is
// untouched.
TEST(RemoveDirTree, FolderThatIsALinkLosesOnlyTheLink) {
  if (!test::SymbolicLinksWork()) GTEST_SKIP() << test::kNoSymbolicLinks;
  TempDir dir;
  WriteFileBytes(dir / "target/precious.txt", "p");
  test::CreateDirectorySymlink(dir / "target", dir / "backup");

  RemoveDirTree(dir / "backup");

  EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "backup")));
  EXPECT_EQ(ReadFileBytes(dir / "target/precious.txt"), "p");
}

// A plain file at the given path is left alone rather than deleted.
TEST(RemoveDirTree, PlainFileIsNoFolderAndStays) {
  TempDir dir;
  WriteFileBytes(dir / "backup", "not a folder");
  RemoveDirTree(dir / "backup");
  EXPECT_EQ(ReadFileBytes(dir / "backup"), "not a folder");
}

}  // namespace
}  // namespace orv
