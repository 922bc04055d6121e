// A download cut off goes on where it stopped: within the pass after a
// pause, or in the next pass from what the working folder kept, asking the
// fault server (which answers ranges as a static server does) for the rest.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "PassHarness.h"
#include "engine/PartialDownload.h"
#include "fixtures/FaultServer.h"
#include "fixtures/RandomBytes.h"
#include "fixtures/SymbolicLinks.h"

namespace orv::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kPacked = "upd/patch/big.dat.bz2";

std::string Header(const std::string& head, const std::string& name) {
  const std::size_t at = head.find("\r\n" + name + ": ");
  if (at == std::string::npos) return "<none>";
  const std::size_t start = at + name.size() + 4;
  return head.substr(start, head.find("\r\n", start) - start);
}

class ResumeTest : public PassTest {
 protected:
  void SetUp() override {
    PassTest::SetUp();
    content = Incompressible(300000, 7);
    tree.AddFile("files_critical", "big.dat", content);
    packedSize = fs::file_size(tree.PackedFile("big.dat"));
    partial = game / ".updater-work" /
              (TPartialDownload::KeyFor(Md5Of(content), static_cast<std::int64_t>(packedSize)) + ".partial");
  }

  PassRecord RunFaulty() {
    PassSettings settings;
    settings.patchUrls = {faults.Url("upd/patch/")};
    settings.retryPause = std::chrono::milliseconds(50);
    return Run(settings);
  }

  std::string content;
  std::size_t packedSize = 0;
  fs::path partial;
  FaultServer faults{served.path()};
};

// Cut twice within a pass: each try asks for the rest on the validator of
// the first answer, the file arrives whole, and no byte comes twice.
TEST_F(ResumeTest, CutTransferGoesOnWithinThePass) {
  faults.SetFault(kPacked, Fault{Fault::Kind::CutAfter, 100000, {}, 2});
  const PassRecord pass = RunFaulty();
  EXPECT_EQ(FinalStatus(pass), "All the files have been updated");
  EXPECT_EQ(Game("big.dat"), content);
  EXPECT_EQ(pass.downloadedBytes, static_cast<std::int64_t>(packedSize)) << "downloaded again";
  const std::vector<std::string> heads = faults.RequestHeads(kPacked);
  ASSERT_EQ(heads.size(), 3u);
  EXPECT_EQ(Header(heads[0], "Range"), "<none>");
  EXPECT_EQ(Header(heads[1], "Range"), "bytes=100000-");
  EXPECT_EQ(Header(heads[2], "Range"), "bytes=200000-");
  EXPECT_EQ(Header(heads[2], "If-Range").front(), '"') << "the ETag of the first answer";
  EXPECT_NE(heads[0].find("big.dat.bz2?md5=" + Md5Of(content) + " "), std::string::npos) << heads[0];
  EXPECT_EQ(Header(faults.RequestHeads("upd/patch/files.lst.bz2").at(0), "Cache-Control"), "no-cache");
  EXPECT_FALSE(fs::exists(game / ".updater-work")) << "nothing stays after a complete pass";
}

// Cut while fetched ahead of its turn, before its bytes filled a block: what
// arrived is written with the note of its source, so the pass asks for the
// rest on the validator of the first answer.
TEST_F(ResumeTest, FileCutWhileFetchedAheadGoesOnFromItsValidator) {
  // The third entry: the queue's first two are fetched in their turn.
  tree.AddFile("files_critical", "a.dat", Incompressible(20000, 8));
  const std::string late = Incompressible(200000, 9);
  tree.AddFile("files_critical", "late.dat", late);
  const std::string packed = "upd/patch/late.dat.bz2";
  faults.SetFault(packed, Fault{Fault::Kind::CutAfter, 100000, {}, 1});
  const PassRecord pass = RunFaulty();
  EXPECT_EQ(FinalStatus(pass), "All the files have been updated");
  EXPECT_EQ(Game("late.dat"), late);
  const std::vector<std::string> heads = faults.RequestHeads(packed);
  ASSERT_EQ(heads.size(), 2u);
  EXPECT_EQ(Header(heads[1], "Range"), "bytes=100000-");
  EXPECT_EQ(Header(heads[1], "If-Range").front(), '"') << "the ETag of the first answer";
  EXPECT_FALSE(fs::exists(game / ".updater-work"));
}

// Cut on every try: the entry fails, what arrived stays under the listed
// sum and size, and the next pass asks only for the rest.
TEST_F(ResumeTest, CutDownloadGoesOnInTheNextPass) {
  faults.SetFault(kPacked, Fault{Fault::Kind::CutAfter, 50000, {}, 3});
  const PassRecord cut = RunFaulty();
  EXPECT_EQ(FinalStatus(cut), "Update Failed");
  ASSERT_TRUE(fs::exists(partial));
  EXPECT_EQ(fs::file_size(partial), 150000u);
  EXPECT_FALSE(fs::exists(game / "big.dat"));

  const PassRecord resumed = RunFaulty();
  EXPECT_EQ(FinalStatus(resumed), "All the files have been updated");
  EXPECT_EQ(Game("big.dat"), content);
  EXPECT_EQ(resumed.downloadedBytes, static_cast<std::int64_t>(packedSize - 150000));
  EXPECT_EQ(resumed.downloadTotal, resumed.downloadedBytes) << "the total counts only what is still to come";
  EXPECT_EQ(Header(faults.RequestHeads(kPacked).back(), "Range"), "bytes=150000-");
  EXPECT_FALSE(fs::exists(game / ".updater-work"));
}

// The rest cannot follow what is held: the server sends the whole file
// (it ignores Range, or the file changed since: If-Range), or the resumed
// file has the wrong sum (what was held was damaged). Each time the file is
// fetched whole in the same pass.
TEST_F(ResumeTest, WholeFileReplacesWhatWasHeldWhenTheRestCannotFollowIt) {
  const std::string packed = ReadFileBytes(tree.PackedFile("big.dat"));
  const std::string url = faults.Url(kPacked) + "?md5=" + Md5Of(content);
  struct Case {
    const char* name;
    std::string held;
    std::string source;  // what the working folder noted of the held bytes' source
    Fault::Kind kind;
    std::int64_t downloaded;
  };
  const Case cases[] = {
      {"server ignores Range", packed.substr(0, 120000), url + "\n", Fault::Kind::IgnoreRange,
       static_cast<std::int64_t>(packedSize)},
      {"file changed since", packed.substr(0, 120000), url + "\n\"older\"", Fault::Kind::None,
       static_cast<std::int64_t>(packedSize)},
      {"damaged bytes held", std::string(120000, 'x'), url + "\n", Fault::Kind::None,
       static_cast<std::int64_t>(2 * packedSize - 120000)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(game / "big.dat");
    fs::create_directories(partial.parent_path());
    WriteFileBytes(partial, c.held);
    WriteFileBytes(fs::path(partial).replace_extension(".source"), c.source);
    faults.SetFault(kPacked, Fault{c.kind, 0, {}, 0});
    const int before = faults.Requests(kPacked);
    const PassRecord pass = RunFaulty();
    EXPECT_EQ(FinalStatus(pass), "All the files have been updated");
    EXPECT_TRUE(pass.failures.empty()) << pass.failures.front();
    EXPECT_EQ(Game("big.dat"), content);
    EXPECT_EQ(pass.downloadedBytes, c.downloaded);
    EXPECT_EQ(Header(faults.RequestHeads(kPacked).at(before), "Range"), "bytes=120000-");
    EXPECT_FALSE(fs::exists(game / ".updater-work"));
  }
}

// A pass stopped after the whole file arrived, before it was unpacked: the
// next pass unpacks what is held without asking the server, and fetches
// the file again only when what is held has the wrong sum.
TEST_F(ResumeTest, FileHeldWholeIsUnpackedWithoutAskingTheServer) {
  const std::string packed = ReadFileBytes(tree.PackedFile("big.dat"));
  const struct {
    const char* name;
    std::string held;
    int requests;
  } cases[] = {{"whole and right", packed, 0}, {"whole size, wrong bytes", std::string(packed.size(), 'x'), 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(game / "big.dat");
    fs::create_directories(partial.parent_path());
    WriteFileBytes(partial, c.held);
    const int before = faults.Requests(kPacked);
    const PassRecord pass = RunFaulty();
    EXPECT_EQ(FinalStatus(pass), "All the files have been updated");
    EXPECT_EQ(Game("big.dat"), content);
    EXPECT_EQ(faults.Requests(kPacked) - before, c.requests);
    EXPECT_EQ(faults.RequestHeads(kPacked).size(), static_cast<std::size_t>(before + c.requests));
  }
}

// A hard link planted at the partial data's name leads to a file outside the
// game folder: its bytes are not taken as held, nothing is written into
// it, and the file is fetched whole.
TEST_F(ResumeTest, HardLinkAtThePartialDataIsNeverWrittenThrough) {
  TempDir outside;
  const std::string secret(44, 's');
  WriteFileBytes(outside / "secret", secret);
  fs::create_directories(partial.parent_path());
  std::error_code error;
  fs::create_hard_link(outside / "secret", partial, error);
  if (error) GTEST_SKIP() << "no hard link here: " << error.message();
  WriteFileBytes(fs::path(partial).replace_extension(".source"), faults.Url(kPacked) + "?md5=" + Md5Of(content) + "\n");

  const PassRecord pass = RunFaulty();

  EXPECT_EQ(FinalStatus(pass), "All the files have been updated");
  EXPECT_EQ(Game("big.dat"), content);
  EXPECT_EQ(ReadFileBytes(outside / "secret"), secret);
  EXPECT_EQ(Header(faults.RequestHeads(kPacked).at(0), "Range"), "<none>");
  EXPECT_FALSE(fs::exists(game / ".updater-work"));
}

// A link or a folder at the partial data's name, or a link at the note of
// its source, is no held data: it goes, and the pass fetches the file.
TEST_F(ResumeTest, LinkOrFolderAtAWorkingNameIsRemovedNotAFailure) {
  const bool links = SymbolicLinksWork();
  TempDir outside;
  WriteFileBytes(outside / "secret", "secret");
  const fs::path source = fs::path(partial).replace_extension(".source");
  const std::string packed = ReadFileBytes(tree.PackedFile("big.dat"));
  struct Case {
    const char* name;
    bool needsLinks;
    std::function<void()> plant;
  };
  const Case cases[] = {
      {"folder at the data", false, [&] { fs::create_directories(partial / "inside"); }},
      {"link at the data", true, [&] { CreateSymlink(outside / "secret", partial); }},
      {"link at the note", true,
       [&] {
         WriteFileBytes(partial, packed.substr(0, 1000));
         CreateSymlink(outside / "secret", source);
       }},
  };
  for (const Case& c : cases) {
    if (c.needsLinks && !links) continue;
    SCOPED_TRACE(c.name);
    fs::remove(game / "big.dat");
    fs::create_directories(partial.parent_path());
    c.plant();
    const PassRecord pass = RunFaulty();
    EXPECT_EQ(FinalStatus(pass), "All the files have been updated");
    EXPECT_TRUE(pass.failures.empty()) << pass.failures.front();
    EXPECT_EQ(Game("big.dat"), content);
    EXPECT_EQ(ReadFileBytes(outside / "secret"), "secret");
    EXPECT_FALSE(fs::exists(fs::symlink_status(game / ".updater-work")));
  }
}

// Held data longer than the listed packed file, with a server that ignores
// Range: what is held is no part of the file and goes before the server is
// asked, so no byte budget goes below zero and the server is not set aside.
TEST_F(ResumeTest, HeldDataLongerThanTheListedFileIsDiscardedBeforeAsking) {
  fs::create_directories(partial.parent_path());
  WriteFileBytes(partial, std::string(packedSize * 4 + (1 << 20) + 100000, 'x'));
  WriteFileBytes(fs::path(partial).replace_extension(".source"), faults.Url(kPacked) + "?md5=" + Md5Of(content) + "\n");
  faults.SetFault(kPacked, Fault{Fault::Kind::IgnoreRange, 0, {}, 0});

  const PassRecord pass = RunFaulty();

  EXPECT_EQ(FinalStatus(pass), "All the files have been updated");
  EXPECT_TRUE(pass.failures.empty()) << pass.failures.front();
  EXPECT_EQ(Game("big.dat"), content);
  EXPECT_EQ(Header(faults.RequestHeads(kPacked).at(0), "Range"), "<none>");
  EXPECT_EQ(pass.downloadTotal, static_cast<std::int64_t>(packedSize));
}

// At the start of a pass the working folder keeps only partial data of
// files the new list still names; a file of no use and another list's
// partial data go.
// A pass that checked every file and installed what it queued keeps no
// partial data either: its files are in place.
TEST_F(ResumeTest, WorkingFolderKeepsNoPartialDataAfterAPassThatCompleted) {
  WriteFileBytes(game / "big.dat", content);  // current: not fetched, its partial data still named
  const fs::path work = game / ".updater-work";
  fs::create_directories(work);
  const std::string other = TPartialDownload::KeyFor(std::string(32, 'a'), 10);
  for (const fs::path& file : {partial, work / (other + ".partial"), work / (other + ".source"), work / "7.bz2"})
    WriteFileBytes(file, "x");
  const PassRecord pass = RunFaulty();
  EXPECT_EQ(FinalStatus(pass), "");
  EXPECT_FALSE(fs::exists(work));
}

}  // namespace
}  // namespace orv::test
