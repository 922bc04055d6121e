// The options dialog's release channel box: shown only when the server
// offers more than one channel; Apply keeps the choice for the game folder,
// where the command line reads it too, and the chosen channel's next pass
// checks every file.
#include <gtest/gtest.h>

#include <filesystem>

#include "fixtures/TempDir.h"
#include "fixtures/posix/TempUserFolders.h"
#include "support/RevisionStore.h"
#include "support/platform/SettingsStore.h"
#include "ui/behaviour/ChannelChoice.h"
#include "ui/behaviour/RevisionSettings.h"

namespace orv::test {
namespace {

const std::string kTitle = "Mendwright channel choice test";

const TChannel kLive{"live", "Live", ""};
const TChannel kBeta{"beta", "Public test realm", "channels/beta"};

TEST(ChannelBoxTest, ShownOnlyForMoreThanOneChannel) {
  struct Case {
    const char* name;
    std::vector<TChannel> offered;
    std::string chosen;
    TChannelBox box;
  };
  const Case cases[] = {
      {"no channel list", {}, "", {false, {}, -1}},
      {"the root alone", {kLive}, "", {false, {}, -1}},
      {"two, the root chosen", {kLive, kBeta}, "", {true, {"Live", "Public test realm"}, 0}},
      {"two, beta chosen", {kLive, kBeta}, "beta", {true, {"Live", "Public test realm"}, 1}},
      {"a channel no longer offered", {kLive, kBeta}, "rc", {true, {"Live", "Public test realm"}, -1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TChannelBox box = ChannelBoxFor(c.offered, c.chosen);
    EXPECT_EQ(box.shown, c.box.shown);
    EXPECT_EQ(box.titles, c.box.titles);
    EXPECT_EQ(box.selected, c.box.selected);
  }
}

class ChannelChoiceTest : public ::testing::Test {
 protected:
  TempUserFolders user;
  TempDir game;
};

TEST_F(ChannelChoiceTest, ApplyKeepsTheChoiceAndTheNewChannelChecksEveryFile) {
  WriteRevision(kTitle, game.path(), 10);
  WriteVerifiedRevision(kTitle, game.path(), 10);
  WriteRevision(kTitle, game.path(), 3, "beta");
  WriteVerifiedRevision(kTitle, game.path(), 4, "beta");

  ApplyChannelChoice({kLive, kBeta}, 1, kTitle, game.path());
  EXPECT_EQ(ReadChannel(kTitle, game.path()), "beta");
  EXPECT_EQ(ReadChannelChoice(SettingsStore(kTitle), game.path()), "beta");  // the command line's reading
  // The folder holds live's files: beta's applied revision no longer tells what is there.
  EXPECT_EQ(ReadRevision(kTitle, game.path(), "beta"), -1);
  EXPECT_EQ(ReadVerifiedRevision(kTitle, game.path(), "beta"), 4);  // its old lists stay refused
  EXPECT_EQ(ReadRevision(kTitle, game.path()), 10);                 // each channel has its own

  // Applied again unchanged: nothing is forgotten.
  WriteRevision(kTitle, game.path(), 4, "beta");
  ApplyChannelChoice({kLive, kBeta}, 1, kTitle, game.path());
  EXPECT_EQ(ReadRevision(kTitle, game.path(), "beta"), 4);

  ApplyChannelChoice({kLive, kBeta}, -1, kTitle, game.path());  // no selection: nothing written
  ApplyChannelChoice({kLive}, 0, kTitle, game.path());          // no box: nothing written
  EXPECT_EQ(ReadChannel(kTitle, game.path()), "beta");

  ApplyChannelChoice({kLive, kBeta}, 0, kTitle, game.path());
  EXPECT_EQ(ReadChannel(kTitle, game.path()), "");
  EXPECT_EQ(ReadRevision(kTitle, game.path()), -1);
  EXPECT_EQ(ReadVerifiedRevision(kTitle, game.path()), 10);
}

}  // namespace
}  // namespace orv::test
