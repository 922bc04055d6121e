// The operator's patch-tree tool: building a tree the real updater takes,
// rebuilding it incrementally, refusing what the updater cannot take, and
// checking a published tree.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>

#include "BuiltTreeTest.h"
#include "PassHarness.h"
#include "fixtures/NginxServer.h"
#include "fixtures/SymbolicLinks.h"
#include "fixtures/TempDir.h"
#include "tools/ListFieldRules.h"
#include "tools/PathPattern.h"
#include "tools/TreeBuilder.h"
#include "tools/TreeChecker.h"

namespace orv::test {
namespace {

namespace fs = std::filesystem;
using tools::TBuildOptions;
using tools::TBuildReport;

// Every file below the folder and its content; the pass's own lock file aside.
std::map<std::string, std::string> FolderContents(const fs::path& folder) {
  // Keys are generic relative paths with forward slashes, so the game folder and the release
  // compare equal on any system. Only regular files count, so empty folders are ignored.
  std::map<std::string, std::string> contents;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::string relative = entry.path().lexically_relative(folder).generic_string();
    if (entry.is_regular_file() && relative != "updater.lock") contents[relative] = ReadFileBytes(entry.path());
  }
  return contents;
}

std::vector<std::string> Downloads(const PassRecord& pass) {
  std::vector<std::string> paths;
  // rfind(prefix, 0) == 0 tests whether the status starts with the prefix. substr(12) drops the 12
  // characters of "Downloading ", so "Downloading system\core.dll" gives "system\core.dll".
  for (const std::string& status : pass.statuses) {
    if (status.rfind("Downloading ", 0) == 0 && status != "Downloading updates list")
      paths.push_back(status.substr(12));
  }
  return paths;
}

using PatchTreeToolTest = BuiltTreeTest;

TEST_F(PatchTreeToolTest, RoundTripAndIncrementalRebuildFetchOnlyWhatChanged) {
  WriteFileBytes(release / "system/orv.exe", "executable");
  WriteFileBytes(release / "system/core.dll", std::string(200000, 'c') + "core");
  WriteFileBytes(release / "textures/sky.tex", "sky");
  WriteFileBytes(release / "deep/a/b/c.dat", "deep");
  WriteFileBytes(release / "readme.txt", "readme");
  WriteFileBytes(release / "empty.dat", "");

  const TBuildReport first = Build();
  EXPECT_EQ(first.revision, 1);
  // The first build packs all six files, the empty one included.
  EXPECT_EQ(first.packed.size(), 6u);
  EXPECT_TRUE(tools::CheckTree(Out()).empty());
  const PassRecord firstPass = Pass(-1);
  EXPECT_EQ(FinalStatus(firstPass), "All the files have been updated");
  EXPECT_EQ(firstPass.storedRevision, 1);
  // After the pass, the game folder must hold exactly the release's files with the same bytes.
  EXPECT_EQ(FolderContents(game.path()), FolderContents(release.path()));

  // readme.txt is left unchanged, so an unchanged modification time on its packed file shows the
  // rebuild did not repack it.
  const auto untouched = fs::last_write_time(Out() / "readme.txt.bz2");
  WriteFileBytes(release / "system/core.dll", "core, patched");
  WriteFileBytes(release / "textures/sky.tex", "sky, brighter");
  const TBuildReport second = Build();
  EXPECT_EQ(second.revision, 2);
  EXPECT_EQ(second.packed, (std::vector<std::string>{"system/core.dll", "textures/sky.tex"}));
  EXPECT_EQ(fs::last_write_time(Out() / "readme.txt.bz2"), untouched);
  const PassRecord secondPass = Pass(1);
  EXPECT_EQ(FinalStatus(secondPass), "All the files have been updated");
  EXPECT_EQ(secondPass.storedRevision, 2);
  // The updater names files with backslashes, and only the two changed files are downloaded.
  EXPECT_EQ(Downloads(secondPass), (std::vector<std::string>{"system\\core.dll", "textures\\sky.tex"}));
  EXPECT_EQ(FolderContents(game.path()), FolderContents(release.path()));

  // A packed file lost from the tree is packed again even though its sum is listed.
  fs::remove(Out() / "deep/a/b/c.dat.bz2");
  EXPECT_EQ(Build().packed, std::vector<std::string>{"deep/a/b/c.dat"});
  // After three builds the tree is at revision 3, so asking for revision 3 is not above it and is
  // refused.
  TBuildOptions backwards = Options();
  backwards.revision = 3;
  EXPECT_THROW(tools::BuildTree(backwards), tools::ETreeError) << "not above the tree's revision 3";
}

TEST_F(PatchTreeToolTest, BuildRefusesWhatTheUpdaterCannotTakeBeforeWritingAnything) {
  struct Case {
    std::string name;  // the text the refusal must name
    std::function<void(const TempDir& release, TBuildOptions& options)> arrange;
  };
  // The case fails with runtime_error when the file system stores some other name than the one
  // written. On Windows the loop skips that case.
  const auto file = [](const std::string& path) {
    return [path](const TempDir& release, TBuildOptions&) {
      WriteFileBytes(release / path, "x");
      // Windows reads some names otherwise: a trailing blank dropped, "\" a folder.
      if (!FolderContents(release.path()).contains(path)) throw std::runtime_error("no file of that very name");
    };
  };
  // selfName is set while the only updater file is at system/upd.exe, and each of these names is
  // expected to be refused.
  const auto self = [](const std::string& name) {
    return [name](const TempDir& release, TBuildOptions& options) {
      WriteFileBytes(release / "system/upd.exe", "x");
      options.selfName = name;
    };
  };
  // An updater's file of that very name, which its restart script could not name.
  const auto selfFile = [](const std::string& name) {
    // The file exists under exactly that name, so the refusal can only come from the characters in
    // the name.
    return [name](const TempDir& release, TBuildOptions& options) {
      WriteFileBytes(release / name, "x");
      options.selfName = name;
    };
  };
  std::vector<Case> cases = {
      {"a|b.dat", file("a|b.dat")},
      {" lead.dat", file(" lead.dat")},
      {"trail.dat ", file("trail.dat ")},
      {"in side.dat", file("in side.dat")},
      {"tab\t.dat", file("tab\t.dat")},
      {"ctrl\x1a.dat", file("ctrl\x1a.dat")},
      {"back\\slash.dat", file("back\\slash.dat")},
      {"drive:c.dat", file("drive:c.dat")},
      {"hash#1.dat", file("hash#1.dat")},
      {"50%.dat", file("50%.dat")},
      {"bad|folder/ok.dat", file("bad|folder/ok.dat")},
      {"files.lst", file("files.lst")},
      {".updater-work/1.bz2", file(".updater-work/1.bz2")},
      {".Updater-Work/kept.dat", file(".Updater-Work/kept.dat")},
      {"system/upd.exe", self("system/upd.exe")},
      {"../upd.exe", self("../upd.exe")},
      {"up date.exe", self("up date.exe")},
      {"missing.exe", self("missing.exe")},
      {"up,date.exe", selfFile("up,date.exe")},
      {"up=date.exe", selfFile("up=date.exe")},
      {"up;date.exe", selfFile("up;date.exe")},
      {"up&date.exe", selfFile("up&date.exe")},
      {"up^date.exe", selfFile("up^date.exe")},
      {"bad|host", [](const TempDir&, TBuildOptions& options) { options.hosts = {{"192.0.2.1", "bad|host"}}; }},
      {"#192.0.2.1|login.game",
       [](const TempDir&, TBuildOptions& options) { options.hosts = {{"#192.0.2.1", "login.game"}}; }},
      {"192.0.2.1|under_score.game",
       [](const TempDir&, TBuildOptions& options) { options.hosts = {{"192.0.2.1", "under_score.game"}}; }},
      {"must not lie one inside the other",
       [](const TempDir& release, TBuildOptions& options) { options.out = release / "patch"; }},
  };
  // Links out of the release, where the system makes links (see kNoSymbolicLinks).
  if (SymbolicLinksWork()) {
    // The cases are an absolute link leaving the release, a relative link to a sibling folder
    // beside it, and a folder link inside the release.
    cases.insert(cases.end(), {
      {"out.dat", [](const TempDir& release, TBuildOptions&) { CreateSymlink("/etc/hostname", release / "out.dat"); }},
      {"up.dat", [](const TempDir& release, TBuildOptions&) {
         CreateSymlink("../" + release.path().filename().string() + "-elsewhere", release / "up.dat");
       }},
      {"folder-link", [](const TempDir& release, TBuildOptions&) {
         fs::create_directory(release / "real");
         WriteFileBytes(release / "real/x.dat", "x");
         CreateDirectorySymlink("real", release / "folder-link");
       }},
    });
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir release;
    TempDir out;
    // good.dat gives every case a valid file beside the offending one, so the refusal is caused by
    // that one thing alone.
    WriteFileBytes(release / "good.dat", "fine");
    TBuildOptions options;
    options.release = release.path();
    options.out = out.path();
#ifdef _WIN32
    // Names Windows refuses or reads otherwise (| : \ control characters,
    // trailing blanks) cannot come from a release folder there.
    try {
      c.arrange(release, options);
    } catch (const std::runtime_error&) {
      continue;
    }
#else
    c.arrange(release, options);
#endif
    // The build must throw ETreeError with the case's name in its message. If it returns, that is
    // a failure.
    try {
      tools::BuildTree(options);
      ADD_FAILURE() << "built";
    } catch (const tools::ETreeError& error) {
      EXPECT_NE(std::string(error.what()).find(c.name), std::string::npos) << error.what();
    }
    // Out must stay empty, showing the refusal comes before anything is written.
    EXPECT_TRUE(fs::is_empty(out.path()));
  }
}

// Windows players' updaters refuse these names, or take two of them for one
// file; a release on Linux can hold them all.
TEST_F(PatchTreeToolTest, BuildRefusesNamesWindowsCannotHoldBeforeWritingAnything) {
#ifdef _WIN32
  GTEST_SKIP() << "a Windows release folder cannot hold these names";
#endif
  struct Case {
    std::vector<std::string> files;
    std::string refused;  // the path the refusal names
  };
  // The cases cover device names (with a superscript digit given as UTF-8, and a blank before the
  // extension), characters Windows forbids, a trailing dot, and pairs that differ only in case,
  // where the path named is the one that collides.
  const std::vector<Case> cases = {
      {{"aux.txt"}, "aux.txt"},         {{"con"}, "con"},
      {{"COM1.log"}, "COM1.log"},       {{"data/CON .txt"}, "data/CON .txt"},
      {{"LPT\xC2\xB2.log"}, "LPT\xC2\xB2.log"}, {{"CONOUT$"}, "CONOUT$"},
      {{"a*b.txt"}, "a*b.txt"},         {{"q\"uote.txt"}, "q\"uote.txt"},
      {{"lt<gt>.txt"}, "lt<gt>.txt"},   {{"trail."}, "trail."},
      {{"readme.txt", "README.txt"}, "readme.txt"},
      {{"Data/a.txt", "data/A.TXT"}, "data/A.TXT"},
      {{"save", "SAVE/slot.dat"}, "SAVE/slot.dat"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.refused);
    TempDir release;
    TempDir out;
    WriteFileBytes(release / "good.dat", "fine");
    for (const std::string& file : c.files) WriteFileBytes(release / file, "x");
    TBuildOptions options;
    options.release = release.path();
    options.out = out.path();
    try {
      tools::BuildTree(options);
      ADD_FAILURE() << "built";
    } catch (const tools::ETreeError& error) {
      // The refused path must appear in double quotes in the message.
      EXPECT_NE(std::string(error.what()).find("\"" + c.refused + "\""), std::string::npos) << error.what();
    }
    EXPECT_TRUE(fs::is_empty(out.path()));
  }
}

TEST_F(PatchTreeToolTest, CheckReportsEachDamagedEntryWithItsLine) {
  // Four files of 5000 bytes, each made of its name's first letter.
  for (const char* name : {"a.dat", "b.dat", "c.dat", "d.dat"}) WriteFileBytes(release / name, std::string(5000, *name));
  TBuildOptions options = Options();
  // The plain list is written so the test can edit its text and repack it.
  options.writePlainList = true;
  options.hosts = {{"192.0.2.1", "login.game"}};
  // This keeps the reports to the list damages plus the hosts entry.
  options.zstd = false;  // the damages are the list's; copies would add their own reports
  tools::BuildTree(options);
  ASSERT_EQ(tools::CheckTree(Out()), std::vector<std::string>{});

  std::string list = ReadFileBytes(Out() / "files.lst");
  // Each list line runs from the path to the '\r' of its "\r\n" ending. The path's first
  // occurrence is taken as the start of its line.
  const auto lineOf = [&](const char* path) {
    const std::size_t start = list.find(path);
    return list.substr(start, list.find('\r', start) - start);
  };
  // Lines read "name|sum|size". For "b.dat|..." the 32-character sum starts at offset 6, and
  // d.substr(6) keeps d's sum and size.
  const std::string a = lineOf("a.dat"), b = lineOf("b.dat"), c = lineOf("c.dat"), d = lineOf("d.dat");
  // b.dat's packed file cut in half, and listed with that size.
  const std::string packedB = ReadFileBytes(Out() / "b.dat.bz2");
  // Listing b with half its packed size makes the size check pass, so only the unpacking fails.
  WriteFileBytes(Out() / "b.dat.bz2", packedB.substr(0, packedB.size() / 2));
  const std::string sum = Md5Of("");
  struct Damage {
    std::string line;
    std::string problem;
  };
  // Appending "0" to c's size makes it ten times larger, and D.DAT keeps d's sum and size so only
  // the letter case differs.
  const std::vector<Damage> damages = {
      {"a.dat|" + sum + "|" + a.substr(a.rfind('|') + 1), "unpacks to the sum"},
      {"b.dat|" + b.substr(6, 32) + "|" + std::to_string(packedB.size() / 2), "does not unpack"},
      {c + "0", "bytes"},
      {"missing.dat|" + sum + "|14", "is missing"},
      {"..\\up.dat|" + sum + "|14", "\"..\""},
      {"two|fields", "is not an entry"},
      {"e.dat|" + std::string(32, 'A') + "|14", "lower-case"},
      {".updater-work\\1.part|" + sum + "|14", "working files"},
      {"aux.txt|" + sum + "|14", "device"},
      {"sub\\COM\xC2\xB9.txt|" + sum + "|14", "device"},
      {"a*b.txt|" + sum + "|14", "\"*\""},
      {"trail.|" + sum + "|14", "trailing dot"},
      {"D.DAT|" + d.substr(6), "the same file as \"d.dat\""},
  };
  // The original a, b and c lines are removed so that only their damaged lines remain. d stays so
  // that D.DAT collides with it.
  for (const std::string& old : {a, b, c}) list.replace(list.find(old), old.size(), "");
  std::string added;
  for (const Damage& damage : damages) added += damage.line + "\r\n";
  // The damaged lines go just before the closing [/files_normal] tag.
  list.replace(list.find("[/files_normal]"), 0, added);
  // The commented hosts entry adds one more problem, which is why the count below is damages plus
  // one.
  list.replace(list.find("192.0.2.1|login.game"), 0, "#");  // a comment in the players' hosts files
  WriteFileBytes(Out() / "files.lst.bz2", Bzip2Pack(list));

  const std::vector<std::string> problems = tools::CheckTree(Out());
  EXPECT_EQ(problems.size(), damages.size() + 1) << ::testing::PrintToString(problems);
  EXPECT_TRUE(std::any_of(problems.begin(), problems.end(), [](const std::string& problem) {
    return problem.find("\"#192.0.2.1|login.game\": the hosts entry has no IPv4") != std::string::npos;
  }));
  for (const Damage& damage : damages) {
    const std::size_t lineStart = list.find(damage.line);
    // The line number is 1 plus the newlines before the line's start, and each problem must begin
    // with "line N \"<line>\": ".
    const int number = 1 + static_cast<int>(std::count(list.begin(), list.begin() + lineStart, '\n'));
    const std::string where = "line " + std::to_string(number) + " \"" + damage.line + "\": ";
    EXPECT_TRUE(std::any_of(problems.begin(), problems.end(), [&](const std::string& problem) {
      return problem.rfind(where, 0) == 0 && problem.find(damage.problem) != std::string::npos;
    })) << "no problem \"" << damage.problem << "\" at " << where;
  }
}

// '*' matches across '/', a pattern must match the whole path, '?' matches exactly one character,
// and "*" matches the empty path.
TEST(PathPatternTest, StarSpansFoldersAndQuestionMarkOneCharacter) {
  struct Case {
    const char* pattern;
    const char* path;
    bool matches;
  };
  for (const Case c : {Case{"system/*", "system/orv.exe", true}, Case{"system/*", "system/a/b.dll", true},
                       Case{"system/*", "systems/orv.exe", false}, Case{"system/*", "system", false},
                       Case{"*.dll", "a/b/core.dll", true}, Case{"*.dll", "core.dll.bak", false},
                       Case{"a*b*c", "aXbYbZc", true}, Case{"a*b*c", "aXbYc!", false},
                       Case{"file?.dat", "file1.dat", true}, Case{"file?.dat", "file.dat", false},
                       Case{"*", "", true}, Case{"", "x", false}}) {
    EXPECT_EQ(tools::MatchesPattern(c.pattern, c.path), c.matches) << c.pattern << " on " << c.path;
  }
}

// The two commands of the operator's guide, then the signed tree taken by a
// pass with the public key built in.
TEST_F(PatchTreeToolTest, CommandLineMakesAKeyBuildsASignedTreeAndChecksIt) {
  TempDir keys;
  WriteFileBytes(release / "system/orv.exe", "executable");
  const std::string tool = ShellQuote(PATCH_TREE) + " ";
  const std::string secret = (keys / "operator.key").string();
  // keygen writes the secret key at the given path and the public key beside it with ".pub"
  // appended.
  const ShellResult keygen = RunCommand(tool + "keygen " + ShellQuote(secret));
  ASSERT_EQ(keygen.exitCode, 0) << keygen.output;
#ifndef _WIN32  // Windows keeps no such permission bits
  // This requires owner read and write only, with no other permission bits.
  EXPECT_EQ(fs::status(secret).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
#endif
  EXPECT_NE(RunCommand(tool + "keygen " + ShellQuote(secret) + " 2>&1").exitCode, 0)
      << "an existing key is never overwritten";

  // --critical takes a pattern, quoted so the shell does not expand it.
  const ShellResult build = RunCommand(tool + "build --critical " + ShellQuote("system/*") + " --sign-key " +
                                       ShellQuote(secret) + " " + ShellQuote(release.path().string()) + " " +
                                       ShellQuote(Out().string()));
  ASSERT_EQ(build.exitCode, 0) << build.output;
  EXPECT_NE(build.output.find("Revision 1"), std::string::npos) << build.output;
  const std::string check =
      tool + "check --public-key-file " + ShellQuote(secret + ".pub") + " " + ShellQuote(Out().string());
  EXPECT_EQ(RunCommand(check).exitCode, 0);

  server = std::make_unique<NginxServer>(served.path());
  PassSettings settings;
  settings.patchUrls = {server->Url("upd/patch/")};
  // Only the first 64 characters of the .pub file are given to the pass as its built-in key.
  settings.listPublicKey = ReadFileBytes(secret + ".pub").substr(0, 64);
  RecordingFrontEnd frontEnd;
  RunPass(frontEnd, game.path(), settings);
  EXPECT_EQ(FinalStatus(frontEnd.record), "All the files have been updated");
  EXPECT_EQ(ReadFileBytes(game / "system/orv.exe"), "executable");

  // The check is given the URL, so it fetches and checks the tree as players would receive it.
  const std::string checkServed = tool + "check --public-key-file " + ShellQuote(secret + ".pub") + " " + settings.patchUrls[0];
  EXPECT_EQ(RunCommand(checkServed).exitCode, 0) << "the served tree, fetched as players fetch it";

  // The damaged packed file must make both the local check and the served check fail with exit
  // code 1. The problem names the path with a backslash, as the list writes it.
  WriteFileBytes(Out() / "system/orv.exe.bz2", "damaged");
  for (const std::string& command : {check, checkServed}) {
    const ShellResult damaged = RunCommand(command + " 2>&1");
    EXPECT_EQ(damaged.exitCode, 1);
    EXPECT_NE(damaged.output.find("system\\orv.exe"), std::string::npos) << damaged.output;
  }
  // A build without arguments exits with code 2, which differs from the 1 a check returns when it
  // finds problems.
  EXPECT_EQ(RunCommand(tool + "build 2>" + kNullDevice).exitCode, 2);
}

}  // namespace
}  // namespace orv::test
