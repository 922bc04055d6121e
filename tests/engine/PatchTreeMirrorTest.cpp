// patch-tree check of a served tree, against a hostile server: nothing it
// prints acts on the operator's terminal, nothing it fetches outgrows what
// the list gives, and with a key nothing an unsigned list names is fetched
// and no unsigned list is unpacked.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "PassHarness.h"
#include "engine/SideList.h"
#include "fixtures/FaultServer.h"
#include "fixtures/RandomBytes.h"
#include "fixtures/TempDir.h"
#include "support/ListSignature.h"
#include "tools/KeyFiles.h"
#include "tools/PackedFile.h"
#include "tools/TreeBuilder.h"
#include "tools/TreeChecker.h"
#include "tools/TreeMirror.h"

namespace orv::test {
namespace {

namespace fs = std::filesystem;

std::string Unpacked(const fs::path& packed) {
  std::string text;
  tools::UnpackFile(packed, [&](const char* data, std::size_t size) { text.append(data, size); });
  return text;
}

class PatchTreeMirrorTest : public ::testing::Test {
 protected:
  // A signed tree of two builds, so data.bin has a delta from its first version.
  PatchTreeMirrorTest() {
    publicKey = tools::WriteNewKeyPair(keys / "tree.key", keys / "tree.key.pub");
    WriteFileBytes(release / "small.txt", "small");
    for (const char change : {'1', '2'}) {
      std::string version = Incompressible(100000);
      version[50000] = change;
      WriteFileBytes(release / "data.bin", version);
      tools::TBuildOptions options;
      options.release = release.path();
      options.out = Out();
      options.secretKeyFile = keys / "tree.key";
      tools::BuildTree(options);
    }
    side = TSideList::Parse(Unpacked(Out() / std::string(kSideListName)));
    if (!side || side->Deltas().size() != 1) throw std::runtime_error("the tree has no delta to test with");
  }

  fs::path Out() const { return served / "upd/patch"; }
  std::string Url() const { return server.Url("upd/patch/"); }
  ShellResult Check(const std::string& options) {
    return RunCommand(ShellQuote(PATCH_TREE) + " check " + options + " " + Url() + " 2>&1");
  }
  // Signs the tree file with a key not the tree's.
  void SignWithAnotherKey(const std::string& name) {
    WriteFileBytes(Out() / (name + ".sig"),
                   SignList(ReadFileBytes(Out() / name), GenerateListKeyPair().secretKeyHex));
  }
  int Requests(const std::string& name) const { return server.Requests("upd/patch/" + name); }

  TempDir keys;
  TempDir release;
  TempDir served;
  FaultServer server{served.path()};
  std::string publicKey;
  std::optional<TSideList> side;
};

TEST_F(PatchTreeMirrorTest, WhatTheListHoldsIsPrintedEscaped) {
  std::string list = Unpacked(Out() / "files.lst.bz2");
  const std::string sum = Md5Of("");
  // A clipboard write (OSC 52), and a screen clear with the cursor sent home.
  list.replace(list.find("[/files_normal]"), 0,
               "clip\x1b]52;c;aGVsbG8=\x07.txt|" + sum + "|14\r\nclear\x1b[2J\x1b[H.txt|" + sum + "|14\r\n");
  WriteFileBytes(Out() / "files.lst.bz2", tools::PackBytes(list));

  const ShellResult check = Check("");
  EXPECT_EQ(check.exitCode, 1) << check.output;
  EXPECT_EQ(check.output.find_first_of("\x1b\x07"), std::string::npos) << check.output;
  EXPECT_NE(check.output.find("clip\\x1B]52;c;aGVsbG8=\\x07.txt"), std::string::npos) << check.output;
  EXPECT_NE(check.output.find("clear\\x1B[2J\\x1B[H.txt"), std::string::npos) << check.output;
}

TEST_F(PatchTreeMirrorTest, NothingIsFetchedBeyondTheSizeTheListGivesIt) {
  const std::uintmax_t listedPacked = fs::file_size(Out() / "small.txt.bz2");
  const TDelta delta = side->Deltas().front();
  const std::string deltaName = DeltaName(delta.oldSum, delta.newSum);
  WriteFileBytes(Out() / "small.txt.bz2", Incompressible(4 << 20, 1));
  WriteFileBytes(Out() / deltaName, Incompressible(4 << 20, 2));
  // A delta to a version the list does not give is never asked for.
  TSideList forged = *side;
  const std::string unlistedSum = Md5Of("not listed");
  forged.AddDelta({delta.path, delta.oldSum, unlistedSum, 100});
  WriteFileBytes(Out() / std::string(kSideListName), tools::PackBytes(forged.Text()));

  const tools::TMirroredTree mirror(Url());
  EXPECT_LE(fs::file_size(mirror.Folder() / "small.txt.bz2"), listedPacked + 1);
  EXPECT_LE(fs::file_size(mirror.Folder() / deltaName), static_cast<std::uintmax_t>(delta.size) + 1);
  EXPECT_EQ(Requests(DeltaName(delta.oldSum, unlistedSum)), 0);
  const std::vector<std::string> problems = tools::CheckTree(mirror.Folder());
  EXPECT_TRUE(std::any_of(problems.begin(), problems.end(), [](const std::string& problem) {
    return problem.find("small.txt") != std::string::npos && problem.find("bytes") != std::string::npos;
  })) << ::testing::PrintToString(problems);
  EXPECT_TRUE(std::any_of(problems.begin(), problems.end(), [&](const std::string& problem) {
    return problem.find(deltaName + " has ") != std::string::npos;
  })) << ::testing::PrintToString(problems);
}

TEST_F(PatchTreeMirrorTest, WithAKeyNothingAnUnsignedListNamesIsFetched) {
  const TDelta delta = side->Deltas().front();
  ASSERT_EQ(Check("--public-key " + publicKey).exitCode, 0);
  ASSERT_EQ(Requests(DeltaName(delta.oldSum, delta.newSum)), 1);

  SignWithAnotherKey(std::string(kSideListName));
  const ShellResult sideUnsigned = Check("--public-key " + publicKey);
  EXPECT_EQ(sideUnsigned.exitCode, 1);
  EXPECT_NE(sideUnsigned.output.find(std::string(kSideListName)), std::string::npos) << sideUnsigned.output;
  EXPECT_EQ(Requests(DeltaName(delta.oldSum, delta.newSum)), 1) << "no second fetch of the delta";
  EXPECT_EQ(Requests(tools::KeptVersionName(delta.oldSum)), 1);

  SignWithAnotherKey("files.lst.bz2");
  const int packedFetches = Requests("data.bin.bz2");
  const ShellResult listUnsigned = Check("--public-key " + publicKey);
  EXPECT_EQ(listUnsigned.exitCode, 1);
  EXPECT_NE(listUnsigned.output.find("files.lst.bz2"), std::string::npos) << listUnsigned.output;
  EXPECT_EQ(Requests("data.bin.bz2"), packedFetches) << "nothing the list names";
  EXPECT_EQ(Requests(std::string(kSideListName)), 2) << "not even the side list";
}

// A list that does not unpack shows that a list failing its signature is
// never unpacked, where a list made to unpack without end would take hours.
TEST_F(PatchTreeMirrorTest, ALocalTreeWhoseListFailsItsSignatureIsNotUnpacked) {
  WriteFileBytes(Out() / "files.lst.bz2", "BZh91AY&SY" + Incompressible(1000));
  SignWithAnotherKey("files.lst.bz2");
  const std::vector<std::string> problems = tools::CheckTree(Out(), publicKey);
  ASSERT_EQ(problems.size(), 1u) << ::testing::PrintToString(problems);
  EXPECT_NE(problems[0].find("files.lst.bz2"), std::string::npos) << problems[0];
  EXPECT_EQ(problems[0].find("unpack"), std::string::npos) << problems[0];
}

}  // namespace
}  // namespace orv::test
