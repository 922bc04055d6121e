// Many files fetched together ahead of the pass: the window still hears of
// them one by one in list order, a file that fails or stalls on the way
// costs the others nothing, and a pause closes every transfer under way and
// asks afterwards only for the rest of each cut file.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <thread>

#include "PassHarness.h"
#include "engine/PartialDownload.h"
#include "fixtures/FaultServer.h"
#include "fixtures/RandomBytes.h"

namespace orv::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

std::string Name(int i) { return "d\\f" + std::to_string(i) + ".dat"; }
std::string Packed(int i) { return "upd/patch/d/f" + std::to_string(i) + ".dat.bz2"; }

class ManyFilesTest : public PassTest {
 protected:
  void AddFiles(int count, std::size_t size) {
    for (int i = 0; i < count; ++i) {
      contents.push_back(Incompressible(size, static_cast<unsigned>(100 + i)));
      tree.AddFile("files_critical", Name(i), contents.back());
    }
  }
  void ExpectInstalled() {
    for (std::size_t i = 0; i < contents.size(); ++i)
      EXPECT_EQ(Game("d/f" + std::to_string(i) + ".dat"), contents[i]) << "file " << i;
  }
  // The queue's download and unpack texts, which must come in list order;
  // a file fetched again shows its texts again later, which refetched
  // leaves out.
  static std::vector<std::string> QueueTexts(const PassRecord& pass, const std::string& refetched = "") {
    std::vector<std::string> texts;
    std::map<std::string, int> seen;
    for (const std::string& status : pass.statuses) {
      if (status.rfind("Downloading d\\", 0) != 0 && status.rfind("Extracting d\\", 0) != 0) continue;
      if (!refetched.empty() && status.ends_with(refetched) && ++seen[status] > 1) continue;
      texts.push_back(status);
    }
    return texts;
  }
  std::vector<std::string> ListOrderTexts() const {
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < contents.size(); ++i) {
      texts.push_back("Downloading " + Name(static_cast<int>(i)));
      texts.push_back("Extracting " + Name(static_cast<int>(i)));
    }
    return texts;
  }
  std::int64_t PackedSize(int i) const { return static_cast<std::int64_t>(fs::file_size(tree.PackedFile(Name(i)))); }
  std::int64_t PackedBytes() const {
    std::int64_t total = 0;
    for (std::size_t i = 0; i < contents.size(); ++i) total += PackedSize(static_cast<int>(i));
    return total;
  }

  std::vector<std::string> contents;
};

// A stalled file and a damaged one among files fetched together: the files
// after the stalled one were asked for while it stalled, the damaged one
// comes from the second server, and every text still comes in list order.
TEST_F(ManyFilesTest, OverlappingTransfersKeepListOrderAndOneFaultSparesTheOthers) {
  AddFiles(12, 20000);
  tree.Publish();
  FaultServer first(served.path());
  FaultServer second(served.path());
  Fault stall;
  stall.kind = Fault::Kind::Stall;
  stall.times = 1;
  first.SetFault(Packed(3), stall);
  Fault damaged;
  damaged.kind = Fault::Kind::Alternate;
  damaged.bodies = {"BZh91AY&SY not what the list names"};
  damaged.times = 1;
  first.SetFault(Packed(6), damaged);
  PassSettings settings;
  settings.patchUrls = {first.Url("upd/patch/"), second.Url("upd/patch/")};
  settings.stallTimeoutSeconds = 2;
  std::map<int, int> askedByThirdsEnd;
  const PassRecord pass = Run(settings, [&](const std::string& status) {
    if (status != "Extracting " + Name(3)) return;
    for (int i = 4; i < 12; ++i) askedByThirdsEnd[i] = first.Requests(Packed(i));
  });
  EXPECT_EQ(FinalStatus(pass), "All the files have been updated");
  ExpectInstalled();
  EXPECT_EQ(QueueTexts(pass, Name(6)), ListOrderTexts());
  // Asked ahead while the stalled file was waited for, each once.
  for (int i = 4; i < 12; ++i) EXPECT_EQ(askedByThirdsEnd[i], 1) << "file " << i;
  EXPECT_EQ(second.Requests(Packed(6)), 1) << "the damaged copy is fetched again from the next server";
  EXPECT_EQ(std::count(pass.statuses.begin(), pass.statuses.end(), "Downloading " + Name(6)), 2);
  for (int i : {0, 1, 2, 4, 5, 7, 8, 9, 10, 11}) EXPECT_EQ(first.Requests(Packed(i)), 1) << "file " << i;
}

// Paused while several files arrive at once: every transfer closes within
// 200 ms and writes nothing after, and going on asks only for the rest of
// each cut file, counting no byte twice.
TEST_F(ManyFilesTest, APauseClosesEveryTransferUnderWayAndEachGoesOnWithARange) {
  if (!NginxServer::OwnServers()) GTEST_SKIP() << "needs an nginx of its own, slowed down";
  // A partial download's file is made once its first large block has come:
  // files well past that block are still under way when four have one.
  AddFiles(8, 600000);
  Server("location /upd/patch/d/ { limit_rate 200k; }");
  // Each file's partial download looked up by its name: a listing of the
  // folder may miss names while others come and go.
  std::vector<fs::path> names;
  for (int i = 0; i < 8; ++i)
    names.push_back(game / ".updater-work" /
                    (TPartialDownload::KeyFor(Md5Of(contents[i]), PackedSize(i)) + ".partial"));
  const auto partials = [&] {
    std::map<int, std::uintmax_t> sizes;
    for (int i = 0; i < 8; ++i) {
      std::error_code missing;
      const std::uintmax_t size = fs::file_size(names[i], missing);
      if (!missing) sizes[i] = size;
    }
    return sizes;
  };
  TTransferSwitch control;
  PassSettings settings;
  settings.control = &control;
  std::chrono::milliseconds closedIn{-1};
  std::map<int, std::uintmax_t> atPause, later;
  std::thread player([&] {
    for (const auto until = Clock::now() + 20s; partials().size() < 4; std::this_thread::sleep_for(5ms))
      if (Clock::now() > until) return control.Cancel();
    const auto pressed = Clock::now();
    control.Pause();
    while (!control.TransfersClosed() && Clock::now() - pressed < 5s) std::this_thread::sleep_for(1ms);
    closedIn = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - pressed);
    atPause = partials();
    later = partials();
    control.Resume();
  });
  const PassRecord pass = Run(settings);
  player.join();
  EXPECT_GE(closedIn.count(), 0);
  EXPECT_LT(closedIn.count(), 200);
  EXPECT_GE(atPause.size(), 4u);
  // An unpacking under way may remove its file meanwhile; nothing grows or comes.
  for (const auto& [i, size] : later) EXPECT_EQ(size, atPause[i]) << "bytes written after the pause, file " << i;
  EXPECT_EQ(FinalStatus(pass), "All the files have been updated");
  ExpectInstalled();
  EXPECT_EQ(QueueTexts(pass), ListOrderTexts());
  EXPECT_EQ(pass.downloadedBytes, PackedBytes()) << "no byte counted twice";
  int resumed = 0;
  for (int i = 0; i < 8; ++i) {
    const std::vector<NginxServer::LoggedAnswer> answers = server->Answers(Packed(i));
    const std::int64_t packed = PackedSize(i);
    ASSERT_FALSE(answers.empty()) << "file " << i;
    if (answers.size() == 1) {
      EXPECT_EQ(answers[0].bodyBytes, packed) << "file " << i;
      continue;
    }
    ++resumed;
    ASSERT_EQ(answers.size(), 2u) << "file " << i;
    const auto held = static_cast<std::int64_t>(atPause[i]);
    EXPECT_EQ(answers[1].status, held > 0 ? 206 : 200) << "file " << i;
    EXPECT_EQ(answers[1].bodyBytes, packed - held) << "only the rest is asked for, file " << i;
  }
  EXPECT_GE(resumed, 2) << "several transfers were under way at the pause";
}

}  // namespace
}  // namespace orv::test
