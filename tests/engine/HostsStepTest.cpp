// The input of the elevated hosts step: what the pass writes reads back as
// the same entries, and anything else is refused whole before the hosts
// file is opened.
#include "engine/HostsStep.h"

#include <gtest/gtest.h>

#include "fixtures/TempDir.h"
#include "support/Exception.h"

namespace orv::test {
namespace {

using namespace std::string_literals;

TEST(HostsStepTest, TheStepReadsBackExactlyTheEntriesThePassWrote) {
  const std::vector<std::string> entries = {"192.0.2.10|login.game.example", "2001:db8::1|chat.game.example"};
  // The step input is a fixed first line, one entry per line, then "end" with the entry count,
  // each line ending in a bare LF. HostsStepEntries parses it back to the same vector.
  EXPECT_EQ(HostsStepInput(entries),
            "Mendwright hosts entries\n192.0.2.10|login.game.example\n2001:db8::1|chat.game.example\nend 2\n");
  EXPECT_EQ(HostsStepEntries(HostsStepInput(entries)), entries);
}

TEST(HostsStepTest, ATamperedInputIsRefusedWhole) {
  const std::string good = HostsStepInput({"192.0.2.10|login.game.example"});
  struct Case {
    const char* name;
    std::string input;
  };
  // Each case breaks one rule of that form: the exact first line, at least one entry, a count
  // equal to the lines between, a final LF and nothing after it, no blank lines or CRs, and every
  // entry valid under the hosts entry rules. Breaking any one rule makes the whole input throw,
  // with no entry kept.
  const Case cases[] = {
      {"empty", ""},
      {"no entries", "Mendwright hosts entries\nend 0\n"},
      {"another first line", "Mendwright hosts entrie\n192.0.2.10|login.game.example\nend 1\n"},
      {"a line added", "Mendwright hosts entries\n192.0.2.10|login.game.example\n192.0.2.66|bank.example\nend 1\n"},
      {"a line cut", "Mendwright hosts entries\nend 1\n"},
      {"cut off at the end", good.substr(0, good.size() - 1)},
      {"text after the end", good + "192.0.2.66|bank.example\n"},
      {"a blank line", "Mendwright hosts entries\n\n192.0.2.10|login.game.example\nend 2\n"},
      {"CR line ends", "Mendwright hosts entries\r\n192.0.2.10|login.game.example\r\nend 1\r\n"},
      {"two hosts in one entry", "Mendwright hosts entries\n192.0.2.10|login.example bank.example\nend 1\n"},
      {"a hosts-file line", "Mendwright hosts entries\n192.0.2.10 login.game.example\nend 1\n"},
      {"a comment", "Mendwright hosts entries\n#192.0.2.10|login.game.example\nend 1\n"},
      {"a name, no address", "Mendwright hosts entries\nlocalhost|login.game.example\nend 1\n"},
      {"a NUL byte", "Mendwright hosts entries\n192.0.2.10|login\0.example\nend 1\n"s},
  };
  // The case name is streamed into the failure message because no SCOPED_TRACE is set here.
  for (const Case& c : cases) EXPECT_THROW(HostsStepEntries(c.input), Exception) << c.name;
}

// The refusal comes before the system's hosts file is looked at, on every
// system: an input that is no file, or no such input.
TEST(HostsStepTest, TheStepRefusesWhatIsNoInputFile) {
  TempDir folder;
  WriteFileBytes(folder / "bad.txt", "Mendwright hosts entries\n192.0.2.10 login.game.example\nend 1\n");
  // The commands cover a missing path argument, a path that does not exist, a folder, a file of
  // bad content, and bad content with an extra option; each must end with InputRefused.
  const std::vector<std::vector<std::string>> commands = {
      {"update-client", "--apply-hosts"},
      {"update-client", "--apply-hosts", (folder / "missing.txt").string()},
      {"update-client", "--apply-hosts", folder.path().string()},
      {"update-client", "--apply-hosts", (folder / "bad.txt").string()},
      {"update-client", "--apply-hosts", (folder / "bad.txt").string(), "--hosts-file", "elsewhere"},
  };
  for (const std::vector<std::string>& command : commands) {
    int status = -1;
    // True means the command was the hosts step and was handled, with status holding its result.
    EXPECT_TRUE(RunHostsStepIfAsked(command, status)) << command.back();
    EXPECT_EQ(status, static_cast<int>(THostsStepStatus::InputRefused)) << command.back();
  }
  int status = -1;
  // A command without --apply-hosts is not the step, so the call returns false and leaves status
  // untouched.
  EXPECT_FALSE(RunHostsStepIfAsked({"update-client", "--full-check"}, status));
  EXPECT_EQ(status, -1);
}

}  // namespace
}  // namespace orv::test
