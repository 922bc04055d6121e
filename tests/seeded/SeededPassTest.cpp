// Every combination on trees like real games: per seed, a pair of game-like
// releases and what the updater may meet on the way (zstd copies and
// deltas or not, a key or none, mirrors of which one misbehaves, a speed
// limit, a channel switch there and back, a pass cut by the player, a full
// check, the player's own files). The real programs run as an operator and
// a player would run them, and each pass is judged as a player would judge
// it. A failing seed prints the one command that replays it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "BuildSettings.h"
#include "SeededCombination.h"
#include "SeededRig.h"
#include "UpdaterRun.h"

namespace orv::test {
namespace {

namespace fs = std::filesystem;

// Seeds the test command runs, each its own test: together they draw every
// misbehaving server but the stalling one (a stall waits a minute, so the
// long run in bench/ has those), kills, SIGTERM and pauses, channel
// switches, keys, zstd copies and deltas on and off, full checks and speed
// limits (the drawn combination is printed with any failure).
const std::vector<std::uint64_t> kFixedSeeds = {1, 3, 4, 5, 9, 12, 15, 17, 21, 25};

// ORV_SEEDS="11 12 13" runs those seeds instead, as the replay command and
// the long run in bench/ do.
std::vector<std::uint64_t> SeedsToRun() {
  const char* asked = std::getenv("ORV_SEEDS");
  if (asked == nullptr || *asked == '\0') return kFixedSeeds;
  std::vector<std::uint64_t> seeds;
  std::istringstream words(asked);
  for (std::uint64_t seed; words >> seed;) seeds.push_back(seed);
  return seeds;
}

// To narrow down a failing seed, one run may leave out the check that
// dropped files are gone (ORV_SEEDED_DROPPED=0) or busy servers
// (ORV_SEEDED_BUSY=0).
constexpr bool kDroppedFilesRemoved = true;
constexpr bool kBusyMirrors = true;

bool Switch(const char* name, bool otherwise) {
  const char* value = std::getenv(name);
  return value == nullptr || *value == '\0' ? otherwise : std::string(value) == "1";
}

TRigRules Rules() {
  TRigRules rules;
  rules.draw.busyMirrors = Switch("ORV_SEEDED_BUSY", kBusyMirrors);
  rules.droppedFilesRemoved = Switch("ORV_SEEDED_DROPPED", kDroppedFilesRemoved);
  return rules;
}

// The environment that replays this run's choices.
std::string ReplayEnvironment(std::uint64_t seed) {
  std::string text = "ORV_SEEDS=" + std::to_string(seed);
  for (const char* name : {"ORV_SEEDED_BUSY", "ORV_SEEDED_DROPPED"})
    if (const char* value = std::getenv(name)) text += std::string(" ") + name + "=" + value;
  return text;
}

class SeededPassTest : public ::testing::TestWithParam<std::uint64_t> {};

TEST_P(SeededPassTest, GameReleasesEndUpToDateWhateverThePassMeets) {
  const std::uint64_t seed = GetParam();
  TSeededRig rig(seed, Rules());
  const TCombination& c = rig.Combination();
  std::printf("%s\n", c.Describe().c_str());

  rig.Publish(TRelease::First);
  rig.StartServers();
  rig.PlacePlayerFiles();
  rig.Pass("install", TRelease::First, {});

  rig.Publish(TRelease::Second);
  if (c.channelSwitch) rig.Publish(TRelease::Beta);
  rig.CutPass("cut pass", TRelease::First, TRelease::Second);
  rig.Pass("next start", TRelease::Second, c.fullCheck ? std::vector<std::string>{"--full-check"} : std::vector<std::string>{});
  if (c.channelSwitch) {
    rig.Pass("switch to beta", TRelease::Beta, {"--channel", "beta"});
    rig.Pass("switch back to live", TRelease::Second, {"--channel", "live"});
  }
  rig.CheckDownloadBound();

  std::printf("%s\n", rig.Figures().c_str());
  const std::string problems = rig.Problems();
  if (!problems.empty())
    ADD_FAILURE() << c.Describe() << "\n" << problems << "Replay: " << ReplayEnvironment(seed) << " "
                  << rig.TestProgram() << " --gtest_filter='Seeds/SeededPassTest.*'\n";
}

INSTANTIATE_TEST_SUITE_P(Seeds, SeededPassTest, ::testing::ValuesIn(SeedsToRun()));

}  // namespace
}  // namespace orv::test
