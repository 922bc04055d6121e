// A pass whose lists did not change asks the server only whether they did,
// and judges the copies the last pass kept exactly as downloaded ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>

#include "PassHarness.h"
#include "engine/SideList.h"
#include "support/ListSignature.h"

namespace orv::test {
namespace {

namespace fs = std::filesystem;

const std::string kList = "files.lst.bz2";
const std::string kSide(kSideListName);
const std::vector<std::string> kLists = {kList, kList + ".sig", kSide, kSide + ".sig"};

class ListRevalidationTest : public PassTest {
 protected:
  void SetUp() override {
    PassTest::SetUp();
    tree.AddFile("files_critical", "a.dat", "version 1");
    Publish("5");
  }
  // The tree's list and side list of that revision, both signed, and dated
  // a while ago, as a server's files mostly are: a date of this very second
  // is no validator (see below). Each publication dates its files a second
  // later than the one before.
  void Publish(const std::string& revision, std::chrono::seconds age = std::chrono::seconds(60)) {
    tree.SetSetting("Rev", revision);
    tree.Publish();
    WriteFileBytes(tree.PatchFolder() / kSide, Bzip2Pack("[settings]\r\nRev|" + revision + "\r\n[/settings]\r\n"));
    Sign(kList, TSignedKind::UpdateList);
    Sign(kSide, TSignedKind::SideList);
    const auto date = fs::file_time_type::clock::now() - age + std::chrono::seconds(publications++);
    for (const std::string& name : kLists) fs::last_write_time(tree.PatchFolder() / name, date);
  }
  void Sign(const std::string& name, TSignedKind kind) {
    WriteFileBytes(tree.PatchFolder() / (name + ".sig"),
                   SignList(ReadFileBytes(tree.PatchFolder() / name), keys.secretKeyHex, kind));
  }
  // A pass on the tree as it stands, with the list cache; a.dat is missing
  // so that the side list is asked for too.
  PassRecord Pass(const std::string& publicKey, std::int32_t lastRevision = -1) {
    fs::remove(game / "a.dat");
    PassSettings settings;
    settings.patchUrls = {PatchUrl()};
    settings.listPublicKey = publicKey;
    settings.listCacheFolder = cache.path().string();
    settings.lastRevision = lastRevision;
    RecordingFrontEnd frontEnd;
    RunPass(frontEnd, game.path(), settings);
    return frontEnd.record;
  }
  NginxServer::LoggedAnswer LastAnswer(const std::string& name) {
    const auto answers = Server().Answers("upd/patch/" + name);
    return answers.empty() ? NginxServer::LoggedAnswer{} : answers.back();
  }
  static bool Reported(const PassRecord& pass, const std::string& text) {
    return std::any_of(pass.failures.begin(), pass.failures.end(),
                       [&](const std::string& failure) { return failure.find(text) != std::string::npos; });
  }

  TempDir cache;
  const TListKeyPair keys = GenerateListKeyPair();
  int publications = 0;
};

TEST_F(ListRevalidationTest, UnchangedListsComeAsNotModifiedAndAreApplied) {
  ASSERT_EQ(FinalStatus(Pass(keys.publicKeyHex)), "All the files have been updated");
  for (const std::string& name : kLists) EXPECT_EQ(LastAnswer(name).status, 200) << name;

  const PassRecord again = Pass(keys.publicKeyHex);
  EXPECT_EQ(FinalStatus(again), "All the files have been updated");
  EXPECT_EQ(Game("a.dat"), "version 1");
  for (const std::string& name : kLists) {
    EXPECT_EQ(LastAnswer(name).status, 304) << name;
    EXPECT_EQ(LastAnswer(name).bodyBytes, 0) << name;
  }

  // A new list is fetched whole, and what it lists is installed.
  tree.AddFile("files_critical", "b.dat", "added");
  Publish("6");
  EXPECT_EQ(FinalStatus(Pass(keys.publicKeyHex)), "All the files have been updated");
  EXPECT_EQ(LastAnswer(kList).status, 200);
  EXPECT_EQ(LastAnswer(kList).bodyBytes, static_cast<std::int64_t>(fs::file_size(tree.PatchFolder() / kList)));
  EXPECT_EQ(Game("b.dat"), "added");
}

// A list dated no earlier than the second it was sent in may yet change
// within that second, its size unchanged, and keep its date and nginx's
// ETag: such a list is fetched whole every time.
TEST_F(ListRevalidationTest, AListNotOlderThanItsAnswerIsNotKept) {
  Publish("5", -std::chrono::seconds(30));
  for (int pass = 0; pass < 2; ++pass) {
    ASSERT_EQ(FinalStatus(Pass(keys.publicKeyHex)), "All the files have been updated");
    for (const std::string& name : kLists) EXPECT_EQ(LastAnswer(name).status, 200) << name;
  }
}

// A kept copy passes only where the list it stands for would: under another
// built-in key, or behind a revision already applied, it is refused after
// a 304 as it would be after a download, and is not kept for the next pass.
TEST_F(ListRevalidationTest, KeptListsAreJudgedAgain) {
  const struct {
    const char* name;
    std::string publicKey;
    std::int32_t lastRevision;
    std::string cause;
  } cases[] = {
      {"another key", GenerateListKeyPair().publicKeyHex, -1, "Refused the update list"},
      {"an older revision", keys.publicKeyHex, 6, "is older than the revision 6 already applied"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(FinalStatus(Pass(keys.publicKeyHex)), "All the files have been updated");
    const PassRecord refused = Pass(c.publicKey, c.lastRevision);
    EXPECT_EQ(LastAnswer(kList).status, 304);
    EXPECT_TRUE(Reported(refused, c.cause)) << ::testing::PrintToString(refused.failures);
    EXPECT_FALSE(fs::exists(game / "a.dat"));
    EXPECT_EQ(FinalStatus(Pass(keys.publicKeyHex)), "All the files have been updated");
    EXPECT_EQ(LastAnswer(kList).status, 200) << "a refused copy is not asked about again";
  }
}

// A kept copy that is not whole is not revalidated: the lists come whole,
// asked without validators, and the pass goes on as without a cache.
TEST_F(ListRevalidationTest, DamagedKeptCopyIsFetchedWhole) {
  const struct {
    const char* name;
    std::function<void(std::string&)> damage;
  } cases[] = {
      {"a changed byte", [](std::string& bytes) { bytes.back() ^= 1; }},
      {"cut short", [](std::string& bytes) { bytes.pop_back(); }},
      {"longer", [](std::string& bytes) { bytes += 'x'; }},
      {"emptied", [](std::string& bytes) { bytes.clear(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(FinalStatus(Pass(keys.publicKeyHex)), "All the files have been updated");
    for (const auto& entry : fs::directory_iterator(cache.path())) {
      if (!entry.path().filename().string().starts_with("fetched-")) continue;
      std::string bytes = ReadFileBytes(entry.path());
      c.damage(bytes);
      WriteFileBytes(entry.path(), bytes);
    }
    EXPECT_EQ(FinalStatus(Pass(keys.publicKeyHex)), "All the files have been updated");
    EXPECT_EQ(Game("a.dat"), "version 1");
    for (const std::string& name : kLists) {
      EXPECT_EQ(LastAnswer(name).status, 200) << name;
      EXPECT_EQ(LastAnswer(name).bodyBytes, static_cast<std::int64_t>(fs::file_size(tree.PatchFolder() / name)))
          << name;
    }
  }
}

}  // namespace
}  // namespace orv::test
