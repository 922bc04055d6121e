// Passes over a tree with zstd copies: a whole file comes as its zstd copy,
// checked against the listed sum in the same stream; anything wrong with
// the copy brings the .bz2 file in the same pass with no failure shown; a
// cut copy goes on where it stopped; a side list cannot point a file at
// another file's copy; an updater switched off, or a tree without copies,
// takes the .bz2 files.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "PassHarness.h"
#include "engine/PartialDownload.h"
#include "engine/SideList.h"
#include "engine/StreamedUnpack.h"
#include "fixtures/FaultServer.h"
#include "fixtures/RandomBytes.h"
#include "fixtures/TempDir.h"
#include "tools/PackedFile.h"
#include "tools/TreeBuilder.h"
#include "tools/ZstdCopies.h"

namespace orv::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kAllUpdated = "All the files have been updated";

class ZstdPassTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFileBytes(release / "data/big.dat", content);
    WriteFileBytes(release / "small.txt", "a small file");
    Build();
  }

  void Build(bool zstd = true) {
    tools::TBuildOptions options;
    options.release = release.path();
    options.out = Out();
    options.zstd = zstd;
    tools::BuildTree(options);
  }
  fs::path Out() const { return served / "upd/patch"; }
  std::string Copy() const { return ZstdName(Md5Of(content)); }
  std::string CopyUrl() const { return "upd/patch/" + Copy(); }
  std::int64_t CopySize() const { return static_cast<std::int64_t>(fs::file_size(Out() / Copy())); }
  std::int64_t PackedSize() const { return static_cast<std::int64_t>(fs::file_size(Out() / "data/big.dat.bz2")); }

  PassRecord Pass(PassSettings settings = {}) {
    settings.patchUrls = {faults.Url("upd/patch/")};
    settings.retryPause = std::chrono::milliseconds(20);
    RecordingFrontEnd frontEnd;
    RunPass(frontEnd, game.path(), settings);
    return frontEnd.record;
  }
  int Asked(const std::string& path) const { return faults.Requests(path); }

  std::string SideText() const {
    std::string text;
    tools::UnpackFile(Out() / std::string(kSideListName), [&](const char* data, std::size_t size) { text.append(data, size); });
    return text;
  }

  // Compressible and not: the copy is large enough to be cut in its middle.
  const std::string content = Incompressible(200000, 5) + std::string(300000, 'z') + Incompressible(100000, 6);
  TempDir release;
  TempDir served;
  TempDir game;
  FaultServer faults{served.path()};
};

TEST_F(ZstdPassTest, WholeFileComesAsItsZstdCopyUnlessSwitchedOff) {
  struct Case {
    const char* name;
    bool useZstd;
    bool treeHasCopies;
  };
  for (const Case c : {Case{"taken", true, true}, Case{"updater switched off", false, true},
                       Case{"tree built without copies", true, false}}) {
    SCOPED_TRACE(c.name);
    fs::remove_all(game.path() / "data");
    Build(c.treeHasCopies);
    EXPECT_EQ(fs::exists(Out() / Copy()), c.treeHasCopies);
    const int copiesBefore = Asked(CopyUrl());
    const int packedBefore = Asked("upd/patch/data/big.dat.bz2");
    PassSettings settings;
    settings.useZstd = c.useZstd;
    settings.lastRevision = -1;
    const PassRecord pass = Pass(settings);
    EXPECT_EQ(FinalStatus(pass), kAllUpdated);
    EXPECT_TRUE(pass.failures.empty());
    EXPECT_EQ(ReadFileBytes(game / "data/big.dat"), content);
    const bool zstd = c.useZstd && c.treeHasCopies;
    EXPECT_EQ(Asked(CopyUrl()) - copiesBefore, zstd ? 1 : 0);
    EXPECT_EQ(Asked("upd/patch/data/big.dat.bz2") - packedBefore, zstd ? 0 : 1);
    // The figures count the copy that came: the side list's size.
    if (zstd) {
      EXPECT_EQ(pass.downloadTotal, CopySize() + static_cast<std::int64_t>(fs::file_size(Out() / ZstdName(Md5Of("a small file")))));
    }
    EXPECT_EQ(pass.downloadedBytes, pass.downloadTotal);
    EXPECT_FALSE(fs::exists(game / ".updater-work"));
  }
}

TEST_F(ZstdPassTest, UnusableCopyBringsTheBz2FileWithoutAFailure) {
  // Another frame in the copy's place, padded with a skippable frame to the
  // listed size, so that only decoding it can tell.
  const auto replaceCopy = [this](const std::string& bytes) {
    const std::int64_t listed = CopySize();
    WriteFileBytes(served / "other", bytes);
    fs::remove(Out() / Copy());
    tools::PackZstdFile(served / "other", Out() / Copy());
    const std::int64_t padding = listed - CopySize() - 8;
    ASSERT_GE(padding, 0);
    std::string skippable = "\x50\x2a\x4d\x18";
    for (int shift = 0; shift < 32; shift += 8) skippable += static_cast<char>((padding >> shift) & 0xff);
    WriteFileBytes(Out() / Copy(), ReadFileBytes(Out() / Copy()) + skippable + std::string(padding, '\0'));
    ASSERT_EQ(CopySize(), listed);
  };
  struct Case {
    const char* name;
    std::function<void()> spoil;
  };
  const Case cases[] = {
      {"missing", [this] { fs::remove(Out() / Copy()); }},
      {"damaged",
       [this] {
         std::string copy = ReadFileBytes(Out() / Copy());
         copy[copy.size() / 2] ^= 0x55;
         WriteFileBytes(Out() / Copy(), copy);
       }},
      {"smaller than listed", [this] { WriteFileBytes(Out() / Copy(), ReadFileBytes(Out() / Copy()).substr(1000)); }},
      {"another file's bytes", [&] { replaceCopy(content.substr(0, 400000) + "changed"); }},
      // A few hundred bytes that declare far more than the listed size.
      {"a bomb", [&] { replaceCopy(std::string(std::size_t{64} << 20, 'b')); }},
      // Last: these faults hold for every later request of the copy.
      {"cut on every try", [this] { faults.SetFault(CopyUrl(), Fault{Fault::Kind::CutAfter, 50000, {}, 0}); }},
      {"an error page", [this] { faults.SetFault(CopyUrl(), Fault{Fault::Kind::ServerError, 0, {}, 0}); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(game.path() / "data");
    fs::remove_all(game.path() / ".updater-work");
    fs::remove_all(Out() / std::string(kZstdFolder));
    Build();
    c.spoil();
    const int packedBefore = Asked("upd/patch/data/big.dat.bz2");
    const PassRecord pass = Pass();
    EXPECT_EQ(FinalStatus(pass), kAllUpdated);
    EXPECT_TRUE(pass.failures.empty()) << pass.failures.front();
    EXPECT_EQ(ReadFileBytes(game / "data/big.dat"), content);
    EXPECT_EQ(Asked("upd/patch/data/big.dat.bz2") - packedBefore, 1);
    // The total grows by the .bz2 file when the copy fails on the way.
    EXPECT_EQ(pass.downloadedBytes, pass.downloadTotal);
    // What arrived of the copy is of no use once the file is in place.
    EXPECT_FALSE(fs::exists(game / ".updater-work"));
  }
}

// A copy large enough to be unpacked while it downloads: whole, or cut once
// in its middle, it is taken without the .bz2 file and each byte comes once;
// damaged in its middle, the .bz2 file comes without a failure.
TEST_F(ZstdPassTest, LargeCopyIsUnpackedWhileItComes) {
  const std::string large = Incompressible(std::size_t{3} << 19, 8) + std::string(300000, 'y');
  WriteFileBytes(release / "data/big.dat", large);
  Build();
  const std::string copy = ZstdName(Md5Of(large));
  ASSERT_GE(static_cast<std::int64_t>(fs::file_size(Out() / copy)), TStreamedUnpack::kStreamFrom);
  const std::string whole = ReadFileBytes(Out() / copy);
  struct Case {
    const char* name;
    std::size_t cutAfter;  // 0: not cut
    bool damaged;
  };
  for (const Case c : {Case{"whole", 0, false}, Case{"cut once", 600000, false}, Case{"damaged", 0, true}}) {
    SCOPED_TRACE(c.name);
    fs::remove_all(game.path() / "data");
    std::string served = whole;
    if (c.damaged) served[served.size() / 2] ^= 0x55;
    WriteFileBytes(Out() / copy, served);
    if (c.cutAfter) faults.SetFault("upd/patch/" + copy, Fault{Fault::Kind::CutAfter, c.cutAfter, {}, 1});
    const int packedBefore = Asked("upd/patch/data/big.dat.bz2");
    PassSettings settings;
    settings.lastRevision = -1;
    const PassRecord pass = Pass(settings);
    EXPECT_EQ(FinalStatus(pass), kAllUpdated);
    EXPECT_TRUE(pass.failures.empty());
    EXPECT_EQ(ReadFileBytes(game / "data/big.dat"), large);
    EXPECT_EQ(Asked("upd/patch/data/big.dat.bz2") - packedBefore, c.damaged ? 1 : 0);
    EXPECT_EQ(pass.downloadedBytes, pass.downloadTotal);
    EXPECT_FALSE(fs::exists(game / ".updater-work"));
  }
}

// Cut once, the copy goes on in the same pass; held in part by an earlier
// pass, only the rest is asked for, and the .bz2 file's partial data under
// the same sum is no part of it.
TEST_F(ZstdPassTest, CutCopyGoesOnWhereItStopped) {
  faults.SetFault(CopyUrl(), Fault{Fault::Kind::CutAfter, 100000, {}, 1});
  const PassRecord cut = Pass();
  EXPECT_EQ(FinalStatus(cut), kAllUpdated);
  EXPECT_EQ(ReadFileBytes(game / "data/big.dat"), content);
  EXPECT_EQ(cut.downloadedBytes, cut.downloadTotal) << "no byte came twice";
  EXPECT_EQ(faults.RequestHeads(CopyUrl()).back().find("Range: bytes=100000-") != std::string::npos, true);

  fs::remove(game / "data/big.dat");
  const fs::path work = game / ".updater-work";
  const std::string key = Md5Of(content) + "-" + std::to_string(PackedSize());
  const std::string copy = ReadFileBytes(Out() / Copy());
  WriteFileBytes(work / (TPartialDownload::KeyFor(Md5Of(content), PackedSize(), TPackedFormat::Zstd) + ".partial"),
                 copy.substr(0, 120000));
  WriteFileBytes(work / (key + ".partial"), std::string(5000, 'x'));  // what a cut .bz2 left
  ASSERT_NE(TPartialDownload::KeyFor(Md5Of(content), PackedSize(), TPackedFormat::Zstd), key);
  const PassRecord resumed = Pass();
  EXPECT_EQ(FinalStatus(resumed), kAllUpdated);
  EXPECT_EQ(ReadFileBytes(game / "data/big.dat"), content);
  EXPECT_EQ(resumed.downloadedBytes, CopySize() - 120000);
  EXPECT_NE(faults.RequestHeads(CopyUrl()).back().find("Range: bytes=120000-"), std::string::npos);
}

// A server that answers the request for the rest of a held copy with the
// whole copy (200) is taken at its word: the body replaces what was held,
// within the copy's whole size, and no .bz2 file is asked for.
TEST_F(ZstdPassTest, CopySentWholeForTheRestIsTaken) {
  const std::string large = Incompressible(std::size_t{3} << 19, 9) + std::string(300000, 'w');
  struct Case {
    const char* name;
    const std::string& bytes;
  };
  for (const Case& c : {Case{"unpacked from the disk", content}, Case{"unpacked while it comes", large}}) {
    SCOPED_TRACE(c.name);
    fs::remove_all(game.path() / "data");
    WriteFileBytes(release / "data/big.dat", c.bytes);
    Build();
    const std::string copyUrl = "upd/patch/" + ZstdName(Md5Of(c.bytes));
    const std::string copy = ReadFileBytes(Out() / ZstdName(Md5Of(c.bytes)));
    WriteFileBytes(game / ".updater-work" /
                       (TPartialDownload::KeyFor(Md5Of(c.bytes), PackedSize(), TPackedFormat::Zstd) + ".partial"),
                   copy.substr(0, 120000));
    faults.SetFault(copyUrl, Fault{Fault::Kind::IgnoreRange, 0, {}, 0});
    const int packedBefore = Asked("upd/patch/data/big.dat.bz2");
    PassSettings settings;
    settings.lastRevision = -1;
    const PassRecord pass = Pass(settings);
    EXPECT_EQ(FinalStatus(pass), kAllUpdated);
    EXPECT_TRUE(pass.failures.empty());
    EXPECT_EQ(ReadFileBytes(game / "data/big.dat"), c.bytes);
    EXPECT_NE(faults.RequestHeads(copyUrl).back().find("Range: bytes=120000-"), std::string::npos);
    EXPECT_EQ(Asked("upd/patch/data/big.dat.bz2") - packedBefore, 0);
    EXPECT_FALSE(fs::exists(game / ".updater-work"));
  }
}

// The copy a file may take is the one of its listed sum: a side list that
// gives it another file's copy, or names copies for paths the list does not
// give, is not followed there.
TEST_F(ZstdPassTest, SideListCannotPointAFileAtAnotherCopy) {
  const std::string smallSum = Md5Of("a small file");
  const std::string bigSum = Md5Of(content);
  std::string text = SideText();
  ASSERT_NE(text.find("[zstd]\r\n"), std::string::npos);
  // In [zstd]: big.dat at the small file's sum, and paths the list has not.
  const std::string forged = "data\\big.dat|" + smallSum + "|30\r\n..\\..\\evil.dll|" + bigSum + "|30\r\nsmall.txt|" +
                             bigSum + "|" + std::to_string(CopySize()) + "\r\n";
  text = text.substr(0, text.find("[zstd]")) + "[zstd]\r\n" + forged + "[/zstd]\r\n";
  WriteFileBytes(Out() / std::string(kSideListName), tools::PackBytes(text));
  const PassRecord pass = Pass();
  EXPECT_EQ(FinalStatus(pass), kAllUpdated);
  EXPECT_TRUE(pass.failures.empty());
  EXPECT_EQ(ReadFileBytes(game / "data/big.dat"), content);
  EXPECT_EQ(ReadFileBytes(game / "small.txt"), "a small file");
  EXPECT_EQ(Asked(CopyUrl()), 0);
  EXPECT_EQ(Asked("upd/patch/" + ZstdName(smallSum)), 0);
  EXPECT_EQ(Asked("upd/patch/data/big.dat.bz2"), 1);
  EXPECT_EQ(Asked("upd/patch/small.txt.bz2"), 1);
  EXPECT_FALSE(fs::exists(game.path().parent_path() / "evil.dll"));
}

}  // namespace
}  // namespace orv::test
