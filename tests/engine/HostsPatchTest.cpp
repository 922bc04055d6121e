/*
 * Tests the hosts-file patch at two levels. PatchHostsLines and HostsEntryFault are checked as
 * pure functions on line vectors and entry strings. The hosts step of a whole pass runs through
 * the PassHarness fixture against a file in a temporary folder. Entries take the form
 * "address|host". A patched file keeps its lines, comments out those that point a wanted host
 * elsewhere, and ends with a marked block of tab-separated mappings. A result of std::nullopt
 * means the file is already right and is not rewritten, which the pass tests check through
 * unchanged bytes and write time.
 */
#include "engine/HostsPatch.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "PassHarness.h"
#include "support/Exception.h"
#include "support/SafeText.h"
#include "support/platform/ReplaceFile.h"

namespace orv::test {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// One table row: the hosts file's lines before patching, the section entries asked for, and the
// lines PatchHostsLines must return.
struct HostsCase {
  const char* name;
  Lines lines;
  Lines entries;
  std::optional<Lines> expected;  // nothing: the file is left alone
};

// Builds the expected output of a patch: the kept lines, then the start marker, the mappings in
// the given order and the end marker. Each case then only has to spell out what differs.
Lines WithBlock(Lines lines, const Lines& mappings) {
  lines.push_back(kHostsBlockStart);
  lines.insert(lines.end(), mappings.begin(), mappings.end());
  lines.push_back(kHostsBlockEnd);
  return lines;
}

TEST(HostsPatchTest, CommentsOutStaleLinesAndAddsMissingMappings) {
  const std::string map = "192.0.2.10\tlogin.game";
  const std::vector<HostsCase> cases = {
      {"new host", {"127.0.0.1\tlocalhost"}, {"192.0.2.10|login.game"}, WithBlock({"127.0.0.1\tlocalhost"}, {map})},
      {"other address", {"10.0.0.1 login.game"}, {"192.0.2.10|login.game"}, WithBlock({"#10.0.0.1 login.game"}, {map})},
      {"blank-separated present", {"192.0.2.10   login.game"}, {"192.0.2.10|login.game"}, std::nullopt},
      {"commented line ignored", {"#10.0.0.1 login.game"}, {"192.0.2.10|login.game"},
       WithBlock({"#10.0.0.1 login.game"}, {map})},
      {"host inside a longer name", {"127.0.0.1 localhost"}, {"192.0.2.10|host"},
       WithBlock({"#127.0.0.1 localhost"}, {"192.0.2.10\thost"})},
      {"address as the tail of another", {"192.0.2.10 login.game"}, {"2.0.2.10|login.game"}, std::nullopt},
      {"last line decides", {"192.0.2.10 login.game", "10.0.0.1 login.game"}, {"192.0.2.10|login.game"},
       WithBlock({"192.0.2.10 login.game", "#10.0.0.1 login.game"}, {map})},
      {"earlier stale line, later good one", {"10.0.0.1 login.game", "192.0.2.10 login.game"},
       {"192.0.2.10|login.game"}, std::nullopt},
      {"empty file", {}, {"192.0.2.10|login.game", "192.0.2.11|chat.game"},
       WithBlock({}, {map, "192.0.2.11\tchat.game"})},
      {"line commented for one entry is not seen by the next", {"10.0.0.1 a.game b.game"},
       {"192.0.2.1|a.game", "192.0.2.2|b.game"},
       WithBlock({"#10.0.0.1 a.game b.game"}, {"192.0.2.1\ta.game", "192.0.2.2\tb.game"})},
      {"line that maps one entry, commented out for the next", {"192.0.2.1 a.game b.game"},
       {"192.0.2.1|a.game", "192.0.2.2|b.game"},
       WithBlock({"#192.0.2.1 a.game b.game"}, {"192.0.2.2\tb.game", "192.0.2.1\ta.game"})},
  };
  // SCOPED_TRACE adds the case name to any failure, since all rows share one EXPECT.
  for (const HostsCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PatchHostsLines(c.lines, c.entries), c.expected);
  }
}

// "FAIL" has no address part, so PatchHostsLines throws instead of treating it as a host and
// deciding anything about the file.
TEST(HostsPatchTest, EntryWithoutAddressIsRefusedBeforeAnythingIsDecided) {
  EXPECT_THROW(PatchHostsLines({"127.0.0.1 localhost"}, {"FAIL"}), Exception);
}

TEST(HostsPatchTest, AnEntryIsOneAddressLiteralAndOneHostName) {
  // 63+1+63+1+63+1+61 gives 253 characters, with three labels at 63 characters. The invalid list
  // checks that one more character, or a single 64-character label, is refused.
  const std::string longest = std::string(63, 'a') + "." + std::string(63, 'b') + "." + std::string(63, 'c') + "." +
                              std::string(61, 'd');  // 253 characters
  const std::vector<std::string> valid = {
      "192.0.2.10|login.game", "0.0.0.0|ads.example", "255.255.255.255|x", "2001:db8::1|login.game",
      "::1|ip6-localhost", "::|any.game", "::ffff:192.0.2.1|mapped.game", "1:2:3:4:5:6:7:8|full.game",
      "1:2:3:4:5:6:7::|tail.game", "FE80:0:0:0:0:0:0:ABCD|Upper-Case.Game", "1:2:3:4:5:6:1.2.3.4|v4tail.game",
      "192.0.2.10|" + longest, "192.0.2.10|a1.b-2.3c"};
  // An empty fault text means the entry is accepted. The valid entries cover IPv4, compressed and
  // full IPv6, IPv6 with an IPv4 tail, upper-case hex digits and names, and labels that start with
  // digits or hold hyphens.
  for (const std::string& entry : valid) EXPECT_EQ(HostsEntryFault(entry), "") << entry;

  const std::vector<std::string> invalid = {
      "192.0.2.10|login.game localhost",  // a second name for the same address
      "#192.0.2.10|login.game",           // a comment, appended again on every pass
      "192.0.2.10|#login.game", "192.0.2.10|login.game#", "login.game", "|login.game", "192.0.2.10|",
      "192.0.2.10||login.game", "1.2.3.4|5.6.7.8|h.game", "192.0.2.10|log\x01in.game", "192.0.2.10|log\tin.game",
      std::string("192.0.2.10|login\0.game", 22), "192.0.2.10 |login.game", "256.0.0.1|h", "01.2.3.4|h",
      "1.2.3|h", "1.2.3.4.5|h", "1.2.3.|h", "1:2:3:4:5:6:7:8:9|h", "1:2:3:4:5:6:7|h", "1::2::3|h", "1:::2|h",
      ":1::2|h", "12345::|h", "fe80::1%eth0|h", "[::1]|h", "1:2:3:4:5:6:7:8::|h", "1.2.3.4::|h", "::1.2.3.04|h",
      "g::1|h", "192.0.2.10|-bad.game", "192.0.2.10|bad-.game", "192.0.2.10|a..b", "192.0.2.10|.a",
      "192.0.2.10|a.", "192.0.2.10|under_score", "192.0.2.10|1.2.3.4", "192.0.2.10|caf\xC3\xA9.game",
      "192.0.2.10|" + longest + "e", "192.0.2.10|" + std::string(64, 'a') + ".game"};
  // Any non-empty fault refuses the entry, and QuotedForMessage keeps control bytes and the NUL
  // readable in the failure output. The refusals cover stray separators and blanks, leading zeros,
  // wrong octet or group counts, zone suffixes, brackets, and names with edge hyphens, empty
  // labels, underscores, non-ASCII bytes or an address in place of a name.
  for (const std::string& entry : invalid) EXPECT_NE(HostsEntryFault(entry), "") << QuotedForMessage(entry);
}

TEST(HostsPatchTest, OneBadEntryRefusesTheSectionNamingItEscaped) {
  try {
    // One bad entry among good ones throws for the whole section. The message quotes that entry
    // with the escape byte written as \x1B, so the raw sequence never reaches the text.
    PatchHostsLines({"127.0.0.1 localhost"}, {"192.0.2.10|login.game", "192.0.2.11|chat\x1b[2J.game"});
    ADD_FAILURE() << "the section was taken";
  } catch (const Exception& error) {
    EXPECT_NE(std::string(error.what()).find("\"192.0.2.11|chat\\x1B[2J.game\""), std::string::npos)
        << error.what();
  }
}

// Fixture for the pass: its tree turns hosts patching on through ModHosts and lists one entry, and
// the pass is pointed at the file inside etc.
class HostsPassTest : public PassTest {
 protected:
  void SetUp() override {
    PassTest::SetUp();
    tree.SetSetting("ModHosts", "1");
    tree.AddLine("hosts", "192.0.2.10|login.game");
    settings.hostsPath = hosts.string();
  }
  // etc is declared before hosts because hosts is initialized from it, and members are built in
  // declaration order.
  TempDir etc;
  fs::path hosts = etc / "hosts";
  PassSettings settings;
};

TEST_F(HostsPassTest, AddsTheBlockOnceAndLeavesTheFileAloneAfterwards) {
  // The input has blanks around a line, CRLF ends, and a Ctrl-Z (0x1A) followed by text. The
  // expected result shows lines trimmed, nothing after Ctrl-Z kept, and every line ended with the
  // platform's line ending.
  WriteFileBytes(hosts, "  127.0.0.1\tlocalhost \r\n10.0.0.1 login.game\r\n\x1a lost after Ctrl-Z\r\n");
  // Uncommon mode bits, so the check below can tell whether the rewritten file kept them.
  fs::permissions(hosts, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

  const PassRecord first = Run(settings);
  std::string expected;
  for (const std::string line : {"127.0.0.1\tlocalhost", "#10.0.0.1 login.game", kHostsBlockStart,
                                 "192.0.2.10\tlogin.game", kHostsBlockEnd})
    expected += line + std::string(platform::kLineEnding);
  EXPECT_EQ(ReadFileBytes(hosts), expected);
#ifndef _WIN32  // Windows keeps no such permission bits
  EXPECT_EQ(fs::status(hosts).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
#endif
  // The status right after "Applying changes to Hosts" is the one announcing the change. The
  // ASSERT comes first because dereferencing past end would be undefined.
  const auto applying = std::find(first.statuses.begin(), first.statuses.end(), "Applying changes to Hosts");
  ASSERT_NE(applying, first.statuses.end());
  EXPECT_EQ(*(applying + 1), "Hosts file chamged");

  // The second pass has nothing to change. It leaves the same bytes and the same write time, shows
  // no apply status, and leaves the folder holding only the hosts file.
  const std::string patched = ReadFileBytes(hosts);
  const auto written = fs::last_write_time(hosts);
  const PassRecord second = Run(settings);
  EXPECT_EQ(ReadFileBytes(hosts), patched);
  EXPECT_EQ(fs::last_write_time(hosts), written);
  EXPECT_FALSE(Shown(second, "Applying changes to Hosts"));
  EXPECT_EQ(std::distance(fs::directory_iterator(etc.path()), fs::directory_iterator()), 1)
      << "only the hosts file, no temporary file left";
}

// A comment entry is invalid, so the pass fails with one failure quoting it, and the valid entry
// from SetUp is not written either.
TEST_F(HostsPassTest, ABadEntryFailsThePassAndLeavesTheFileAsItWas) {
  const std::string original = "127.0.0.1 localhost\n";
  WriteFileBytes(hosts, original);
  tree.AddLine("hosts", "#192.0.2.11|chat.game");
  const PassRecord pass = Run(settings);
  EXPECT_EQ(FinalStatus(pass), "Update Failed");
  ASSERT_EQ(pass.failures.size(), 1u);
  EXPECT_NE(pass.failures[0].find("\"#192.0.2.11|chat.game\""), std::string::npos) << pass.failures[0];
  EXPECT_EQ(ReadFileBytes(hosts), original);
}

TEST_F(HostsPassTest, NoHostsSectionOrNoHostsFileFailsThePassAndTouchesNothing) {
  WriteFileBytes(hosts, "127.0.0.1 localhost\n");
  // A fresh tree with settings only: ModHosts asks for patching but there is no hosts section, and
  // this fails the pass instead of skipping the hosts step.
  tree = PatchTree(served.path());
  tree.SetSetting("Rev", "5");
  tree.SetSetting("ModHosts", "1");
  const PassRecord noSection = Run(settings);
  EXPECT_EQ(FinalStatus(noSection), "Update Failed");
  EXPECT_EQ(ReadFileBytes(hosts), "127.0.0.1 localhost\n");

  // Next, a hosts path that does not exist gives exactly one failure, and that failure names the
  // path.
  settings.hostsPath = (etc / "missing").string();
  const PassRecord noFile = Run(settings);
  EXPECT_EQ(FinalStatus(noFile), "Update Failed");
  ASSERT_EQ(noFile.failures.size(), 1u);
  EXPECT_NE(noFile.failures[0].find("missing"), std::string::npos);
}

#ifndef _WIN32  // tests/engine/win/ has it with Windows' read-only mark
// A hosts file the player may not change: the real updater, run as an
// unprivileged user, keeps the old file and says why.
TEST_F(HostsPassTest, ReadOnlyHostsFileStaysIntactAndTheUpdaterSaysWhy) {
  const std::string original = "127.0.0.1 localhost\n10.0.0.1 login.game\n";
  WriteFileBytes(hosts, original);
  // The file is read-only, and etc is not writable by others, so the unprivileged run can neither
  // write the file nor create one beside it. The game and config folders are open to all so the
  // rest of the update can proceed as that user.
  chmod(hosts.c_str(), 0444);
  chmod(etc.path().c_str(), 0755);
  chmod(game.path().c_str(), 0777);
  TempDir config;
  chmod(config.path().c_str(), 0777);
  tree.Publish();
  // Mode bits do not stop root, so when the test runs as root the client is started through
  // setpriv as another user with no groups; otherwise it runs as the current user.
  const std::string asPlayer = geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
  // XDG_CONFIG_HOME and XDG_CACHE_HOME point into the temporary folder so the client's settings
  // and cache stay out of the user's own. 2>&1 joins error output into the text searched below.
  const ShellResult result = RunCommand(
      "XDG_CONFIG_HOME='" + config.path().string() + "' XDG_CACHE_HOME='" + config.path().string() + "' " + asPlayer + UPDATE_CLIENT + " --game-folder '" +
      game.path().string() + "' --patch-url " + PatchUrl() + " --hosts-file '" + hosts.string() + "' 2>&1");
  // Expected result: exit code 1, "Update Failed", a mention of administrator rights, and
  // unchanged file bytes.
  EXPECT_EQ(result.exitCode, 1) << result.output;
  EXPECT_NE(result.output.find("Update Failed"), std::string::npos) << result.output;
  EXPECT_NE(result.output.find("administrator"), std::string::npos) << result.output;
  EXPECT_EQ(ReadFileBytes(hosts), original);
}
#endif

}  // namespace
}  // namespace orv::test
