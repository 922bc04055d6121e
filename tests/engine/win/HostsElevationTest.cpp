// The system's hosts file changed by the updater's elevated step while the
// pass keeps the player's rights: the real update-client.exe run as that
// step (built without a key: it applies only the list the pass last handed
// over), and passes whose consent prompt is stood in for through the
// platform's seam (Wine has no consent prompt and gives every program
// every right; a read-only hosts file stands for one the player may not
// change).
#include <gtest/gtest.h>
#include <windows.h>

#include "PassHarness.h"
#include "BuildSettings.h"
#include "engine/HostsElevation.h"
#include "engine/HostsStep.h"
#include "engine/HostsStepInput.h"
#include "fixtures/win/ChildProcess.h"
#include "fixtures/win/SystemHostsLock.h"
#include "support/RevisionStore.h"
#include "support/TempFolder.h"
#include "support/Utf8Path.h"
#include "support/platform/Elevation.h"
#include "support/platform/HostsFile.h"
#include "support/platform/PrivateFolder.h"
#include "support/platform/SettingsStore.h"

namespace orv::test {
namespace {

namespace fs = std::filesystem;

const std::string kOriginal = "127.0.0.1 localhost\r\n10.0.0.1 login.orvtest.example\r\n";
const std::string kPatched =
    "127.0.0.1 localhost\r\n#10.0.0.1 login.orvtest.example\r\n#-------- Added by OrvUpdater --------\r\n"
    "192.0.2.10\tlogin.orvtest.example\r\n192.0.2.11\tchat.orvtest.example\r\n#-----------------\r\n";
const std::vector<std::string> kEntries = {"192.0.2.10|login.orvtest.example", "192.0.2.11|chat.orvtest.example"};

class HostsElevationTest : public PassTest {
 protected:
  void SetUp() override {
    PassTest::SetUp();
    ASSERT_EQ(hosts.filename(), "hosts");
    saved = ReadFileBytes(hosts);
    WriteFileBytes(hosts, kOriginal);
  }
  void TearDown() override {
    SettingsStore(settings::ProductTitle).Remove("Updater", HostsListKey(game.path()));
    platform::SetElevatedRunner({});
    SetReadOnly(false);
    WriteFileBytes(hosts, saved);
  }
  void SetReadOnly(bool readOnly) {
    SetFileAttributesW(hosts.c_str(), readOnly ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL);
  }
  // The real updater run as the elevated step; its exit code.
  long Step(const std::vector<std::string>& arguments) {
    std::vector<std::string> command = {"update-client"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    TChildProcess step(UPDATE_CLIENT, command, log.path(), log / "step.log");
    return step.WaitFor(std::chrono::seconds(60));
  }
  void PublishHostsList(const std::vector<std::string>& entries = kEntries) {
    tree.SetSetting("ModHosts", "1");
    for (const std::string& entry : entries) tree.AddLine("hosts", entry);
    tree.AddFile("files_critical", "a.dat", "a");
  }

  SystemHostsLock lock;  // held from before SetUp to after TearDown
  const fs::path hosts = platform::SystemHostsFile();
  std::string saved;
  TempDir log;
};

TEST_F(HostsElevationTest, TheElevatedStepAppliesOnlyTheListHandedOver) {
  PublishHostsList();
  const std::string handed = Bzip2Pack(tree.ListText());
  const fs::path input = MakePrivateTempFolder("orvtest-hosts-");
  WriteHostsStepInput(input, {game.path(), "", {handed, ""}}, settings::ProductTitle);
  EXPECT_EQ(Step({"--apply-hosts", input.string()}), 0) << ReadFileBytes(log / "step.log");
  EXPECT_EQ(ReadFileBytes(hosts), kPatched);

  // A list naming other entries in its place.
  WriteFileBytes(hosts, kOriginal);
  tree.AddLine("hosts", "192.0.2.66|bank.example");
  WriteFileBytes(input / "files.lst.bz2", Bzip2Pack(tree.ListText()));
  EXPECT_EQ(Step({"--apply-hosts", input.string()}), static_cast<long>(THostsStepStatus::InputRefused));
  EXPECT_EQ(ReadFileBytes(hosts), kOriginal);
  fs::remove_all(input);
}

// The pass hands the list's entries to the step, which here runs with the
// rights Windows would give it (the file made writable first), and goes on.
TEST_F(HostsElevationTest, APassWithoutRightsHandsTheEntriesToTheElevatedStep) {
  PublishHostsList();
  SetReadOnly(true);
  std::vector<std::string> asked;
  std::string handed;
  bool onlyThisUser = false;
  platform::SetElevatedRunner([&](const std::vector<std::string>& arguments) {
    asked = arguments;
    const fs::path input = Utf8Path(arguments.at(1));
    handed = ReadFileBytes(input / "files.lst.bz2");
    onlyThisUser = platform::OnlyThisUserMayWrite(input) && platform::OnlyThisUserMayWrite(input / "request.txt");
    SetReadOnly(false);
    return static_cast<int>(Step(arguments));
  });
  PassSettings settings;
  settings.askForRights = true;
  const PassRecord pass = Run(settings);
  EXPECT_TRUE(pass.failures.empty()) << pass.failures.front();
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0], "--apply-hosts");
  EXPECT_EQ(handed, ReadFileBytes(tree.PatchFolder() / "files.lst.bz2"));
  EXPECT_TRUE(onlyThisUser) << "others may write the step's input";
  EXPECT_FALSE(fs::exists(Utf8Path(asked[1]))) << "the step's input is left behind";
  EXPECT_EQ(ReadFileBytes(hosts), kPatched);
  EXPECT_TRUE(Shown(pass, "Asking for administrator rights to change Hosts"));
  EXPECT_EQ(Game("a.dat"), "a");
}

// Refused or not asked for: the rest of the pass is done, and one sentence
// says what was not.
TEST_F(HostsElevationTest, WithoutTheRightsThePassGoesOnAndSaysWhatWasNotDone) {
  PublishHostsList();
  SetReadOnly(true);
  int prompts = 0;
  platform::SetElevatedRunner([&](const std::vector<std::string>&) -> int {
    ++prompts;
    throw platform::EElevationRefused("administrator rights were refused");
  });
  struct Case {
    bool askForRights;
    const char* failure;
    int prompts;
  };
  const Case cases[] = {
      {true, "The hosts file was not changed: administrator rights were refused", 1},
      {false,
       "The hosts file was not changed: it needs administrator rights, which the updater asks for only with a "
       "player at the console; run it once as administrator",
       0},
  };
  for (const Case& c : cases) {
    fs::remove_all(game.path() / "a.dat");
    prompts = 0;
    PassSettings settings;
    settings.askForRights = c.askForRights;
    const PassRecord pass = Run(settings);
    EXPECT_EQ(pass.failures, std::vector<std::string>{c.failure});
    EXPECT_EQ(prompts, c.prompts);
    EXPECT_EQ(Game("a.dat"), "a") << "the rest of the pass was not done";
    EXPECT_EQ(ReadFileBytes(hosts), kOriginal);
  }
}

}  // namespace
}  // namespace orv::test
