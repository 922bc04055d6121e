// Passes against a server that cuts, stalls, trickles, errs, sends without
// end or changes the list under the updater's feet. "Nothing lost" here: the
// pass ends within its time-outs as failed, every installed file keeps its
// old content, and neither packed nor part files stay behind.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "PassHarness.h"
#include "engine/PartialDownload.h"
#include "fixtures/FaultServer.h"
#include "fixtures/RandomBytes.h"

namespace orv::test {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr long kStallSeconds = 2;

// Generous bounds that only prove the pass did not hang. A trickle of one
// byte a second sits right at the stall rate, which the transport judges
// from an average over several seconds; not cut, it would take minutes. A
// file's transfer that was cut is tried twice more.
double NoHangBound(Fault::Kind kind, int transfers = 1) {
  return transfers * (kind == Fault::Kind::Trickle ? 10.0 * kStallSeconds : 2.0 * kStallSeconds + 1);
}

class FaultServerTest : public PassTest {
 protected:
  void SetUp() override {
    PassTest::SetUp();
    tree.AddFile("files_critical", "a.dat", "new a");
    tree.AddFile("files_critical", "big.dat", Incompressible(200000) + "new");
    tree.AddFile("files_critical", "z.dat", "new z");
    for (const char* name : {"a.dat", "big.dat", "z.dat"}) WriteFileBytes(game / name, std::string("old ") + name);
  }

  // A pass against the fault server, timed.
  // bound: the unpacking bound, and the list's size bound.
  PassRecord RunFaulty(double& seconds, std::int64_t maxUnpackedSize = kDefaultMaxUnpackedSize) {
    PassSettings settings;
    settings.patchUrls = {faults.Url("upd/patch/")};
    settings.stallTimeoutSeconds = kStallSeconds;
    settings.retryPause = std::chrono::milliseconds(100);
    settings.maxUnpackedSize = maxUnpackedSize;
    settings.maxListSize = std::min(maxUnpackedSize, kDefaultMaxListSize);
    const auto start = Clock::now();
    const PassRecord pass = Run(settings);
    seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return pass;
  }

  // What arrived of a cut download stays for the next pass, nothing else.
  void ExpectNoLeftovers() {
    for (const auto& entry : fs::recursive_directory_iterator(game.path())) {
      const std::string name = entry.path().filename().string();
      const bool partial = TPartialDownload::KeyOf(name) && entry.path().parent_path().filename() == ".updater-work";
      EXPECT_TRUE(name.ends_with(".dat") || name == "updater.lock" || name == ".updater-work" || partial)
          << "left behind: " << name;
    }
  }

  FaultServer faults{served.path()};
};

TEST_F(FaultServerTest, BrokenListEndsThePassInTimeAndTouchesNoFile) {
  const std::string list = "upd/patch/files.lst.bz2";
  for (const Fault& fault : {Fault{Fault::Kind::CutAfter, 20, {}}, Fault{Fault::Kind::Stall, 0, {}},
                             Fault{Fault::Kind::Trickle, 0, {}}, Fault{Fault::Kind::ServerError, 0, {}}}) {
    SCOPED_TRACE(static_cast<int>(fault.kind));
    faults.SetFault(list, fault);
    double seconds = 0;
    const PassRecord pass = RunFaulty(seconds);
    EXPECT_EQ(FinalStatus(pass), "Update Failed");
    ASSERT_EQ(pass.failures.size(), 1u);
    EXPECT_NE(pass.failures[0].find("update list"), std::string::npos) << pass.failures[0];
    EXPECT_LT(seconds, NoHangBound(fault.kind)) << "the pass hung on the server";
    EXPECT_EQ(Game("a.dat"), "old a.dat");
    EXPECT_EQ(pass.storedRevision, -100);
    EXPECT_FALSE(fs::exists(game / "files.lst"));
    ExpectNoLeftovers();
  }
}

TEST_F(FaultServerTest, BrokenFileFailsInTimeAndKeepsItsOldContent) {
  const std::string file = "upd/patch/big.dat.bz2";
  for (const Fault& fault : {Fault{Fault::Kind::CutAfter, 1000, {}}, Fault{Fault::Kind::Stall, 0, {}},
                             Fault{Fault::Kind::Trickle, 0, {}}, Fault{Fault::Kind::ServerError, 0, {}},
                             Fault{Fault::Kind::Endless, 0, {}}}) {
    SCOPED_TRACE(static_cast<int>(fault.kind));
    faults.SetFault(file, fault);
    WriteFileBytes(game / "a.dat", "old a.dat");
    double seconds = 0;
    const PassRecord pass = RunFaulty(seconds);
    EXPECT_EQ(FinalStatus(pass), "Update Failed");
    ASSERT_FALSE(pass.failures.empty());
    EXPECT_NE(pass.failures[0].find("big.dat"), std::string::npos) << pass.failures[0];
    EXPECT_LT(seconds, NoHangBound(fault.kind, 3)) << "the pass hung on the server";
    EXPECT_EQ(Game("big.dat"), "old big.dat");
    EXPECT_EQ(Game("a.dat"), "new a") << "the entry before the broken one is in place";
    ExpectNoLeftovers();
  }
}

// A body without end is cut at a bound: for a file, one taken from its
// listed size; for the list, which has none, the list's own bound. The disk
// receives no more than that, and nothing of it stays.
TEST_F(FaultServerTest, EndlessBodyIsCutAtABoundAndDiscarded) {
  faults.SetFault("upd/patch/big.dat.bz2", Fault{Fault::Kind::Endless, 0, {}});
  double seconds = 0;
  const PassRecord file = RunFaulty(seconds);
  ASSERT_FALSE(file.failures.empty());
  EXPECT_NE(file.failures[0].find("more than"), std::string::npos) << file.failures[0];
  EXPECT_FALSE(Fetched(file, "z.dat")) << "a server that misbehaves so stops the queue";
  EXPECT_EQ(Game("big.dat"), "old big.dat");
  ExpectNoLeftovers();

  faults.SetFault("upd/patch/files.lst.bz2", Fault{Fault::Kind::Endless, 0, {}});
  const PassRecord list = RunFaulty(seconds, 1 << 20);
  ASSERT_EQ(list.failures.size(), 1u);
  EXPECT_NE(list.failures[0].find("more than 1048576 bytes"), std::string::npos) << list.failures[0];
  EXPECT_EQ(FinalStatus(list), "Update Failed");
  ExpectNoLeftovers();
}

// The operator publishes a new list while a pass runs: the pass finishes
// with whole files of one version or the other, and the next pass settles
// on the new list.
TEST_F(FaultServerTest, ListChangingBetweenRequestsLeavesWholeFilesAndSettles) {
  tree.Publish();
  const std::string first = ReadFileBytes(tree.PatchFolder() / "files.lst.bz2");
  tree = PatchTree(served.path());
  tree.SetSetting("Rev", "6");
  tree.SetSetting("ModHosts", "0");
  tree.AddFile("files_critical", "a.dat", "newer a");
  tree.Publish();
  const std::string second = ReadFileBytes(tree.PatchFolder() / "files.lst.bz2");
  faults.SetFault("upd/patch/files.lst.bz2", Fault{Fault::Kind::Alternate, 0, {first, second}});

  double seconds = 0;
  const PassRecord during = RunFaulty(seconds);
  // A file of the other list does not have this list's sum: it is refused,
  // and the revision is not stored.
  if (during.failures.empty()) {
    EXPECT_EQ(during.storedRevision, 5);
    EXPECT_EQ(Game("a.dat"), "new a");
  } else {
    EXPECT_EQ(during.storedRevision, -100);
    EXPECT_EQ(Game("a.dat"), "old a.dat");
    EXPECT_NE(during.failures[0].find("MD5 sum"), std::string::npos) << during.failures[0];
  }
  const PassRecord after = RunFaulty(seconds);
  EXPECT_EQ(after.storedRevision, 6);
  EXPECT_EQ(Game("a.dat"), "newer a");
  EXPECT_TRUE(after.failures.empty());
  ExpectNoLeftovers();
}

}  // namespace
}  // namespace orv::test
