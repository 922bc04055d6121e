/*
 * Checks how TTextFileReader splits raw file bytes into lines and how TrimLine strips the ends of
 * a line. Each reader case writes its bytes to a fresh temporary file and reads it through
 * ReadAllLines. The expected results set the rules: LF or CR LF ends a line, other CRs are
 * dropped, a first Ctrl-Z (0x1A) ends the text, and a last line without a break still counts. Long
 * lines, lines that cross read-buffer edges, a missing file and an unreadable path are covered
 * too.
 */
#include "support/TextFile.h"

#include <gtest/gtest.h>

#include "fixtures/TempDir.h"
#include "support/Exception.h"

namespace orv {
namespace {

namespace fs = std::filesystem;
using test::ReadFileBytes;
using test::TempDir;
using test::WriteFileBytes;

using Lines = std::vector<std::string>;

// Reads lines until ReadLine returns false, then checks that the end leaves the out-parameter
// empty and that a further call reports the end again.
Lines ReadAllLines(const fs::path& path) {
  TTextFileReader reader(path);
  Lines lines;
  std::string line;
  while (reader.ReadLine(line)) lines.push_back(line);
  EXPECT_TRUE(line.empty());
  EXPECT_FALSE(reader.ReadLine(line)) << "the end of the text is reported again";
  return lines;
}

TEST(TextFileReader, SplitsLinesByTheTextRules) {
  struct Case {
    std::string name;
    std::string bytes;
    Lines expected;
  };
  // Ctrl-Z literals are split, as in "\x1A" "c", because a hex escape swallows every hex digit
  // after it, so "\x1Ac" would become a single wrong byte.
  const Case cases[] = {
      {"empty file", "", {}},
      {"LF", "a\nb\n", {"a", "b"}},
      {"CR LF", "a\r\nb\r\n", {"a", "b"}},
      {"last line without break", "a\nb", {"a", "b"}},
      {"empty lines", "\n\na\n\n", {"", "", "a", ""}},
      {"stray CR is dropped", "a\rb\nc\r", {"ab", "c"}},
      {"CR CR LF", "a\r\r\nb", {"a", "b"}},
      {"lone CR", "\r", {""}},
      {"Ctrl-Z ends the text", "a\nb\x1A" "c\nd\n", {"a", "b"}},
      {"Ctrl-Z after LF", "a\n\x1A" "b\n", {"a"}},
      {"Ctrl-Z first", "\x1A" "a\n", {}},
      {"CR before Ctrl-Z", "a\n\r\x1A", {"a", ""}},
      {"blanks are kept", " \ta \t\n", {" \ta \t"}},
      {"NUL and high bytes are kept", std::string("a\0\xFF\n", 4), {std::string("a\0\xFF", 3)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteFileBytes(dir / "text", c.bytes);
    EXPECT_EQ(ReadAllLines(dir / "text"), c.expected);
  }
}

TEST(TextFileReader, LinesHaveNoLengthLimitAndCrossBufferEnds) {
  TempDir dir;
  Lines expected;
  std::string bytes;
  // One line of 1 MiB, then lines of every length around a multiple of a
  // typical buffer, so that breaks and CR LF pairs fall on buffer edges.
  expected.push_back(std::string(1 << 20, 'L'));
  // The CR LF after the 1 MiB line means the reader must grow its line past any fixed buffer and
  // still pair the CR with the LF.
  bytes += expected.back() + "\r\n";
  // Ten lengths times three letters give 30 lines whose ends move one byte at a time across a 4096
  // boundary; the 'b' lines end in a bare LF, so both break kinds land on every offset.
  for (std::size_t length = 4090; length < 4100; ++length) {
    for (char c : {'a', 'b', 'c'}) {
      expected.push_back(std::string(length, c));
      bytes += expected.back() + (c == 'b' ? "\n" : "\r\n");
    }
  }
  // 20000 short lines force many buffer refills after the long lines.
  for (int i = 0; i < 20000; ++i) {
    expected.push_back(std::to_string(i));
    bytes += expected.back() + "\r\n";
  }
  WriteFileBytes(dir / "text", bytes);
  EXPECT_EQ(ReadAllLines(dir / "text"), expected);
}

TEST(TextFileReader, MissingFileRaises) {
  TempDir dir;
  const fs::path path = dir / "files.lst";
  try {
    TTextFileReader reader(path);
    FAIL() << "no error raised";
  } catch (const EInOutError& e) {
    // The message quotes the path and ends with the system's text for the error.
    EXPECT_EQ(std::string(e.what()), "Cannot open file \"" + path.string() + "\": No such file or directory");
  }
}

TEST(TextFileReader, ReadErrorRaises) {
  TempDir dir;
  // A folder opens for reading on this system but cannot be read.
  EXPECT_THROW(ReadAllLines(dir.path()), EInOutError);
}

TEST(TrimLine, RemovesBytesUpTo0x20FromBothEnds) {
  struct Case {
    std::string line;
    std::string expected;
  };
  // Only bytes 0x00 to 0x20 are stripped, and only at the ends; 0x7F and bytes from 0x80 up are
  // kept even though a signed char holds them as negative values.
  const Case cases[] = {
      {"", ""},
      {" \t\r\n", ""},
      {"  [self]\t", "[self]"},
      {"[ self ]", "[ self ]"},
      {std::string("\0\x01\x1F x y \x20\x1A", 9), "x y"},
      {"\x7F" "a" "\x7F", "\x7F" "a" "\x7F"},
      {"\xA0" "a" "\xFF", "\xA0" "a" "\xFF"},
      {"\t\xE9t\xE9 ", "\xE9t\xE9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("\"" + c.line + "\"");
    EXPECT_EQ(TrimLine(c.line), c.expected);
  }
}

}  // namespace
}  // namespace orv
