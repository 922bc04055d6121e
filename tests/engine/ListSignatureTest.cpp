// Signed update lists: the signature itself, and a pass with a key built in.
#include "support/ListSignature.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>

#include "PassHarness.h"
#include "fixtures/TempDir.h"

namespace orv::test {
namespace {

namespace fs = std::filesystem;

TEST(ListSignatureTest, OnlyTheUntouchedFileWithItsOwnKeysSignaturePasses) {
  // The second pair signs nothing here; it only serves as a wrong key.
  const TListKeyPair keys = GenerateListKeyPair();
  const TListKeyPair otherKeys = GenerateListKeyPair();
  TempDir dir;
  const std::string list = "packed list bytes";
  const std::string signature = SignList(list, keys.secretKeyHex);
  // A signature is 64 characters long; the cut and junk cases below break and keep that length.
  ASSERT_EQ(signature.size(), 64u);
  struct Case {
    const char* name;
    std::string file;
    std::string signature;
    std::string publicKey;
    bool passes;
  };
  // upperKey is the public key with its hex letters in upper case, which must verify the same as
  // the original.
  std::string upperKey = keys.publicKeyHex;
  std::transform(upperKey.begin(), upperKey.end(), upperKey.begin(), [](unsigned char c) { return std::toupper(c); });
  // One bit of one byte is flipped, so the list differs only slightly from what was signed.
  std::string flipped = list;
  flipped[3] ^= 1;
  // Each case writes the list and its .sig into files and verifies from disk. The passes field
  // decides whether no throw or EListSignatureError is expected, and "key too short" drops the
  // first two hex characters.
  for (const Case& c : {Case{"good", list, signature, keys.publicKeyHex, true},
                        Case{"upper-case key", list, signature, upperKey, true},
                        Case{"wrong key", list, signature, otherKeys.publicKeyHex, false},
                        Case{"tampered list", flipped, signature, keys.publicKeyHex, false},
                        Case{"empty signature", list, "", keys.publicKeyHex, false},
                        Case{"cut signature", list, signature.substr(0, 63), keys.publicKeyHex, false},
                        Case{"error page as signature", list, std::string(64, 'x'), keys.publicKeyHex, false},
                        Case{"key too short", list, signature, keys.publicKeyHex.substr(2), false},
                        Case{"key not hex", list, signature, std::string(64, 'g'), false}}) {
    SCOPED_TRACE(c.name);
    WriteFileBytes(dir / "files.lst.bz2", c.file);
    WriteFileBytes(dir / "files.lst.bz2.sig", c.signature);
    if (c.passes) {
      EXPECT_NO_THROW(VerifyListSignature(dir / "files.lst.bz2", dir / "files.lst.bz2.sig", c.publicKey));
    } else {
      EXPECT_THROW(VerifyListSignature(dir / "files.lst.bz2", dir / "files.lst.bz2.sig", c.publicKey),
                   EListSignatureError);
    }
  }
  // Signing with the public key in place of the secret one throws.
  EXPECT_THROW(SignList(list, keys.publicKeyHex), EListSignatureError) << "a public key cannot sign";
}

// One key signs update lists and side lists: a signature passes only for
// the kind it was made for. A side list signed before kinds had labels is
// refused with what the operator must do.
TEST(ListSignatureTest, ASignatureStandsOnlyForItsOwnKind) {
  const TListKeyPair keys = GenerateListKeyPair();
  const std::string bytes = "BZh9 packed bytes";
  // The same bytes and the same key give two signatures, one per kind, and each verifies only for
  // its own kind.
  const std::string asList = SignList(bytes, keys.secretKeyHex, TSignedKind::UpdateList);
  const std::string asSide = SignList(bytes, keys.secretKeyHex, TSignedKind::SideList);
  EXPECT_NO_THROW(VerifyListBytes(bytes, asList, keys.publicKeyHex, TSignedKind::UpdateList));
  EXPECT_NO_THROW(VerifyListBytes(bytes, asSide, keys.publicKeyHex, TSignedKind::SideList));
  EXPECT_THROW(VerifyListBytes(bytes, asSide, keys.publicKeyHex, TSignedKind::UpdateList), EListSignatureError);
  // An update-list signature offered for a side list is refused, with a message telling the
  // operator to sign the list anew.
  try {
    VerifyListBytes(bytes, asList, keys.publicKeyHex, TSignedKind::SideList);
    ADD_FAILURE() << "an update list's signature passed for a side list";
  } catch (const EListSignatureError& error) {
    EXPECT_NE(std::string(error.what()).find("sign it anew"), std::string::npos) << error.what();
  }
  // The labelled message itself, served as a list, with the side list's signature.
  const std::string labelled = "Mendwright signature of a delta side list\n" + bytes;
  // Verifying as UpdateList rejects this, so putting the label in front of list bytes cannot turn
  // a side-list signature into an update-list one.
  EXPECT_THROW(VerifyListBytes(labelled, asSide, keys.publicKeyHex, TSignedKind::UpdateList), EListSignatureError);
}

// Fixture: one file to install from the tree, and a player's own file that every pass must leave
// alone.
class SignedPassTest : public PassTest {
 protected:
  void SetUp() override {
    PassTest::SetUp();
    tree.AddFile("files_critical", "system\\orv.exe", "new executable");
    WriteFileBytes(game / "kept.dat", "the player's own file");
  }
  void SignPublishedList(const std::string& secretKey) {
    tree.Publish();  // Run publishes the same bytes again
    WriteFileBytes(tree.PatchFolder() / "files.lst.bz2.sig",
                   SignList(ReadFileBytes(tree.PatchFolder() / "files.lst.bz2"), secretKey));
  }
  // Lists every path in the game folder, directories included, relative, with forward slashes and
  // sorted, so tests can compare the whole folder at once.
  std::vector<std::string> GameFiles() {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(game.path()))
      names.push_back(entry.path().lexically_relative(game.path()).generic_string());
    std::sort(names.begin(), names.end());
    return names;
  }
  const TListKeyPair keys = GenerateListKeyPair();
};

TEST_F(SignedPassTest, AWellSignedListIsAppliedAndItsSignatureRemoved) {
  SignPublishedList(keys.secretKeyHex);
  for (const std::int32_t lastRevision : {-1, 5}) {  // a newer list, and the same list again
    fs::remove(game / "system/orv.exe");
    PassSettings settings;
    settings.listPublicKey = keys.publicKeyHex;
    settings.lastRevision = lastRevision;
    const PassRecord pass = Run(settings);
    SCOPED_TRACE(lastRevision);
    EXPECT_EQ(FinalStatus(pass), "All the files have been updated");
    EXPECT_TRUE(pass.failures.empty());
    EXPECT_EQ(Game("system/orv.exe"), "new executable");
    // After a pass from revision -1 the list's revision 5 is stored. When 5 was already applied,
    // storedRevision stays -100, the same value a refused pass shows.
    EXPECT_EQ(pass.storedRevision, lastRevision == 5 ? -100 : 5);
    // The exact listing also shows that no .sig file was left in the game folder.
    EXPECT_EQ(GameFiles(), (std::vector<std::string>{"kept.dat", "system", "system/orv.exe"}));
  }
}

TEST_F(SignedPassTest, WithoutABuiltInKeyAnUnsignedListIsTakenAsToday) {
  const PassRecord pass = Run();
  EXPECT_EQ(FinalStatus(pass), "All the files have been updated");
  // Without listPublicKey the .sig file is never requested from the server.
  EXPECT_EQ(Server().Requests("upd/patch/files.lst.bz2.sig"), 0);
}

TEST_F(SignedPassTest, RefusedListsFailThePassAndChangeNothing) {
  const TListKeyPair otherKeys = GenerateListKeyPair();
  struct Case {
    const char* name;
    std::function<void()> serve;
    std::int32_t lastRevision;
    const char* cause;
  };
  // The cases run in order on one tree, and each serve step removes or rewrites the .sig itself.
  // In "changed after signing" Run publishes the tree again with the added line, so the served
  // list no longer matches its signature. The last case serves revision 5 after revision 6 was
  // applied.
  const std::vector<Case> cases = {
      {"unsigned", [&] { fs::remove(tree.PatchFolder() / "files.lst.bz2.sig"); }, -1, "not signed"},
      {"signed with another key", [&] { SignPublishedList(otherKeys.secretKeyHex); }, -1, "does not match"},
      {"changed after signing",
       [&] {
         SignPublishedList(keys.secretKeyHex);
         tree.AddLine("files_critical", "evil.dat|d41d8cd98f00b204e9800998ecf8427e|14");
       },
       -1, "does not match"},
      {"an older signed list sent again", [&] { SignPublishedList(keys.secretKeyHex); }, 6, "older than"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.serve();
    PassSettings settings;
    settings.listPublicKey = keys.publicKeyHex;
    settings.lastRevision = c.lastRevision;
    const PassRecord pass = Run(settings);
    EXPECT_EQ(FinalStatus(pass), "Update Failed");
    // After a refusal the pass ends on ShowButtons and reports exactly one failure. It also
    // fetches nothing and leaves the folder holding only kept.dat.
    EXPECT_EQ(pass.calls.back(), "ShowButtons");
    ASSERT_EQ(pass.failures.size(), 1u);
    EXPECT_NE(pass.failures[0].find("Refused the update list"), std::string::npos) << pass.failures[0];
    EXPECT_NE(pass.failures[0].find(c.cause), std::string::npos) << pass.failures[0];
    EXPECT_EQ(pass.storedRevision, -100);
    EXPECT_FALSE(Fetched(pass, "system\\orv.exe"));
    EXPECT_EQ(GameFiles(), (std::vector<std::string>{"kept.dat"}));
    EXPECT_EQ(Game("kept.dat"), "the player's own file");
  }
}

}  // namespace
}  // namespace orv::test
