// patch-tree's deltas: kept for the last versions of each file, written
// only when they pay, signed with the list, refused paths in the release,
// and checked by applying them.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <random>

#include "PassHarness.h"
#include "engine/SideList.h"
#include "fixtures/NginxServer.h"
#include "fixtures/TempDir.h"
#include "support/ListSignature.h"
#include "tools/KeyFiles.h"
#include "tools/ListFieldRules.h"
#include "tools/PackedFile.h"
#include "tools/TreeBuilder.h"
#include "tools/TreeChecker.h"
#include "tools/TreeMirror.h"

namespace orv::test {
namespace {

namespace fs = std::filesystem;

// Seeding a fresh mt19937 with seed makes the same seed give the same bytes on every call; each
// byte keeps the low 8 bits of one 32-bit draw.
std::string RandomBytes(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& byte : bytes) byte = static_cast<char>(random());
  return bytes;
}

// The n-th version of a data file: one base with a place of its own changed.
std::string Version(int n) {
  // Every version starts from the same seed-5 base of 100000 bytes, so two versions differ only in
  // their own 100-byte runs. For n = 3, bytes 3000 to 3099 become 'D', and Version(3) and
  // Version(4) differ only at offsets 3000 and 4000.
  std::string bytes = RandomBytes(100000, 5);
  bytes.replace(static_cast<std::size_t>(n) * 1000, 100, 100, static_cast<char>('A' + n));
  return bytes;
}

std::string SideText(const fs::path& out) {
  std::string text;
  // The unpacker hands the side list over in chunks, and each chunk is appended, so the caller
  // gets the whole unpacked text as one string.
  tools::UnpackFile(out / std::string(kSideListName), [&](const char* data, std::size_t size) { text.append(data, size); });
  return text;
}

// Only the folder's direct entries are listed, not its subfolders. The extension must include the
// dot, as in ".bz2".
std::vector<std::string> FilesIn(const fs::path& folder, const std::string& extension) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().extension() == extension) names.push_back(entry.path().filename().string());
  // Sorting lets tests compare the result with a sorted expectation whatever order the directory
  // gives.
  std::sort(names.begin(), names.end());
  return names;
}

class PatchTreeDeltaTest : public ::testing::Test {
 protected:
  // Every call builds into the same out folder from whatever release holds at that moment, so
  // successive calls make successive revisions. secretKeyFile is passed on as the test left it,
  // and only the signing test sets it.
  tools::TBuildReport Build() {
    tools::TBuildOptions options;
    options.release = release.path();
    options.out = out.path();
    options.secretKeyFile = secretKeyFile;
    return tools::BuildTree(options);
  }
  // An empty optional means the side list text did not parse.
  std::optional<TSideList> Side() const { return TSideList::Parse(SideText(out.path())); }

  TempDir release;
  TempDir out;
  fs::path secretKeyFile;
};

TEST_F(PatchTreeDeltaTest, DeltasReachBackThreeVersionsAndOnlyWhatTheyNeedIsKept) {
  WriteFileBytes(release / "data.bin", Version(1));
  WriteFileBytes(release / "same.txt", "never changes");
  // Five builds give five revisions of data.bin while same.txt stays unchanged, so deltas can only
  // be for data.bin.
  for (int n = 1; n <= 5; ++n) {
    WriteFileBytes(release / "data.bin", Version(n));
    Build();
  }
  const std::optional<TSideList> side = Side();
  ASSERT_TRUE(side);
  EXPECT_EQ(side->Revision(), 5);
  std::vector<std::string> from;
  // Every listed delta must lead to the latest version, and its listed size must equal the size of
  // its file on disk.
  for (const TDelta& delta : side->Deltas()) {
    EXPECT_EQ(delta.path, "data.bin");
    EXPECT_EQ(delta.newSum, Md5Of(Version(5)));
    EXPECT_EQ(delta.size, static_cast<std::int64_t>(fs::file_size(out / DeltaName(delta.oldSum, delta.newSum))));
    from.push_back(delta.oldSum);
  }
  // Deltas reach back three versions, from 2, 3 and 4. There is none from version 1, and none for
  // same.txt. Both lists are sorted because the test does not rely on the order of Deltas().
  std::vector<std::string> expected = {Md5Of(Version(2)), Md5Of(Version(3)), Md5Of(Version(4))};
  std::sort(from.begin(), from.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(from, expected);
  // The first version and every delta to an older release are gone.
  std::vector<std::string> kept;
  for (const std::string& sum : expected) kept.push_back(sum + ".bz2");
  // The old version each delta starts from is kept as deltas/old/<sum>.bz2. Only the three sums
  // the listed deltas need are left.
  EXPECT_EQ(FilesIn(out / "deltas/old", ".bz2"), kept);
  // The delta files themselves sit directly in deltas, one .zst for each listed delta.
  EXPECT_EQ(FilesIn(out / "deltas", ".zst").size(), 3u);
  EXPECT_EQ(side->UnpackedSize("data.bin", Md5Of(Version(5))), 100000);
  // "never changes" is 13 characters, so the unpacked size is recorded as the plain byte length.
  EXPECT_EQ(side->UnpackedSize("same.txt", Md5Of("never changes")), 13);
  // CheckTree returns the problems it finds, so an empty vector means the tree passes every check,
  // deltas included.
  EXPECT_TRUE(tools::CheckTree(out.path()).empty());

  // A rebuild with nothing changed keeps the same deltas without making any.
  const tools::TBuildReport again = Build();
  // made counts deltas written by this build, and listed counts deltas the side list names. This
  // gives 0 and 3 when nothing changed.
  EXPECT_EQ(again.deltas.made, 0u);
  EXPECT_EQ(again.deltas.listed, 3u);
}

// Words drawn at random from a small vocabulary: text bzip2 packs better
// than zstd, so a delta from an unrelated version does not pay.
std::string Prose(unsigned seed) {
  // One generator drives the word lengths, the seeds for the words' bytes and the word picks, so a
  // seed fixes the whole text.
  std::mt19937 random(seed);
  std::vector<std::string> words;
  // There are 500 words, each 3 to 10 bytes long, because random() % 8 gives 0 to 7.
  for (int i = 0; i < 500; ++i) words.push_back(RandomBytes(3 + random() % 8, random()));
  for (std::string& word : words)
    for (char& c : word) c = static_cast<char>('a' + static_cast<unsigned char>(c) % 26);
  std::string text;
  while (text.size() < 200000) text += words[random() % words.size()] + " ";
  return text;
}

TEST_F(PatchTreeDeltaTest, DeltaThatDoesNotPayIsNotPublished) {
  WriteFileBytes(release / "prose.txt", Prose(1));
  Build();
  WriteFileBytes(release / "prose.txt", Prose(2));
  // Two texts from different seeds share words but not their order, so the delta between them does
  // not pay and is neither listed nor written.
  const tools::TBuildReport report = Build();
  EXPECT_EQ(report.deltas.listed, 0u);
  EXPECT_TRUE(Side()->Deltas().empty());
  EXPECT_TRUE(FilesIn(out / "deltas", ".zst").empty());
}

TEST_F(PatchTreeDeltaTest, SideListIsSignedWithTheList) {
  const TempDir keys;
  secretKeyFile = keys / "tree.key";
  // The returned public key is the form that signature checks take, and the secret key file is
  // what Build signs with.
  const std::string publicKey = tools::WriteNewKeyPair(secretKeyFile, keys / "tree.key.pub");
  WriteFileBytes(release / "data.bin", Version(1));
  Build();
  WriteFileBytes(release / "data.bin", Version(2));
  Build();
  // Verifying as a side list passes.
  EXPECT_NO_THROW(VerifyListSignature(out / std::string(kSideListName),
                                      out / (std::string(kSideListName) + ".sig"), publicKey, TSignedKind::SideList));
  // Verifying with the default kind must throw, so the side list's signature cannot stand in for
  // the update list's.
  EXPECT_THROW(VerifyListSignature(out / std::string(kSideListName), out / (std::string(kSideListName) + ".sig"),
                                   publicKey),
               EListSignatureError)
      << "it would pass as an update list";
  EXPECT_TRUE(tools::CheckTree(out.path(), publicKey).empty());
  fs::remove(out / (std::string(kSideListName) + ".sig"));
  // Once the side list's .sig is removed, the check must report exactly one problem, and that
  // problem must name the side list.
  const std::vector<std::string> problems = tools::CheckTree(out.path(), publicKey);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].find(std::string(kSideListName)), std::string::npos) << problems[0];
}

TEST_F(PatchTreeDeltaTest, CheckAppliesEveryDelta) {
  WriteFileBytes(release / "data.bin", Version(1));
  Build();
  WriteFileBytes(release / "data.bin", Version(2));
  Build();
  // DeltaName maps the old and new sums to the delta's path relative to out.
  const fs::path delta = out / DeltaName(Md5Of(Version(1)), Md5Of(Version(2)));
  // The kept old version is needed to apply the delta during the check.
  const fs::path kept = out / "deltas/old" / (Md5Of(Version(1)) + ".bz2");
  const std::string deltaBytes = ReadFileBytes(delta);
  const std::string sideBytes = ReadFileBytes(out / std::string(kSideListName));
  struct Case {
    const char* name;
    std::function<void()> spoil;
    std::string problem;
  };
  // Each case spoils one thing and expects exactly one problem containing its text.
  const Case cases[] = {
      {"damaged",
       [&] {
         std::string bytes = deltaBytes;
         // XOR with 0x55 flips four bits of the middle byte, so the file keeps its size but no
         // longer applies.
         bytes[bytes.size() / 2] ^= 0x55;
         WriteFileBytes(delta, bytes);
       },
       "does not apply"},
      {"missing", [&] { fs::remove(delta); }, "is missing"},
      {"old version not kept", [&] { fs::rename(kept, kept.string() + ".away"); }, "cannot be checked"},
      {"another revision",
       [&] {
         std::string text = SideText(out.path());
         // The side list text records its revision as "Rev|2". Replacing that and repacking makes
         // the list claim revision 1 while the tree is at revision 2.
         text.replace(text.find("Rev|2"), 5, "Rev|1");
         WriteFileBytes(out / std::string(kSideListName), tools::PackBytes(text));
       },
       "belongs to revision 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.spoil();
    const std::vector<std::string> problems = tools::CheckTree(out.path());
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find(c.problem), std::string::npos) << problems[0];
    // All three things are restored after every case, whichever was spoiled, so each case starts
    // from the built tree.
    WriteFileBytes(delta, deltaBytes);
    WriteFileBytes(out / std::string(kSideListName), sideBytes);
    if (fs::exists(kept.string() + ".away")) fs::rename(kept.string() + ".away", kept);
  }
}

TEST_F(PatchTreeDeltaTest, CheckOfAServedTreeFetchesAndAppliesItsDeltas) {
  WriteFileBytes(release / "data.bin", Version(1));
  Build();
  WriteFileBytes(release / "data.bin", Version(2));
  Build();
  const NginxServer server(out.path());
  // TMirroredTree fetches the served tree into a local folder the way a client fetches it, and
  // CheckTree then checks that folder.
  EXPECT_TRUE(tools::CheckTree(tools::TMirroredTree(server.Url()).Folder()).empty());
  const fs::path delta = out / DeltaName(Md5Of(Version(1)), Md5Of(Version(2)));
  std::string bytes = ReadFileBytes(delta);
  bytes[bytes.size() / 2] ^= 0x55;
  WriteFileBytes(delta, bytes);
  // A new mirror is fetched after the delta is damaged on the server side, so the damage reaches
  // the check through HTTP.
  const std::vector<std::string> problems = tools::CheckTree(tools::TMirroredTree(server.Url()).Folder());
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].find("does not apply"), std::string::npos) << problems[0];
}

TEST_F(PatchTreeDeltaTest, RefusesReleasePathsTheDeltasTakeBeforeWritingAnything) {
  // The build's own output takes these names, in any letter case for the folder, so a release
  // holding them is refused.
  for (const char* name : {"deltas/a.dat", "Deltas/b.dat", "deltas.lst"}) {
    SCOPED_TRACE(name);
    // Each name gets a fresh release folder, while out is shared. Out must still be empty after
    // every refusal, which also keeps the next case valid.
    TempDir folder;
    WriteFileBytes(folder / name, "x");
    tools::TBuildOptions options;
    options.release = folder.path();
    options.out = out.path();
    EXPECT_THROW(tools::BuildTree(options), tools::ETreeError);
    EXPECT_TRUE(fs::is_empty(out.path()));
  }
}

}  // namespace
}  // namespace orv::test
