// The elevated hosts step applies the hosts entries of a list it verifies
// again itself: with a key, the operator's signature and the folder's
// revisions; without one, the sum of the list the pass last handed over.
// Whatever else a program of the player's hands it is refused before the
// hosts file is touched. The step runs here on a hosts file of the test's
// own; the real program on the system's is tested under Wine.
#include "engine/HostsStep.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <deque>
#include <functional>

#include "engine/HostsStepInput.h"
#include "fixtures/PatchTree.h"
#include "fixtures/TempDir.h"
#include "fixtures/posix/TempUserFolders.h"
#include "support/ListSignature.h"
#include "support/RevisionStore.h"

namespace orv::test {
namespace {

namespace fs = std::filesystem;

const std::string kTitle = "Mendwright hosts step test";
const std::string kOriginal = "127.0.0.1 localhost\n";
const std::string kPatched =
    "127.0.0.1 localhost\n#-------- Added by OrvUpdater --------\n192.0.2.10\tlogin.game.example\n#-----------------\n";
const std::vector<std::string> kEntries = {"192.0.2.10|login.game.example"};
const std::vector<std::string> kForeign = {"192.0.2.66|bank.example"};

class HostsStepTest : public ::testing::Test {
 protected:
  // Every case starts from kOriginal, and Step writes it back after each run, so a refused case
  // can be told apart by the file being byte for byte unchanged.
  void SetUp() override { WriteFileBytes(hosts, kOriginal); }

  // The list is built in a throwaway served folder and only its packed bytes are kept. Rev carries
  // the revision the store is compared with, and a modHosts of 0 gives a list that asks for no
  // hosts entries, which the step refuses.
  static std::string PackedList(int revision, const std::vector<std::string>& entries, int modHosts = 1) {
    TempDir served;
    PatchTree tree(served.path());
    tree.SetSetting("Rev", std::to_string(revision));
    tree.SetSetting("ModHosts", std::to_string(modHosts));
    for (const std::string& entry : entries) tree.AddLine("hosts", entry);
    return Bzip2Pack(tree.ListText());
  }
  // The signature covers these exact bytes and the channel. Pairing it with other bytes, or asking
  // for another channel, must fail.
  TPackedList Signed(const std::string& packed, const std::string& channel = "") const {
    return {packed, SignList(packed, key.secretKeyHex, TSignedKind::UpdateList, channel)};
  }
  // Without ListPublicKey the step has no signature to check and falls back on the sum kept when
  // the list was handed over.
  TPassBuild Build(bool keyed) const {
    TPassBuild build;
    build.ProductTitle = kTitle;
    if (keyed) build.ListPublicKey = key.publicKeyHex;
    return build;
  }
  // The input as the pass writes it, in a folder of its own.
  const fs::path& Input(const TPackedList& list, const std::string& channel = "") {
    // A deque keeps each TempDir where it is as more are added, so the returned reference stays
    // valid and every input folder lives until the fixture ends. Writing an input is also the act
    // of handing its list over, so a later call changes which list the keyless step accepts.
    inputs.emplace_back();
    WriteHostsStepInput(inputs.back().path(), {game.path(), channel, list}, kTitle);
    return inputs.back().path();
  }
  // The step's status, the hosts file put back for the next case.
  THostsStepStatus Step(const fs::path& input, bool keyed, std::string* hostsAfter = nullptr) {
    // The step works on the test's own hosts path, never the system's.
    const THostsStepStatus status = RunHostsStep(input, Build(keyed), hosts);
    if (hostsAfter) *hostsAfter = ReadFileBytes(hosts);
    WriteFileBytes(hosts, kOriginal);
    return status;
  }
  // The default channel and "beta" have separate stores, so a revision kept for one puts no floor
  // under the other.
  RevisionStore Stored(const std::string& channel = "") const { return RevisionStore(kTitle, game.path(), channel); }

  TempUserFolders user;
  TempDir game;
  TempDir etc;
  const fs::path hosts = etc / "hosts";
  // A fresh key pair for each test, so no signature carries over between tests.
  const TListKeyPair key = GenerateListKeyPair();
  std::deque<TempDir> inputs;
};

TEST_F(HostsStepTest, WithAKeyOnlyTheEntriesOfASignedListAreApplied) {
  const std::string genuine = PackedList(5, kEntries);
  struct Case {
    const char* name;
    TPackedList list;
    std::string channel;
    THostsStepStatus status;
  };
  const Case cases[] = {
      {"signed", Signed(genuine), "", THostsStepStatus::Applied},
      {"signed for the channel asked", Signed(genuine, "beta"), "beta", THostsStepStatus::Applied},
      {"other entries under the genuine signature", {PackedList(5, kForeign), Signed(genuine).signature}, "",
       THostsStepStatus::InputRefused},
      {"no signature", {genuine, ""}, "", THostsStepStatus::InputRefused},
      {"signed for another channel", Signed(genuine, "beta"), "", THostsStepStatus::InputRefused},
      {"signed, asking for no hosts entries", Signed(PackedList(5, kEntries, 0)), "", THostsStepStatus::InputRefused},
      {"signed, an entry that is no mapping", Signed(PackedList(5, {"192.0.2.10|login.example bank.example"})), "",
       THostsStepStatus::InputRefused},
  };
  // Each case gets its own input folder. Whatever the status, the file must hold exactly kPatched
  // or exactly kOriginal.
  for (const Case& c : cases) {
    std::string after;
    EXPECT_EQ(Step(Input(c.list, c.channel), true, &after), c.status) << c.name;
    EXPECT_EQ(after, c.status == THostsStepStatus::Applied ? kPatched : kOriginal) << c.name;
  }
}

TEST_F(HostsStepTest, WithAKeyAListOlderThanTheFolderHasIsRefused) {
  // The floors are 6 for the default channel and 9 for beta.
  Stored().WriteVerified(6);
  Stored("beta").WriteVerified(9);
  // 5 is below 6 and 6 equals it, so an equal revision is still accepted.
  EXPECT_EQ(Step(Input(Signed(PackedList(5, kEntries))), true), THostsStepStatus::InputRefused);
  EXPECT_EQ(Step(Input(Signed(PackedList(6, kEntries))), true), THostsStepStatus::Applied);
  // On beta, 8 is below that channel's 9, even though it is above the default's 6.
  EXPECT_EQ(Step(Input(Signed(PackedList(8, kEntries), "beta"), "beta"), true), THostsStepStatus::InputRefused);
  Stored().Write(7);  // applied before a key was built in
  // The stored 7 was written unverified, yet it is still a floor: 6 is below 7 and is refused.
  EXPECT_EQ(Step(Input(Signed(PackedList(6, kEntries))), true), THostsStepStatus::InputRefused);
}

TEST_F(HostsStepTest, WithoutAKeyOnlyTheListLastHandedOverIsApplied) {
  const fs::path first = Input({PackedList(5, kEntries), ""});
  std::string after;
  EXPECT_EQ(Step(first, false, &after), THostsStepStatus::Applied);
  EXPECT_EQ(after, kPatched);
  // Entries that list does not name, in its place.
  const fs::path forged = Input({PackedList(5, kEntries), ""});
  // The request and the handed-over sum stay as they were; only the list bytes are swapped
  // afterwards, so the sum no longer matches.
  WriteFileBytes(forged / "files.lst.bz2", PackedList(5, kForeign));
  EXPECT_EQ(Step(forged, false, &after), THostsStepStatus::InputRefused);
  EXPECT_EQ(after, kOriginal);
  // Once another list was handed over, the first is no longer the last.
  Input({PackedList(6, kForeign), ""});
  // The first folder is untouched, but the kept sum now belongs to the revision 6 list.
  EXPECT_EQ(Step(first, false), THostsStepStatus::InputRefused);
  // Nothing kept for this folder.
  const fs::path unkept = Input({PackedList(5, kEntries), ""});
  // An empty sum matches no list, so the step has nothing to accept.
  Stored().WriteHostsListSum("");
  EXPECT_EQ(Step(unkept, false), THostsStepStatus::InputRefused);
}

TEST_F(HostsStepTest, AnInputOthersMayWriteOrThatIsNotThePassesIsRefused) {
  const std::string packed = PackedList(5, kEntries);
  // This proves the unchanged input is accepted, so each refusal below comes from its one change
  // alone.
  ASSERT_EQ(Step(Input({packed, ""}), false), THostsStepStatus::Applied) << "the untouched input";
  const std::string firstLine = "Mendwright hosts step\n";
  struct Case {
    const char* name;
    std::function<void(const fs::path& input)> change;
  };
  std::vector<Case> cases = {
      {"a folder others may write", [](const fs::path& input) { chmod(input.c_str(), 0777); }},
      {"a list others may write", [](const fs::path& input) { chmod((input / "files.lst.bz2").c_str(), 0666); }},
      {"the list a link to a good one",
       [&](const fs::path& input) {
         // The link points at a list that would pass on its own, so the refusal comes from the
         // link itself and not from its content.
         const fs::path good = Input({packed, ""}) / "files.lst.bz2";
         fs::remove(input / "files.lst.bz2");
         fs::create_symlink(good, input / "files.lst.bz2");
       }},
      {"the folder a link to a good one",
       [&](const fs::path& input) {
         const fs::path good = Input({packed, ""});
         fs::remove_all(input);
         fs::create_directory_symlink(good, input);
       }},
      {"a line added to the request",
       [&](const fs::path& input) { WriteFileBytes(input / "request.txt", ReadFileBytes(input / "request.txt") + "x\n"); }},
      {"the request cut off",
       [&](const fs::path& input) {
         const std::string request = ReadFileBytes(input / "request.txt");
         // Only the final newline is dropped, so the request must end with its line end.
         WriteFileBytes(input / "request.txt", request.substr(0, request.size() - 1));
       }},
      {"another first line",
       [&](const fs::path& input) { WriteFileBytes(input / "request.txt", "Mendwright hosts\n" + game.path().string() + "\n\n"); }},
      {"a relative game folder", [&](const fs::path& input) { WriteFileBytes(input / "request.txt", firstLine + "game\n\n"); }},
      {"CR line ends",
       [&](const fs::path& input) {
         // Same text as a good request but with CRLF; only LF is accepted.
         WriteFileBytes(input / "request.txt", "Mendwright hosts step\r\n" + game.path().string() + "\r\n\r\n");
       }},
      {"a channel that is no channel's name",
       [&](const fs::path& input) { WriteFileBytes(input / "request.txt", firstLine + game.path().string() + "\n../x\n"); }},
      {"no list", [](const fs::path& input) { fs::remove(input / "files.lst.bz2"); }},
      {"no request", [](const fs::path& input) { fs::remove(input / "request.txt"); }},
      {"damaged list", [&](const fs::path& input) { WriteFileBytes(input / "files.lst.bz2", packed.substr(0, 20)); }},
  };
  // Changing a file's owner needs root, so this case runs only then.
  if (geteuid() == 0)
    cases.push_back({"a list owned by another user", [](const fs::path& input) {
                       ASSERT_EQ(chown((input / "files.lst.bz2").c_str(), 65534, 65534), 0);
                     }});
  for (const Case& c : cases) {
    const fs::path input = Input({packed, ""});
    c.change(input);
    std::string after;
    // Each case gets its own fresh input, and every case must leave hosts unchanged.
    EXPECT_EQ(Step(input, false, &after), THostsStepStatus::InputRefused) << c.name;
    EXPECT_EQ(after, kOriginal) << c.name;
  }
}

TEST_F(HostsStepTest, TheCommandTakesExactlyOneInputFolder) {
  // No folder, a path that does not exist, a file instead of a folder, and an extra option after
  // the folder: each is still taken as a request for the step and refused.
  for (const std::vector<std::string>& command : std::vector<std::vector<std::string>>{
           {"update-client", "--apply-hosts"},
           {"update-client", "--apply-hosts", (etc / "missing").string()},
           {"update-client", "--apply-hosts", hosts.string()},
           {"update-client", "--apply-hosts", etc.path().string(), "--hosts-file", "elsewhere"}}) {
    int status = -1;
    EXPECT_TRUE(RunHostsStepIfAsked(command, Build(false), status)) << command.back();
    EXPECT_EQ(status, static_cast<int>(THostsStepStatus::InputRefused)) << command.back();
  }
  int status = -1;
  // A command not asking for the step returns false and leaves status at its -1 start value.
  EXPECT_FALSE(RunHostsStepIfAsked({"update-client", "--full-check"}, Build(false), status));
  EXPECT_EQ(status, -1);
}

}  // namespace
}  // namespace orv::test
