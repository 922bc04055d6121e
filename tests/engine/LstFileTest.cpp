/*
 * Tests TListFile, the reader of the sectioned update list. ReadSection returns the trimmed
 * non-blank lines between "[name]" and "[/name]". ReadValue returns the last field of the first
 * line whose first field is the key. Each test writes bytes into a temporary file through the
 * fixture and queries one reader, which rereads the file on every call, so query order does not
 * matter and a changed file is seen at once. An absent or entry-less section comes back as the
 * single entry "FAIL", a missing key as an empty string, and a missing file as EInOutError.
 */
#include "engine/LstFile.h"

#include <gtest/gtest.h>

#include "fixtures/TempDir.h"
#include "support/Exception.h"
#include "support/Misc.h"

namespace orv {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::WriteFileBytes;

using Entries = std::vector<std::string>;
// This is the result ReadSection gives for a section in which it finds no entries; a real "FAIL"
// line reads the same and cannot be told apart.
const Entries kFail = {"FAIL"};

// A list file in a fresh folder, with its reader.
class ListFileTest : public ::testing::Test {
 protected:
  // Rewrites the file and returns the same reader, which works because each query rereads the
  // file.
  TListFile& List(const std::string& bytes) {
    WriteFileBytes(path_, bytes);
    return list_;
  }

  // dir_, path_ and list_ are declared in the order they are built, since each initializer uses
  // the member before it.
  TempDir dir_;
  fs::path path_ = dir_ / "files.lst";
  TListFile list_{path_.string()};
};

// A full list in the served form: CRLF ends, blank lines between sections and one inside
// files_critical. Settings lines are key|value, the hosts line is address|name, and file lines are
// path, a 32-digit hex field and a number.
const char kWorkedExample[] =
    "[settings]\r\n"
    "Rev|57\r\n"
    "ModHosts|1\r\n"
    "[/settings]\r\n"
    "\r\n"
    "[hosts]\r\n"
    "192.0.2.10|loginhost\r\n"
    "[/hosts]\r\n"
    "\r\n"
    "[self]\r\n"
    "Launcher.exe|c4a1e0f9b2d87c36a5e4f1b09d2c8e7a|412\r\n"
    "[/self]\r\n"
    "\r\n"
    "[files_critical]\r\n"
    "system\\orv.exe|e81f2c9a0b7d46e3f5a1c8d92b4e6f07|877\r\n"
    "system\\core.dll|a93c0e7d5f1b28c4e6a0d3f7b9c15e82|950\r\n"
    "\r\n"
    "[/files_critical]\r\n"
    "\r\n"
    "[files_normal]\r\n"
    "textures\\sky.tex|b0d4e8f2a6c1937e5d0b8f4a2c6e1d93|640\r\n"
    "[/files_normal]\r\n";

TEST_F(ListFileTest, WorkedExample) {
  TListFile& list = List(kWorkedExample);
  EXPECT_EQ(list.ReadValue("settings", "Rev"), "57");
  EXPECT_EQ(list.ReadValue("settings", "ModHosts"), "1");
  // A key that is absent gives the empty string.
  EXPECT_EQ(list.ReadValue("settings", "Other"), "");
  EXPECT_EQ(list.ReadSection("hosts"), Entries{"192.0.2.10|loginhost"});
  EXPECT_EQ(list.ReadSection("self"), Entries{"Launcher.exe|c4a1e0f9b2d87c36a5e4f1b09d2c8e7a|412"});
  const Entries critical = list.ReadSection("files_critical");
  EXPECT_EQ(critical, (Entries{"system\\orv.exe|e81f2c9a0b7d46e3f5a1c8d92b4e6f07|877",
                               "system\\core.dll|a93c0e7d5f1b28c4e6a0d3f7b9c15e82|950"}));
  // SplitFields returns the fields last first: the number, then the hex field, then the path.
  EXPECT_EQ(SplitFields(critical.at(0), "|"),
            (TFieldList{"877", "e81f2c9a0b7d46e3f5a1c8d92b4e6f07", "system\\orv.exe"}));
  EXPECT_EQ(list.ReadSection("files_normal"), Entries{"textures\\sky.tex|b0d4e8f2a6c1937e5d0b8f4a2c6e1d93|640"});
  // A section that is absent gives kFail.
  EXPECT_EQ(list.ReadSection("missing"), kFail);
  // Queries in any order give the same results: each reads from the start.
  EXPECT_EQ(list.ReadValue("settings", "Rev"), "57");
}

// Every query a pass makes of the list, in the pass's order.
std::vector<Entries> PassQueries(const TListFile& list) {
  // The two values are wrapped as one-element lists so that all six answers compare as one vector.
  return {{list.ReadValue("settings", "Rev")}, {list.ReadValue("settings", "ModHosts")}, list.ReadSection("hosts"),
          list.ReadSection("self"),         list.ReadSection("files_critical"),   list.ReadSection("files_normal")};
}

// A section of files a release dropped, wherever it stands, changes nothing
// the reader is asked for, so updaters that never ask for it pass over it.
TEST_F(ListFileTest, ADroppedFilesSectionChangesNoQueryOfAPass) {
  // These are the answers for the list without the extra section, kept to compare against.
  const std::vector<Entries> plain = PassQueries(List(kWorkedExample));
  const std::string dropped =
      "[files_dropped]\r\n"
      "maps\\old.map|0cc175b9c0f1b6a831c399e269772661|92eb5ffee6ae2fec3ad71c777531578f\r\n"
      "system\\old.dll|4a8a08f09d37b73795649038408b5f33\r\n"
      "[/files_dropped]\r\n";
  const std::string example = kWorkedExample;
  const std::size_t normal = example.find("[files_normal]");
  // The extra section is placed at the end, at the start, and between files_critical and
  // files_normal.
  for (const std::string& bytes :
       {example + dropped, dropped + example, example.substr(0, normal) + dropped + example.substr(normal)}) {
    SCOPED_TRACE(bytes);
    EXPECT_EQ(PassQueries(List(bytes)), plain);
    // The extra section itself still reads like any other.
    EXPECT_EQ(list_.ReadSection("files_dropped").front(),
              "maps\\old.map|0cc175b9c0f1b6a831c399e269772661|92eb5ffee6ae2fec3ad71c777531578f");
  }
}

TEST_F(ListFileTest, ReadSectionCases) {
  struct Case {
    std::string name;
    std::string bytes;
    std::string section;
    Entries expected;
  };
  // Tags match only after blanks and tabs around them are trimmed, and case and inner blanks
  // count. An unmatched closing tag is an entry, only the first section of a name is read even
  // when it is empty, and sections do not nest. Entries are trimmed, and blank lines are dropped,
  // including a line of only 0x01. Every CR is removed wherever it stands, so "[se\rlf]" opens
  // self. Ctrl-Z ends the text, and an unclosed section yields what it read up to the end of the
  // file.
  const Case cases[] = {
      {"tag with blanks and tabs around", " \t[self] \t\nA|1\n\t[/self]  \n", "self", {"A|1"}},
      {"tag in other case opens nothing", "[Self]\nA|1\n[/Self]\n", "self", kFail},
      {"tag with blanks inside opens nothing", "[ self ]\nA|1\n[/ self ]\n", "self", kFail},
      {"closing tag in other case closes nothing", "[self]\nA|1\n[/Self]\nB|2\n[/self]\n", "self",
       {"A|1", "[/Self]", "B|2"}},
      {"lines outside sections are ignored", "before\n[a]\nx\n[/a]\nbetween\n[self]\ny\n[/self]\nafter\n", "self",
       {"y"}},
      {"entries trimmed, blank lines skipped", "[self]\n  \n\t a | b \t\r\n\n\x01\nc\n[/self]\n", "self",
       {"a | b", "c"}},
      {"only blank lines", "[self]\n\n \t \n[/self]\n", "self", kFail},
      {"empty section", "[self]\n[/self]\n", "self", kFail},
      {"empty file", "", "self", kFail},
      {"second section of a name is never read", "[self]\nfirst\n[/self]\n[self]\nsecond\n[/self]\n", "self",
       {"first"}},
      {"empty first section hides the second", "[self]\n[/self]\n[self]\nsecond\n[/self]\n", "self", kFail},
      {"sections do not nest", "[self]\n[other]\nx\n[/other]\n[/self]\n", "self", {"[other]", "x", "[/other]"}},
      {"closing tag first closes nothing", "[/self]\nx\n[self]\ny\n[/self]\n", "self", {"y"}},
      {"Ctrl-Z ends the list before the section", "[a]\n[/a]\n\x1A[self]\nx\n[/self]\n", "self", kFail},
      {"Ctrl-Z ends an open section", "[self]\nx\n\x1Ay\n[/self]\n", "self", {"x"}},
      {"unclosed section yields what was read", "[self]\nx\n\ny", "self", {"x", "y"}},
      {"unclosed empty section", "[self]\n\n", "self", kFail},
      {"no line break at the end", "[self]\nx\n[/self]", "self", {"x"}},
      {"stray CR", "[se\rlf]\nx\ry\n[/self]\n", "self", {"xy"}},
      {"entry FAIL is returned as it stands", "[self]\nFAIL\n[/self]\n", "self", kFail},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(List(c.bytes).ReadSection(c.section), c.expected);
  }
}

TEST_F(ListFileTest, ReadValueCases) {
  struct Case {
    std::string name;
    std::string bytes;
    std::string section;
    std::string key;
    std::string expected;
  };
  // ReadValue splits a line on '|', drops empty fields, matches the first field exactly and
  // returns the last. "Rev||7" gives the fields Rev and 7, hence "7", and "Rev" alone is both key
  // and value. "7|Rev" and "Rev |1" do not match. Lines with no fields are passed over, the first
  // matching line wins, and the section, Ctrl-Z and unclosed rules are those of ReadSection.
  const Case cases[] = {
      {"key and value", "[settings]\nRev|57\n[/settings]\n", "settings", "Rev", "57"},
      {"rightmost field", "[settings]\nRev|7|x\n[/settings]\n", "settings", "Rev", "x"},
      {"empty field dropped", "[settings]\nRev||7\n[/settings]\n", "settings", "Rev", "7"},
      {"key alone", "[settings]\nRev\n[/settings]\n", "settings", "Rev", "Rev"},
      {"leftmost field only", "[settings]\n7|Rev\n[/settings]\n", "settings", "Rev", ""},
      {"leading | is no field", "[settings]\n|Rev|7\n[/settings]\n", "settings", "Rev", "7"},
      {"first match wins", "[settings]\nRev|1\nRev|2\n[/settings]\n", "settings", "Rev", "1"},
      {"case-sensitive key", "[settings]\nrev|1\n[/settings]\n", "settings", "Rev", ""},
      {"blanks inside fields count", "[settings]\nRev |1\n[/settings]\n", "settings", "Rev", ""},
      {"line trimmed first", "[settings]\n \tRev|9 \r\n[/settings]\n", "settings", "Rev", "9"},
      {"key after the closing tag", "[settings]\n[/settings]\nRev|1\n", "settings", "Rev", ""},
      {"key in another section", "[other]\nRev|1\n[/other]\n[settings]\n[/settings]\n", "settings", "Rev", ""},
      {"sections in any order", "[hosts]\na|b\n[/hosts]\n[settings]\nRev|3\n[/settings]\n", "settings", "Rev", "3"},
      {"second section of a name is never read",
       "[settings]\nModHosts|1\n[/settings]\n[settings]\nRev|2\n[/settings]\n", "settings", "Rev", ""},
      {"absent section", "[other]\nRev|1\n[/other]\n", "settings", "Rev", ""},
      {"line of | is passed over", "[settings]\n|\n|||\nRev|5\n[/settings]\n", "settings", "Rev", "5"},
      {"unclosed section, key found", "[settings]\nRev|4", "settings", "Rev", "4"},
      {"unclosed section, key absent", "[settings]\nOther|4\n", "settings", "Rev", ""},
      {"Ctrl-Z ends the list", "[settings]\nA|1\x1A\nRev|2\n[/settings]\n", "settings", "Rev", ""},
      {"empty file", "", "settings", "Rev", ""},
      {"empty key matches nothing", "[settings]\n|1\n[/settings]\n", "settings", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(List(c.bytes).ReadValue(c.section, c.key), c.expected);
  }
}

TEST_F(ListFileTest, EachQueryReadsTheFileAnew) {
  TListFile& list = List("[settings]\nRev|1\n[/settings]\n");
  EXPECT_EQ(list.ReadValue("settings", "Rev"), "1");
  // The file is rewritten through path_ directly, not through List, and the same reader still sees
  // the new value.
  WriteFileBytes(path_, "[settings]\nRev|2\n[/settings]\n");
  EXPECT_EQ(list.ReadValue("settings", "Rev"), "2");
}

TEST_F(ListFileTest, MissingFileRaisesFromTheQuery) {
  const std::string path = (dir_ / "missing.lst").string();
  TListFile list(path);  // construction opens nothing
  try {
    list.ReadSection("self");
    // Reaching this line means ReadSection returned normally instead of throwing EInOutError with
    // the path in its message.
    FAIL() << "no error raised";
  } catch (const EInOutError& e) {
    EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
  }
  // ReadValue throws the same error instead of returning an empty string.
  EXPECT_THROW(list.ReadValue("settings", "Rev"), EInOutError);
  // Once the file is there, the same reader reads it.
  WriteFileBytes(path, "[self]\nx\n[/self]\n");
  EXPECT_EQ(list.ReadSection("self"), Entries{"x"});
}

}  // namespace
}  // namespace orv
