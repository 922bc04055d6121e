// Release channels: a player switches from the live tree to a test realm's
// and back, fetching only the files that differ each way; a list of one
// channel is refused on another; a channel list that is unsigned or names
// what it may not is refused with its cause; patch-tree checks every
// channel's tree.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "PassHarness.h"
#include "engine/ChannelOffer.h"
#include "engine/SideList.h"
#include "fixtures/NginxServer.h"
#include "fixtures/TempDir.h"
#include "support/ListSignature.h"
#include "tools/ChannelIndex.h"
#include "tools/KeyFiles.h"
#include "tools/TreeMirror.h"

namespace orv::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kAllUpdated = "All the files have been updated";

class ReleaseChannelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    publicKey = tools::WriteNewKeyPair(keys / "operator.key", keys / "operator.key.pub");
    // Live at revision 10; the test realm starts its own count at 3.
    WriteFileBytes(release / "common.dat", std::string(30000, 'c'));
    WriteFileBytes(release / "game.dat", std::string(20000, 'l'));
    Build("", 10);
    WriteFileBytes(release / "game.dat", std::string(20000, 'b'));
    WriteFileBytes(release / "beta-only.dat", std::string(10000, 'n'));
    Build("beta", 3);
    fs::remove(release / "beta-only.dat");
    WriteFileBytes(release / "game.dat", std::string(20000, 'l'));
  }

  void Build(const std::string& channel, std::int32_t revision) {
    tools::TBuildOptions options;
    options.release = release.path();
    options.out = Root();
    options.revision = revision;
    options.secretKeyFile = keys / "operator.key";
    tools::BuildChannel(options, channel, channel.empty() ? "" : "Public test realm");
  }
  fs::path Root() const { return served / "upd/patch"; }
  NginxServer& Server() {
    if (!server) server = std::make_unique<NginxServer>(served.path());
    return *server;
  }
  std::string Url(const std::string& channel) {
    return Server().Url("upd/patch/" + (channel.empty() ? "" : "channels/" + channel + "/"));
  }
  PassRecord Pass(const std::string& channel, std::int32_t lastRevision, std::int32_t verifiedRevision) {
    PassSettings settings;
    settings.patchUrls = {Url(channel)};
    settings.channel = channel;
    settings.listPublicKey = publicKey;
    settings.lastRevision = lastRevision;
    settings.verifiedRevision = verifiedRevision;
    settings.listCacheFolder = listCacheFolder;
    RecordingFrontEnd frontEnd;
    RunPass(frontEnd, game.path(), settings);
    return frontEnd.record;
  }
  // The size of what an updater fetches for a file of that content: its zstd copy.
  std::uintmax_t Fetched(const std::string& channel, const std::string& content) const {
    return fs::file_size(Root() / (channel.empty() ? "" : "channels/" + channel) / ZstdName(Md5Of(content)));
  }

  TempDir keys;
  TempDir release;
  TempDir served;
  TempDir game;
  std::string publicKey;
  std::string listCacheFolder;  // empty: no list is kept between passes
  std::unique_ptr<NginxServer> server;
};

TEST_F(ReleaseChannelTest, LiveBetaLiveFetchesOnlyTheFilesThatDifferEachWay) {
  const PassRecord install = Pass("", -1, -1);
  ASSERT_EQ(FinalStatus(install), kAllUpdated) << ::testing::PrintToString(install.failures);
  ASSERT_EQ(install.storedRevision, 10);

  // A switch starts with no applied revision of the new channel: every listed file is checked.
  const PassRecord toBeta = Pass("beta", -1, -1);
  ASSERT_EQ(FinalStatus(toBeta), kAllUpdated) << ::testing::PrintToString(toBeta.failures);
  EXPECT_EQ(toBeta.storedRevision, 3);  // lower than live's: the player asked for this channel
  EXPECT_EQ(toBeta.downloadedBytes,
            static_cast<std::int64_t>(Fetched("beta", std::string(20000, 'b')) +
                                      Fetched("beta", std::string(10000, 'n'))));
  EXPECT_EQ(ReadFileBytes(game / "game.dat"), std::string(20000, 'b'));
  EXPECT_EQ(ReadFileBytes(game / "beta-only.dat"), std::string(10000, 'n'));

  const PassRecord toLive = Pass("", -1, 10);
  ASSERT_EQ(FinalStatus(toLive), kAllUpdated) << ::testing::PrintToString(toLive.failures);
  EXPECT_EQ(toLive.downloadedBytes, static_cast<std::int64_t>(Fetched("", std::string(20000, 'l'))));
  EXPECT_EQ(ReadFileBytes(game / "game.dat"), std::string(20000, 'l'));
  EXPECT_EQ(ReadFileBytes(game / "common.dat"), std::string(30000, 'c'));

  // The file both channels publish alike is stored once.
  EXPECT_TRUE(fs::equivalent(Root() / "common.dat.bz2", Root() / "channels/beta/common.dat.bz2"));
  const std::string common = ZstdName(Md5Of(std::string(30000, 'c')));
  EXPECT_TRUE(fs::equivalent(Root() / common, Root() / "channels/beta" / common));
  EXPECT_FALSE(fs::equivalent(Root() / "game.dat.bz2", Root() / "channels/beta/game.dat.bz2"));
}

// Back on live, the files only the test realm had go where the player
// has them as it installed them, with the folders they leave empty.
TEST_F(ReleaseChannelTest, SwitchingBackRemovesWhatOnlyTheOtherChannelHad) {
  WriteFileBytes(release / "beta-only.dat", std::string(10000, 'n'));
  WriteFileBytes(release / "beta-maps/x.map", "x");
  WriteFileBytes(release / "beta-maps/y.map", "y");
  WriteFileBytes(release / "game.dat", std::string(20000, 'b'));
  Build("beta", 4);
  TempDir cache;
  listCacheFolder = cache.path().string();
  ASSERT_EQ(FinalStatus(Pass("", -1, -1)), kAllUpdated);
  const PassRecord toBeta = Pass("beta", -1, -1);
  ASSERT_EQ(FinalStatus(toBeta), kAllUpdated) << ::testing::PrintToString(toBeta.failures);
  ASSERT_EQ(ReadFileBytes(game / "beta-maps/x.map"), "x");
  WriteFileBytes(game / "beta-maps/y.map", "the player's");

  const PassRecord toLive = Pass("", -1, 10);
  EXPECT_EQ(FinalStatus(toLive), kAllUpdated) << ::testing::PrintToString(toLive.failures);
  EXPECT_NE(std::find(toLive.statuses.begin(), toLive.statuses.end(), "Files removed that the game no longer has: 2"),
            toLive.statuses.end());
  EXPECT_FALSE(fs::exists(game / "beta-only.dat"));
  EXPECT_FALSE(fs::exists(game / "beta-maps/x.map"));
  EXPECT_EQ(ReadFileBytes(game / "beta-maps/y.map"), "the player's");
  EXPECT_EQ(ReadFileBytes(game / "game.dat"), std::string(20000, 'l'));
  EXPECT_EQ(ReadFileBytes(game / "common.dat"), std::string(30000, 'c'));
}

TEST_F(ReleaseChannelTest, AListOfOneChannelIsRefusedOnAnother) {
  struct Case {
    const char* name;
    std::string fromFolder;
    std::string toFolder;
    std::string channel;  // the channel the pass runs on
  };
  const Case cases[] = {
      {"beta's list on the live root", "channels/beta", "", ""},
      {"live's list in beta's tree", "", "channels/beta", "beta"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::map<std::string, std::string> own;  // put back after the case
    for (const char* file : {"files.lst.bz2", "files.lst.bz2.sig"}) {
      own[file] = ReadFileBytes(Root() / c.toFolder / file);
      WriteFileBytes(Root() / c.toFolder / file, ReadFileBytes(Root() / c.fromFolder / file));
    }
    const PassRecord pass = Pass(c.channel, -1, -1);
    EXPECT_EQ(pass.outcome.End, TPassEnd::Failed);
    ASSERT_FALSE(pass.failures.empty());
    EXPECT_NE(pass.failures.front().find("signed for another release channel"), std::string::npos)
        << pass.failures.front();
    EXPECT_FALSE(fs::exists(game / "game.dat"));
    for (const auto& [file, bytes] : own) WriteFileBytes(Root() / c.toFolder / file, bytes);
  }
}

// A channel list asked for again is answered 304 while it is unchanged,
// and the copy kept is judged as a downloaded one: another key refuses it.
TEST_F(ReleaseChannelTest, AKeptChannelListIsRevalidatedAndJudgedAgain) {
  TempDir cache;
  const TRevalidationCache kept(cache.path(), "the game folder");
  // Published a while ago: a date of the second it is sent in is no validator.
  for (const char* file : {"channels.lst", "channels.lst.sig"})
    fs::last_write_time(Root() / file, fs::file_time_type::clock::now() - std::chrono::minutes(1));
  for (int pass = 0; pass < 2; ++pass)
    EXPECT_EQ(FetchChannelOffer({Url("")}, publicKey, {}, &kept).channels.size(), 2u);
  for (const char* file : {"channels.lst", "channels.lst.sig"}) {
    const auto answers = Server().Answers("upd/patch/" + std::string(file));
    ASSERT_EQ(answers.size(), 2u) << file;
    EXPECT_EQ(answers[0].status, 200) << file;
    EXPECT_EQ(answers[1].status, 304) << file;
    EXPECT_EQ(answers[1].bodyBytes, 0) << file;
  }
  const TChannelOffer refused = FetchChannelOffer({Url("")}, GenerateListKeyPair().publicKeyHex, {}, &kept);
  EXPECT_EQ(Server().Answers("upd/patch/channels.lst").back().status, 304);
  EXPECT_TRUE(refused.channels.empty());
  ASSERT_EQ(refused.causes.size(), 1u);
  EXPECT_NE(refused.causes.front().find("Refused the channel list"), std::string::npos) << refused.causes.front();
}

// A first mirror without a channel list does not hide the channels the
// next one offers, as it would not hide its update list.
TEST_F(ReleaseChannelTest, AServerWithoutAChannelListPassesTheOfferToTheNext) {
  TempDir bare;
  fs::create_directories(bare / "upd/patch");
  const NginxServer mirror(bare.path());
  const TChannelOffer offer = FetchChannelOffer({mirror.Url("upd/patch/"), Url("")}, publicKey, {});
  ASSERT_EQ(offer.channels.size(), 2u);
  EXPECT_EQ(ChannelToRun(offer, "beta"), "beta");
  EXPECT_TRUE(offer.causes.empty());
  EXPECT_EQ(mirror.Requests("upd/patch/channels.lst"), 1);
  // No server with one: the root is the only channel, and a chosen one is refused.
  const TChannelOffer none = FetchChannelOffer({mirror.Url("upd/patch/")}, publicKey, {});
  EXPECT_TRUE(none.channels.empty());
  EXPECT_THROW(ChannelToRun(none, "beta"), EChannelListError);
}

TEST_F(ReleaseChannelTest, ABadChannelListIsRefusedWithItsCause) {
  const std::string secretKey = tools::ReadKeyFile(keys / "operator.key");
  const fs::path list = Root() / "channels.lst";
  const fs::path signature = Root() / "channels.lst.sig";
  const std::string good = ReadFileBytes(list);
  ASSERT_TRUE(good.starts_with("live|Live|\r\nbeta|Public test realm|channels/beta\r\n")) << good;
  EXPECT_EQ(FetchChannelOffer({Url("")}, publicKey, {}).channels.size(), 2u);

  struct Case {
    const char* name;
    std::string text;
    std::optional<TSignedKind> signedAs;
    std::string cause;
  };
  const Case cases[] = {
      {"unsigned", good, std::nullopt, "it is not signed"},
      {"signed as an update list", good, TSignedKind::UpdateList, "does not match"},
      {"a folder outside the tree", "live|Live|\r\nbeta|Beta|../beta\r\n", TSignedKind::ChannelList, "../beta"},
      {"an absolute folder", "live|Live|\r\nbeta|Beta|/srv/beta\r\n", TSignedKind::ChannelList, "is not the channel's own"},
      {"a channel named twice", "live|Live|\r\nbeta|Beta|channels/beta\r\nbeta|Other|channels/beta\r\n", TSignedKind::ChannelList,
       "line 3: the channel \"beta\" is named twice"},
      {"no root channel", "beta|Beta|channels/beta\r\n", TSignedKind::ChannelList, "no channel has the root"},
      {"a name no folder may have", "live|Live|\r\n..|Up|channels/..\r\n", TSignedKind::ChannelList, "is not 1 to 32"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFileBytes(list, c.text);
    fs::remove(signature);
    if (c.signedAs) WriteFileBytes(signature, SignList(c.text, secretKey, *c.signedAs));
    const TChannelOffer offer = FetchChannelOffer({Url("")}, publicKey, {});
    EXPECT_TRUE(offer.channels.empty());
    ASSERT_EQ(offer.causes.size(), 1u);
    EXPECT_NE(offer.causes.front().find(c.cause), std::string::npos) << offer.causes.front();
    // A player on that channel gets the cause, not the root's list.
    EXPECT_THROW(ChannelToRun(offer, "beta"), EChannelListError);
  }
}

TEST_F(ReleaseChannelTest, CheckReadsEveryChannelsTree) {
  EXPECT_EQ(tools::CheckChannels(Root(), publicKey), std::vector<std::string>{});
  // A beta file that is not the listed one (a new file, so live's copy stays whole).
  WriteFileBytes(Root() / "channels/beta/beta-only.dat.bz2", "damaged");
  // On disk, and served: fetched as players' updaters fetch each channel.
  const tools::TMirroredTree mirror(Url(""), publicKey);
  for (const fs::path& tree : {Root(), mirror.Folder()}) {
    SCOPED_TRACE(tree.string());
    const std::vector<std::string> problems = tools::CheckChannels(tree, publicKey);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_TRUE(problems.front().starts_with("channel beta: ")) << problems.front();
    EXPECT_NE(problems.front().find("beta-only.dat"), std::string::npos);
  }
}

// The command line's --channel: the switch is kept for the folder's later
// passes, and a channel the server does not offer is refused with the cause.
TEST_F(ReleaseChannelTest, CommandLineKeepsTheChannelItSwitchedTo) {
  TempDir config;
  const auto update = [&](const std::string& arguments) {
#ifdef _WIN32  // the choice in the registry, under the folder's own name
    return RunCommand(ShellQuote(UPDATE_CLIENT) + " --game-folder " + ShellQuote(game.path().string()) +
                      " --patch-url " + Url("") + " " + arguments + " 2>&1");
#endif
    return RunCommand("XDG_CONFIG_HOME='" + config.path().string() + "' XDG_CACHE_HOME='" + config.path().string() +
                      "' " + UPDATE_CLIENT + " --game-folder '" + game.path().string() + "' --patch-url " + Url("") +
                      " " + arguments + " 2>&1");
  };
  ShellResult run = update("--channel beta");
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(ReadFileBytes(game / "game.dat"), std::string(20000, 'b'));

  // Later passes stay on beta: a file the player broke comes back as beta's.
  WriteFileBytes(game / "game.dat", "broken");
  run = update("--full-check");
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(ReadFileBytes(game / "game.dat"), std::string(20000, 'b'));

  run = update("--channel live");
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(ReadFileBytes(game / "game.dat"), std::string(20000, 'l'));

  run = update("--channel rc");
  EXPECT_EQ(run.exitCode, 1) << run.output;
  EXPECT_NE(run.output.find("The release channel \"rc\" is not offered"), std::string::npos) << run.output;
  EXPECT_EQ(update("--channel ../beta").exitCode, 2);
}

}  // namespace
}  // namespace orv::test
