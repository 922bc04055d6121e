// Passes over a tree with deltas: a changed file comes as a delta against
// the player's version; anything wrong with the delta or its side list
// brings the whole file instead, with no failure shown; an updater that does
// not take deltas updates from the same tree; a queue the free space cannot
// take is refused before anything of it is downloaded.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <random>

#include "PassHarness.h"
#include "engine/SideList.h"
#include "fixtures/FaultServer.h"
#include "fixtures/NginxServer.h"
#include "fixtures/TempDir.h"
#include "support/ByteUnits.h"
#include "support/ListSignature.h"
#include "support/ZstdDelta.h"
#include "tools/PackedFile.h"
#include "tools/TreeBuilder.h"

namespace orv::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kAllUpdated = "All the files have been updated";

// A game data file in its n-th version: the same random bytes with a few
// places changed from one version to the next.
std::string DataVersion(int n) {
  std::mt19937 random(7);
  std::string bytes(400000, '\0');
  for (char& byte : bytes) byte = static_cast<char>(random());
  for (int place = 0; place < 8; ++place) bytes.replace(static_cast<std::size_t>(place) * 50000 + 100, 64, 64, static_cast<char>('a' + n));
  return bytes;
}

std::size_t Occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

class DeltaPassTest : public ::testing::Test {
 protected:
  // The player has the first release; the tree publishes the second.
  void SetUp() override {
    WriteFileBytes(release / "data/big.dat", DataVersion(1));
    WriteFileBytes(release / "small.txt", "unchanged");
    Build();
    // Entry by entry: MinGW's library refuses to copy a tree into a folder that exists.
    for (const auto& entry : fs::directory_iterator(release.path()))
      fs::copy(entry.path(), game.path() / entry.path().filename(), fs::copy_options::recursive);
    WriteFileBytes(release / "data/big.dat", DataVersion(2));
    Build();
  }

  void Build() {
    tools::TBuildOptions options;
    options.release = release.path();
    options.out = Out();
    options.secretKeyFile = secretKeyFile;
    // Whole files as .bz2 only: what a failed delta falls back to is then one file.
    options.zstd = false;
    tools::BuildTree(options);
  }
  fs::path Out() const { return served / "upd/patch"; }
  std::string Delta() const { return DeltaName(Md5Of(DataVersion(1)), Md5Of(DataVersion(2))); }

  PassRecord Pass(PassSettings settings = {}) {
    if (!server) server = std::make_unique<NginxServer>(served.path());
    passLogStart = server->AccessLog().size();
    settings.patchUrls = {server->Url("upd/patch/")};
    settings.lastRevision = 1;
    RecordingFrontEnd frontEnd;
    RunPass(frontEnd, game.path(), settings);
    return frontEnd.record;
  }
  // Requests of the last pass alone: on Windows one nginx serves every test and keeps its log.
  std::size_t Asked(const std::string& part) const {
    return Occurrences(server->AccessLog().substr(passLogStart), part);
  }

  TempDir release;
  TempDir served;
  TempDir game;
  fs::path secretKeyFile;
  std::unique_ptr<NginxServer> server;
  std::size_t passLogStart = 0;
};

TEST_F(DeltaPassTest, ChangedFileComesAsADeltaCheckedAgainstTheListedSum) {
  const PassRecord pass = Pass();
  EXPECT_EQ(FinalStatus(pass), kAllUpdated);
  EXPECT_TRUE(pass.failures.empty());
  EXPECT_EQ(ReadFileBytes(game / "data/big.dat"), DataVersion(2));
  // Asked for with the listed sum, so no cache can answer with another release's delta.
  EXPECT_EQ(Asked(Delta() + "?md5=" + Md5Of(DataVersion(2))), 1u);
  EXPECT_EQ(Asked("big.dat.bz2"), 0u);
  // The figures count the delta, not the packed file.
  const auto deltaSize = static_cast<std::int64_t>(fs::file_size(Out() / Delta()));
  EXPECT_LT(deltaSize, static_cast<std::int64_t>(fs::file_size(Out() / "data/big.dat.bz2")) / 10);
  EXPECT_EQ(pass.downloadTotal, deltaSize);
  EXPECT_EQ(pass.downloadedBytes, deltaSize);
  EXPECT_FALSE(fs::exists(game / ".updater-work"));
}

TEST_F(DeltaPassTest, UnusableDeltaBringsTheWholeFileWithoutAFailure) {
  const std::string packedList = ReadFileBytes(Out() / std::string(kSideListName));
  const std::string sideText = [&] {
    std::string text;
    tools::UnpackFile(Out() / std::string(kSideListName), [&](const char* data, std::size_t size) { text.append(data, size); });
    return text;
  }();
  struct Case {
    const char* name;
    std::function<void(PassSettings&)> spoil;
    bool deltaAsked;
  };
  const Case cases[] = {
      {"missing", [this](PassSettings&) { fs::remove(Out() / Delta()); }, true},
      {"damaged",
       [this](PassSettings&) {
         std::string delta = ReadFileBytes(Out() / Delta());
         delta[delta.size() / 2] ^= 0x55;
         WriteFileBytes(Out() / Delta(), delta);
       },
       true},
      {"for another old version",
       [this](PassSettings&) {
         const std::string other = DataVersion(3);
         const std::string fresh = DataVersion(2);
         WriteFileBytes(Out() / Delta(),
                        MakeDelta({reinterpret_cast<const std::uint8_t*>(other.data()), other.size()},
                                  {reinterpret_cast<const std::uint8_t*>(fresh.data()), fresh.size()}, 3));
       },
       true},
      {"beyond the memory bound", [](PassSettings& settings) { settings.maxDeltaMemory = 300000; },
       false},
      {"a side list of another revision",
       [&](PassSettings&) {
         std::string text = sideText;
         text.replace(text.find("Rev|2"), 5, "Rev|1");
         WriteFileBytes(Out() / std::string(kSideListName), tools::PackBytes(text));
       },
       false},
      {"an unsigned side list where the list must be signed",
       [this](PassSettings& settings) {
         const TListKeyPair key = GenerateListKeyPair();
         WriteFileBytes(served / "key", key.secretKeyHex);
         secretKeyFile = served / "key";
         Build();
         fs::remove(Out() / (std::string(kSideListName) + ".sig"));
         settings.listPublicKey = key.publicKeyHex;
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFileBytes(game / "data/big.dat", DataVersion(1));
    WriteFileBytes(Out() / std::string(kSideListName), packedList);
    secretKeyFile.clear();
    Build();
    server.reset();
    PassSettings settings;
    c.spoil(settings);
    const PassRecord pass = Pass(settings);
    EXPECT_EQ(FinalStatus(pass), kAllUpdated);
    EXPECT_TRUE(pass.failures.empty()) << pass.failures.front();
    EXPECT_EQ(ReadFileBytes(game / "data/big.dat"), DataVersion(2));
    EXPECT_EQ(Asked(".zst"), c.deltaAsked ? 1u : 0u);
    EXPECT_EQ(Asked("big.dat.bz2"), 1u);
    // The total grows by the whole file when the delta fails on the way.
    EXPECT_EQ(pass.downloadedBytes, pass.downloadTotal);
  }
}

// A misbehaving server: the delta breaks off, or an error page stands in
// for it; the whole file comes from the same server in the same pass.
TEST_F(DeltaPassTest, DeltaCutOffOrAnsweredWithAnErrorBringsTheWholeFile) {
  for (const Fault& fault : {Fault{Fault::Kind::CutAfter, 20, {}, 0}, Fault{Fault::Kind::ServerError, 0, {}, 0}}) {
    SCOPED_TRACE(fault.kind == Fault::Kind::CutAfter ? "cut off" : "error page");
    WriteFileBytes(game / "data/big.dat", DataVersion(1));
    FaultServer faults(served.path());
    faults.SetFault("upd/patch/" + Delta(), fault);
    PassSettings settings;
    settings.patchUrls = {faults.Url("upd/patch/")};
    settings.lastRevision = 1;
    RecordingFrontEnd frontEnd;
    RunPass(frontEnd, game.path(), settings);
    EXPECT_EQ(FinalStatus(frontEnd.record), kAllUpdated);
    EXPECT_TRUE(frontEnd.record.failures.empty());
    EXPECT_EQ(ReadFileBytes(game / "data/big.dat"), DataVersion(2));
    EXPECT_EQ(faults.Requests("upd/patch/" + Delta()), 1);
    EXPECT_EQ(faults.Requests("upd/patch/data/big.dat.bz2"), 1);
    EXPECT_EQ(frontEnd.record.downloadedBytes, frontEnd.record.downloadTotal);
  }
}

// A bomb in place of a file the side list gives 10 bytes: the unpacking
// stops as soon as it passes them, the other files come.
TEST_F(DeltaPassTest, BombStopsRightAfterTheSideListsUnpackedSize) {
  WriteFileBytes(release / "tiny.dat", "0123456789");
  Build();
  WriteFileBytes(Out() / "tiny.dat.bz2", Bzip2Pack(std::string(24 << 20, '\0')));
  const PassRecord pass = Pass();
  EXPECT_EQ(FinalStatus(pass), "Update Failed");
  ASSERT_EQ(pass.failures.size(), 1u);
  EXPECT_NE(pass.failures[0].find("\"tiny.dat\": The packed data unpacks to more than 10 bytes"), std::string::npos)
      << pass.failures[0];
  EXPECT_FALSE(fs::exists(game / "tiny.dat"));
  EXPECT_EQ(ReadFileBytes(game / "data/big.dat"), DataVersion(2));
}

TEST_F(DeltaPassTest, UpdaterWithoutDeltasNeverAsksForTheSideListOrADelta) {
  PassSettings settings;
  settings.useDeltas = false;
  settings.useZstd = false;  // the side list names zstd copies too
  const PassRecord pass = Pass(settings);
  EXPECT_EQ(FinalStatus(pass), kAllUpdated);
  EXPECT_EQ(ReadFileBytes(game / "data/big.dat"), DataVersion(2));
  EXPECT_EQ(Asked("deltas"), 0u);
  EXPECT_EQ(Asked("big.dat.bz2"), 1u);
}

// An unsigned side list is anyone's: one that gives a queued file a size its
// packed file cannot unpack to is passed over, and the pass goes on with
// whole files, its free space judged from the packed sizes.
TEST_F(DeltaPassTest, SideListWithImpossibleSizesIsPassedOver) {
  std::string text;
  tools::UnpackFile(Out() / std::string(kSideListName), [&](const char* data, std::size_t size) { text.append(data, size); });
  const std::string sizeLine = Md5Of(DataVersion(2)) + "|" + std::to_string(DataVersion(2).size());
  ASSERT_NE(text.find(sizeLine), std::string::npos) << text;
  for (const char* size : {"24000000000000", "5368709120"}) {  // beyond bzip2's reach; beyond the unpacking bound
    SCOPED_TRACE(size);
    WriteFileBytes(game / "data/big.dat", DataVersion(1));
    std::string spoiled = text;
    spoiled.replace(spoiled.find(sizeLine), sizeLine.size(), Md5Of(DataVersion(2)) + "|" + size);
    WriteFileBytes(Out() / std::string(kSideListName), tools::PackBytes(spoiled));
    PassSettings settings;
    settings.freeSpace = [](const fs::path&) { return std::optional<std::uintmax_t>(std::uintmax_t{1} << 30); };
    const PassRecord pass = Pass(settings);
    EXPECT_EQ(FinalStatus(pass), kAllUpdated);
    EXPECT_TRUE(pass.failures.empty()) << pass.failures.front();
    EXPECT_EQ(ReadFileBytes(game / "data/big.dat"), DataVersion(2));
    EXPECT_EQ(Asked(".zst"), 0u);
    EXPECT_EQ(Asked("big.dat.bz2"), 1u);
  }
}

TEST_F(DeltaPassTest, ShortFreeSpaceRefusesTheQueueBeforeAnyDownload) {
  // The side list gives the new version's size: the packed file and the
  // new version stand beside the old one until it is replaced.
  const auto needed = static_cast<std::int64_t>(fs::file_size(Out() / "data/big.dat.bz2") + DataVersion(2).size());
  PassSettings settings;
  settings.freeSpace = [](const fs::path&) { return std::optional<std::uintmax_t>(1000); };
  const PassRecord pass = Pass(settings);
  EXPECT_EQ(FinalStatus(pass), "Update Failed");
  ASSERT_EQ(pass.failures.size(), 1u);
  EXPECT_NE(pass.failures[0].find("needs " + ByteCountText(needed - 1000) + " more"), std::string::npos)
      << pass.failures[0];
  EXPECT_EQ(Asked(".zst"), 0u);
  EXPECT_EQ(Asked("big.dat.bz2"), 0u);
  EXPECT_EQ(ReadFileBytes(game / "data/big.dat"), DataVersion(1));

  settings.freeSpace = [&](const fs::path&) { return std::optional<std::uintmax_t>(needed); };
  EXPECT_EQ(FinalStatus(Pass(settings)), kAllUpdated);
}

}  // namespace
}  // namespace orv::test
