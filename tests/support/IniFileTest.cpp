/*
 * Checks the INI support at three levels: TIniText finding and editing entries in bytes held in
 * memory, the integer and boolean readers of value text, and TIniFile reading and writing a file
 * on disk. The text tests require lookups that ignore letter case and edits that change only a
 * value's bytes, keeping spacing, line endings and a leading BOM. A write that would not read back
 * must be refused. The file tests cover a missing file and folder, kept permissions, no stray
 * files left beside the target, and failed writes that name the file. The read-only test runs
 * itself again as an unprivileged user when started as root.
 */
#include "support/IniFile.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <functional>
#include <random>

#include "fixtures/TempDir.h"
#include "support/Exception.h"
#include "support/platform/ReplaceFile.h"

namespace orv {
namespace {

namespace fs = std::filesystem;
using test::ReadFileBytes;
using test::RunCommand;
using test::TempDir;
using test::WriteFileBytes;

// An options file as a player's machine holds it: the game's own comments,
// other sections, a key of the same name elsewhere, hand-edited spacing and
// letter case, and no line break after the last line.
const std::string kOptions =
    "; Options of the game client\r\n"
    "\r\n"
    "[Engine]\r\n"
    "CacheSizeMegs=64\r\n"
    "\r\n"
    "[Video]\r\n"
    "GamePlayViewportX = 1024\r\n"
    "GamePlayViewportY=768\r\n"
    "  colorbits\t=  32   \r\n"
    "# set by the driver tool\r\n"
    "RefreshRate=75\r\n"
    "IsKeepMinFrameRate=TRUE\r\n"
    "StartupFullScreen=0\r\n"
    "Gamma=1.2\r\n"
    "\r\n"
    "[Audio]\r\n"
    "GamePlayViewportX=5\r\n"
    "\r\n"
    "[GAME]\r\n"
    "PartyLooting=2\r\n"
    "ShowDamage=1";

// kOptions after the options dialog's seven writes.
const std::string kOptionsWritten =
    "; Options of the game client\r\n"
    "\r\n"
    "[Engine]\r\n"
    "CacheSizeMegs=64\r\n"
    "\r\n"
    "[Video]\r\n"
    "GamePlayViewportX = 1280\r\n"
    "GamePlayViewportY=1024\r\n"
    "  colorbits\t=  16   \r\n"
    "# set by the driver tool\r\n"
    "RefreshRate=100\r\n"
    "IsKeepMinFrameRate=true\r\n"
    "StartupFullScreen=true\r\n"
    "Gamma=1.2\r\n"
    "\r\n"
    "[Audio]\r\n"
    "GamePlayViewportX=5\r\n"
    "\r\n"
    "[GAME]\r\n"
    "PartyLooting=4\r\n"
    "ShowDamage=1";

// Erases the \r of each \r\n, so "a\r\nb" becomes "a\nb". The search resumes at the same index
// because the \n has moved there, and a lone \r is kept.
std::string WithLf(std::string text) {
  for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at)) text.erase(at, 1);
  return text;
}

// The message of the orv::Exception that action raises; empty when none.
std::string ErrorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const Exception& error) {
    return error.what();
  }
  return {};
}

// ---------------------------------------------------------------- TIniText

TEST(IniFileText, FindsEntriesByNameRegardlessOfCase) {
  struct Case {
    std::string text;
    std::string section;
    std::string key;
    std::optional<std::string> expected;
  };
  // The cases show that a repeated key yields its first value and that a later section of the same
  // name, in any letter case, is still searched. A key before any section header, or a line
  // without '=', does not match.
  const Case cases[] = {
      {"[VIDEO]\nColorBits=32\n", "video", "COLORBITS", "32"},
      {"[ Video ]\r\n \tKey \t=\t v a l \r\n", "Video", "Key", "v a l"},
      {"[Video]\n;Key=1\n# Key=2\nKey=3\n", "Video", "Key", "3"},
      {"[Video]\nKey=1\nkey=2\n", "Video", "Key", "1"},
      {"[Video]\nKey=a=b\n", "Video", "Key", "a=b"},
      {"[Video]\nKey=\n", "Video", "Key", ""},
      {std::string("[Video]\nKey=a\0b\n", 16), "Video", "Key", std::string("a\0b", 3)},
      {"\xEF\xBB\xBF[Video]\nKey=1", "Video", "Key", "1"},
      {"[Video]\n[Game]\nKey=1\n[video]\nKey=2\n", "Video", "Key", "2"},
      {"Key=1\n[Video]\n", "Video", "Key", std::nullopt},
      {"[Video]\n[Game]\nKey=1\n", "Video", "Key", std::nullopt},
      {"[Video]\nKeyX=1\nKey\n", "Video", "Key", std::nullopt},
      {"", "Video", "Key", std::nullopt},
  };
  for (const Case& c : cases) {
    const TIniText text(c.text);
    const std::optional<std::string_view> found = text.Find(c.section, c.key);
    // The view is copied into a std::string so that found values and nullopt compare with the
    // expected values directly.
    EXPECT_EQ(found ? std::optional<std::string>(*found) : std::nullopt, c.expected) << c.text;
  }
}

TEST(IniFileText, SetReplacesTheValueOrAddsKeyAndSectionInTheFileStyle) {
  struct Case {
    std::string before;
    std::string section;
    std::string after;
  };
  const Case cases[] = {
      // Only the value's bytes change, spacing and line ends stay.
      {"[Video]\r\n Key =  1  \r\n", "video", "[Video]\r\n Key =  x  \r\n"},
      {"[Video]\r\nKey =   \r\n", "Video", "[Video]\r\nKey =x   \r\n"},
      {"[Video]\nKey=1\nKey=2\n", "Video", "[Video]\nKey=x\nKey=2\n"},
      {"\xEF\xBB\xBF[Video]\nKey=1\n", "Video", "\xEF\xBB\xBF[Video]\nKey=x\n"},
      // A missing key goes after the last entry of its section, before the
      // blank line and the comment that lead to the next one.
      {"[Video]\r\nA=1\r\n\r\n; sound\r\n[Game]\r\nB=2\r\n", "Video",
       "[Video]\r\nA=1\r\nKey=x\r\n\r\n; sound\r\n[Game]\r\nB=2\r\n"},
      {"[Video]\n[Game]\n", "Video", "[Video]\nKey=x\n[Game]\n"},
      {"[Video]\nA=1\n[Game]\n[video]\nB=2\n", "Video", "[Video]\nA=1\nKey=x\n[Game]\n[video]\nB=2\n"},
      {"Key=1\n[Video]\n", "Video", "Key=1\n[Video]\nKey=x\n"},
      {"[Video]\r\nA=1", "Video", "[Video]\r\nA=1\r\nKey=x"},
      // A missing section goes at the end.
      {"[Video]\nA=1\n", "Game", "[Video]\nA=1\n[Game]\nKey=x\n"},
      {"; c\r\n[Video]\r\nA=1", "Game", "; c\r\n[Video]\r\nA=1\r\n[Game]\r\nKey=x"},
      // A file without lines takes the system's line ending.
      {"", "Game", "[Game]" + std::string(platform::kLineEnding) + "Key=x" + std::string(platform::kLineEnding)},
  };
  for (const Case& c : cases) {
    TIniText text(c.before);
    text.Set(c.section, "Key", "x");
    EXPECT_EQ(text.Bytes(), c.after) << c.before;
    // Reading back with the key in lower case checks that the entry Set wrote is found the same
    // way as an existing one.
    EXPECT_EQ(text.Find(c.section, "key"), "x") << c.before;
  }
}

// The settings store's file, as Qt's settings lays it out: a folder's key
// holds its path's letters as they are, so names match only exactly; a new
// group follows an empty line.
TEST(IniFileText, TheSettingsDialectMatchesNamesExactlyAndSetsNewSectionsOff) {
  // The Settings dialect matches names only exactly, and it puts an empty line before a new
  // section unless the file is empty.
  const TIniDialect settings = TIniDialect::Settings();
  TIniText text("[Updater]\nRevision._2Fhome_2FGame=5\n", settings);
  EXPECT_EQ(text.Find("Updater", "Revision._2Fhome_2Fgame"), std::nullopt);
  EXPECT_EQ(text.Find("updater", "Revision._2Fhome_2FGame"), std::nullopt);
  // This key differs only in letter case from the existing one, so it is added as a new entry and
  // does not replace the old one.
  text.Set("Updater", "Revision._2Fhome_2Fgame", "7");
  text.Set("General", "Key", "x");
  EXPECT_EQ(text.Bytes(),
            "[Updater]\nRevision._2Fhome_2FGame=5\nRevision._2Fhome_2Fgame=7\n\n[General]\nKey=x\n");
  text.Remove("Updater", "Revision._2Fhome_2FGame");
  // Removing a key that is absent leaves the bytes unchanged, as the check below shows.
  text.Remove("Updater", "Missing");
  EXPECT_EQ(text.Bytes(), "[Updater]\nRevision._2Fhome_2Fgame=7\n\n[General]\nKey=x\n");
  TIniText empty("", settings);
  empty.Set("Updater", "Backup", "1");
  const std::string end(platform::kLineEnding);
  EXPECT_EQ(empty.Bytes(), "[Updater]" + end + "Backup=1" + end) << "no empty line before the first group";
}

// Each case would add a line, a separator, a comment marker or a section header, or a value whose
// spaces would be trimmed on reading. Set must raise an error and leave every byte of kOptions as
// it was.
TEST(IniFileText, SetRefusesWhatWouldNotReadBackAndChangesNothing) {
  struct Case {
    std::string section;
    std::string key;
    std::string value;
  };
  const Case cases[] = {
      {"Video", "Key", "1\r\n[Game]\r\nPartyLooting=3"},
      {"Video", "Key", "1\rX=2"},
      {"Video", "Other=1\nKey", "2"},
      {"Video", "Gamma=2;Key", "1"},
      {"Video", "[Game]Key", "1"},
      {"Video", ";Key", "1"},
      {"Video]\n[Game", "Key", "1"},
      {"Vid]eo", "Key", "1"},
      {"Video", "Key", " padded "},
  };
  for (const Case& c : cases) {
    TIniText text(kOptions);
    EXPECT_NE(ErrorOf([&] { text.Set(c.section, c.key, c.value); }), "") << c.key << "=" << c.value;
    EXPECT_EQ(text.Bytes(), kOptions) << c.key << "=" << c.value;
  }
}

// Whatever the bytes, reading ends, and a write lands on its own key only.
TEST(IniFileText, AnyBytesAreReadAndWrittenSafely) {
  // The pieces are fragments of headers, separators, comment markers, all three line ends, a NUL,
  // a BOM, 0x1A and 0xFF, joined at random.
  const std::string pieces[] = {"[Video]", "[video", "[Game]", "]", "[", "Key=1", "key =", "Other=7", "=",
                                ";",       "#",      "\r\n",   "\n", "\r", " ", "\t",    std::string(1, '\0'),
                                "\xEF\xBB\xBF", "\x1A", "\xFF"};
  // The fixed seed makes every run produce the same byte strings, so a failing input comes back
  // each time.
  std::mt19937 random(20240611);
  for (int round = 0; round < 3000; ++round) {
    std::string bytes;
    // From zero to twelve pieces, so an empty input is among the rounds.
    for (int n = std::uniform_int_distribution<int>(0, 12)(random); n > 0; --n) {
      bytes += pieces[std::uniform_int_distribution<std::size_t>(0, std::size(pieces) - 1)(random)];
    }
    TIniText text(bytes);
    const std::optional<std::string_view> otherView = text.Find("Game", "Other");
    const std::optional<std::string> other = otherView ? std::optional<std::string>(*otherView) : std::nullopt;
    text.Set("Video", "Key", "v");
    ASSERT_EQ(text.Find("Video", "Key"), "v") << bytes;
    // The write to Video must not change what Game's Other reads, whatever the surrounding bytes
    // are.
    ASSERT_EQ(text.Find("Game", "Other"), other) << bytes;
    const std::string once = text.Bytes();
    // The same value set again under other letter case must change nothing, which shows the lookup
    // finds the entry the first Set wrote.
    text.Set("VIDEO", "KEY", "v");
    ASSERT_EQ(text.Bytes(), once) << bytes;
  }
}

// ---------------------------------------------------------------- value forms

TEST(IniFileValues, IntegersAreDecimalOrHexadecimalElseTheDefault) {
  struct Case {
    std::string text;
    int expected;
  };
  // Hexadecimal up to 32 bits is taken as a bit pattern, so 0xFFFFFFFF gives -1. Wider hex,
  // decimal beyond the int range, trailing text and an empty string all give the default.
  const Case cases[] = {
      {"640", 640},         {"-5", -5},       {"+7", 7},         {"0x1F", 31},           {"0X1f", 31},
      {"0xFFFFFFFF", -1},   {"0x7fffffff", 2147483647},          {"2147483647", 2147483647},
      {"0x", -99},          {"0x100000000", -99},                {"0x-1", -99},         {"2147483648", -99},
      {"12abc", -99},       {"", -99},        {"1.5", -99},      {"$10", -99},          {"ten", -99},
  };
  for (const Case& c : cases) EXPECT_EQ(IniTextToInteger(c.text, -99), c.expected) << c.text;
}

TEST(IniFileValues, BooleansAreNumbersOrTrueFalseElseAnError) {
  // Any number other than zero is true, fractions included, while "0", "-0" and "0.0" are false.
  // The only words accepted are true and false, in any letter case.
  const std::pair<std::string, bool> valid[] = {
      {"true", true},   {"TRUE", true},    {"True", true},   {"1", true},  {"-1", true}, {"2", true},
      {"0.5", true},    {"false", false},  {"FALSE", false}, {"0", false}, {"-0", false}, {"0.0", false},
  };
  for (const auto& [text, expected] : valid) EXPECT_EQ(IniTextToBool(text), expected) << text;
  // Every other text raises an error that quotes it in single quotes, including an empty text.
  for (const std::string text : {"", "yes", "on", "t", "truex", "0x1", "nan", "inf"}) {
    EXPECT_EQ(ErrorOf([&] { IniTextToBool(text); }), "'" + text + "' is not a valid boolean value");
  }
}

// ---------------------------------------------------------------- TIniFile

class IniFileTest : public ::testing::Test {
 protected:
  // The members are built in the order they are declared, so dir exists before path and ini are
  // built. The "system" folder is not created, so each test starts without the file.
  TempDir dir;
  fs::path path = dir / "system" / "option.ini";
  TIniFile ini{path};
};

// Reads of a missing file give the defaults and create nothing. A write succeeds once the folder
// exists and writes the platform's line ending.
TEST_F(IniFileTest, MissingFileReadsDefaultsAndExistsOnlyOnceWritten) {
  EXPECT_FALSE(ini.Exists());
  EXPECT_EQ(ini.ReadString("Video", "GamePlayViewportX", "none"), "none");
  EXPECT_EQ(ini.ReadInteger("Video", "RefreshRate", 0), 0);
  EXPECT_TRUE(ini.ReadBool("Video", "IsKeepMinFrameRate", true));
  EXPECT_FALSE(ini.ReadBool("Video", "StartupFullScreen", false));
  EXPECT_FALSE(fs::exists(path.parent_path()));

  fs::create_directories(path.parent_path());
  ini.WriteInteger("Game", "PartyLooting", -1);
  EXPECT_TRUE(ini.Exists());
  const std::string eol(platform::kLineEnding);
  EXPECT_EQ(ReadFileBytes(path), "[Game]" + eol + "PartyLooting=-1" + eol);
}

TEST_F(IniFileTest, ReadsTheOptionsFileWithEitherLineEnding) {
  // The same content is read with CRLF and with LF line ends.
  for (const std::string& bytes : {kOptions, WithLf(kOptions)}) {
    WriteFileBytes(path, bytes);
    // The section and key are given in other letter case. Spaces around " = " are trimmed, and
    // Audio's key of the same name is not taken.
    EXPECT_EQ(ini.ReadInteger("video", "GAMEPLAYVIEWPORTX", 0), 1024);
    // Matches "  colorbits\t=  32   " despite its indent, tab, padding and letter case.
    EXPECT_EQ(ini.ReadInteger("Video", "ColorBits", 0), 32);
    EXPECT_EQ(ini.ReadInteger("Video", "RefreshRate", 0), 75);
    EXPECT_TRUE(ini.ReadBool("Video", "IsKeepMinFrameRate", false));
    EXPECT_FALSE(ini.ReadBool("Video", "StartupFullScreen", true));
    EXPECT_EQ(ini.ReadInteger("Game", "PartyLooting", 0), 2);
    EXPECT_EQ(ini.ReadString("Game", "ShowDamage", ""), "1");
    EXPECT_EQ(ini.ReadInteger("Audio", "GamePlayViewportX", 0), 5);
    EXPECT_EQ(ini.ReadInteger("Video", "Missing", 7), 7);
    EXPECT_EQ(ini.ReadString("Missing", "Gamma", "d"), "d");
  }
}

TEST_F(IniFileTest, BadBooleanRaisesWithItsText) {
  WriteFileBytes(path, "[Video]\r\nIsKeepMinFrameRate=yes\r\nStartupFullScreen=\r\n");
  EXPECT_EQ(ErrorOf([&] { ini.ReadBool("Video", "IsKeepMinFrameRate", true); }),
            "'yes' is not a valid boolean value");
  // An empty value is found but is not a boolean, so it raises an error instead of giving the
  // default.
  EXPECT_EQ(ErrorOf([&] { ini.ReadBool("Video", "StartupFullScreen", false); }), "'' is not a valid boolean value");
}

TEST_F(IniFileTest, WritesChangeOnlyTheirValuesAndKeepThePermissions) {
  for (const auto& [before, after] : {std::pair(kOptions, kOptionsWritten),
                                      std::pair(WithLf(kOptions), WithLf(kOptionsWritten))}) {
    WriteFileBytes(path, before);
    // Sets a mode that is not the usual default, so the check below shows the write kept the
    // file's own mode.
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    ini.WriteString("Video", "GamePlayViewportX", "1280");
    ini.WriteString("Video", "GamePlayViewportY", "1024");
    ini.WriteInteger("Video", "ColorBits", 16);
    ini.WriteString("Video", "RefreshRate", "100");
    // Reads "TRUE" and writes it back, and kOptionsWritten expects "true": WriteBool writes lower
    // case.
    ini.WriteBool("Video", "IsKeepMinFrameRate", ini.ReadBool("Video", "IsKeepMinFrameRate", false));
    ini.WriteBool("Video", "StartupFullScreen", true);
    ini.WriteInteger("Game", "PartyLooting", 4);
    EXPECT_EQ(ReadFileBytes(path), after);
#ifndef _WIN32  // Windows keeps no such permission bits, only a read-only mark
    EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
#endif
    // Exactly one entry remains in the folder, so the write left no other file beside option.ini.
    EXPECT_EQ(std::distance(fs::directory_iterator(path.parent_path()), fs::directory_iterator()), 1);
  }
}

TEST_F(IniFileTest, UnreadableFileOrMissingFolderFailsTheWriteWithItsName) {
  const auto write = [&] { ini.WriteString("Video", "RefreshRate", "60"); };
  // Fails first with no "system" folder; after the next line, a folder stands where the file
  // should be.
  EXPECT_EQ(ErrorOf(write), "Unable to write to " + path.string());  // no "system" folder
  fs::create_directories(path);                                      // a folder in the file's place
  // Reading a path that is a folder gives the default and raises no error.
  EXPECT_EQ(ini.ReadInteger("Video", "RefreshRate", 3), 3);
  EXPECT_EQ(ErrorOf(write), "Unable to write to " + path.string());
}

// A file or folder the player may not change. Root may change anything, so
// as root the test runs itself again as an unprivileged user.
TEST(IniFileReadOnly, FailedWriteNamesTheFileAndLeavesItIntact) {
#ifndef _WIN32
  // As root, this binary is run again, limited to this test, under an unprivileged user and group.
  // The run must report exactly one pass and no skip, so the checks really ran.
  if (::geteuid() == 0) {
    const std::string asPlayer = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
    if (RunCommand(asPlayer + "true").exitCode != 0) GTEST_SKIP() << "cannot run as an unprivileged user";
    // /proc/self/exe gives the path of the running test binary.
    const test::ShellResult run = RunCommand(asPlayer + "'" + fs::read_symlink("/proc/self/exe").string() +
                                             "' --gtest_filter=IniFileReadOnly.* 2>&1");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("[  PASSED  ] 1 test."), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("SKIPPED"), std::string::npos) << run.output;
    return;
  }
#endif
  using fs::perms;
  // {file, folder}: a read-only file, then a writable file in a read-only folder.
  const std::pair<perms, perms> modes[] = {
      {perms::owner_read, perms::owner_all},
#ifndef _WIN32  // a folder's read-only mark keeps nothing out of it on Windows
      {perms::owner_read | perms::owner_write, perms::owner_read | perms::owner_exec},
#endif
  };
  // In each mode the write must fail with the file's name, leave the bytes as they were and leave
  // no other file in the folder.
  for (const auto& [fileMode, folderMode] : modes) {
    TempDir dir;
    const fs::path path = dir / "option.ini";
    WriteFileBytes(path, kOptions);
    fs::permissions(path, fileMode);
    // The folder's mode is set after the file is written, since a folder that cannot be written
    // would have kept the file from being created.
    fs::permissions(dir.path(), folderMode);
    TIniFile ini(path);
    EXPECT_EQ(ErrorOf([&] { ini.WriteBool("Video", "StartupFullScreen", true); }),
              "Unable to write to " + path.string());
    EXPECT_EQ(ReadFileBytes(path), kOptions);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
    // Full permissions are restored so TempDir can delete the folder and the file.
    fs::permissions(dir.path(), perms::owner_all);
    fs::permissions(path, perms::owner_all);  // Windows deletes no read-only file
  }
}

}  // namespace
}  // namespace orv
