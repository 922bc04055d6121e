// patch-tree's zstd copies: one per content, named by its sum and listed
// with its size in the side list; check decodes each as updaters do, for a
// served tree too; --no-zstd leaves them out.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "PassHarness.h"
#include "engine/SideList.h"
#include "fixtures/FaultServer.h"
#include "fixtures/RandomBytes.h"
#include "fixtures/TempDir.h"
#include "support/Stream.h"
#include "support/ZstdStream.h"
#include "tools/PackedFile.h"
#include "tools/TreeBuilder.h"
#include "tools/TreeChecker.h"

namespace orv::test {
namespace {

namespace fs = std::filesystem;

class PatchTreeZstdTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // a.bin and b.bin share one content, so the tree holds two zstd copies for three files: one
    // for the shared bytes and one for readme.txt.
    WriteFileBytes(release / "data/a.bin", shared);
    WriteFileBytes(release / "data/b.bin", shared);  // the same content twice
    WriteFileBytes(release / "readme.txt", std::string(50000, 'r'));
    Build();
  }
  // Each call builds into the same Out() folder over what an earlier build left there; the tests
  // below rely on that.
  void Build(bool zstd = true) {
    tools::TBuildOptions options;
    options.release = release.path();
    options.out = Out();
    options.zstd = zstd;
    tools::BuildTree(options);
  }
  fs::path Out() const { return served / "upd/patch"; }
  TSideList Side() const {
    std::string text;
    // The side list is stored packed, so its unpacked chunks are appended to text before parsing.
    tools::UnpackFile(Out() / std::string(kSideListName), [&](const char* data, std::size_t size) { text.append(data, size); });
    return TSideList::Parse(text).value();
  }
  std::size_t Copies() const {
    // A tree built without zstd may have no copy folder at all, which counts as zero copies.
    if (!fs::exists(Out() / std::string(kZstdFolder))) return 0;
    const auto files = fs::directory_iterator(Out() / std::string(kZstdFolder));
    return static_cast<std::size_t>(std::distance(fs::begin(files), fs::end(files)));
  }

  // The 80000 incompressible bytes stay near their size when compressed, while the 200000-byte run
  // of 's' shrinks to little; that is why the copy stays under 90000 bytes.
  const std::string shared = Incompressible(80000, 3) + std::string(200000, 's');
  TempDir release;
  TempDir served;
};

TEST_F(PatchTreeZstdTest, EveryContentGetsOneListedCopyThatDecodesWithinTheBounds) {
  const TSideList side = Side();
  EXPECT_EQ(Copies(), 2u);
  // Paths are written with backslashes because that is how the side list names them.
  for (const auto& [path, content] : {std::pair<std::string, std::string>{"data\\a.bin", shared},
                                      {"data\\b.bin", shared},
                                      {"readme.txt", std::string(50000, 'r')}}) {
    SCOPED_TRACE(path);
    const fs::path copy = Out() / ZstdName(Md5Of(content));
    ASSERT_TRUE(fs::exists(copy));
    EXPECT_EQ(side.ZstdSize(path, Md5Of(content)), static_cast<std::int64_t>(fs::file_size(copy)));
    // Decoded as the updater decodes it: the file's size and the window bound.
    TFileStream input(copy, TFileMode::fmOpenRead);
    TZstdDecompressionStream decoder(input, {kZstdMaxWindow, static_cast<std::int64_t>(content.size())});
    // The buffer is one byte larger than the content, so a stream that yields an extra byte shows
    // up as a longer decoded string instead of being cut off.
    std::string decoded(content.size() + 1, '\0');
    decoded.resize(static_cast<std::size_t>(decoder.Read(decoded.data(), static_cast<std::int32_t>(decoded.size()))));
    EXPECT_EQ(decoded, content);
    // Finished shows the decoder reached the frame's end, so no trailing bytes were left unread.
    EXPECT_TRUE(decoder.Finished());
  }
  EXPECT_LT(fs::file_size(Out() / ZstdName(Md5Of(shared))), 90000u) << "compressed";
  EXPECT_TRUE(tools::CheckTree(Out()).empty());
}

TEST_F(PatchTreeZstdTest, CheckReportsEveryCopyThatIsNotTheListedFile) {
  const fs::path copy = Out() / ZstdName(Md5Of(shared));
  const std::string good = ReadFileBytes(copy);
  struct Case {
    const char* name;
    std::function<void()> spoil;
    const char* says;
  };
  const Case cases[] = {
      {"missing", [&] { fs::remove(copy); }, "is missing"},
      {"of another size", [&] { WriteFileBytes(copy, good + "x"); }, "bytes, not the listed"},
      {"damaged",
       [&] {
         std::string bytes = good;
         // Flipping one bit in the middle keeps the file's size, so only decoding can catch this
         // damage.
         bytes[bytes.size() / 2] ^= 0x40;
         WriteFileBytes(copy, bytes);
       },
       "does not give"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The good copy is written back before each spoil, so one case's damage never carries into the
    // next; this also brings the file back after the "missing" case.
    WriteFileBytes(copy, good);
    c.spoil();
    const std::vector<std::string> problems = tools::CheckTree(Out());
    ASSERT_FALSE(problems.empty());
    EXPECT_NE(problems.front().find(ZstdName(Md5Of(shared))), std::string::npos) << problems.front();
    EXPECT_NE(problems.front().find(c.says), std::string::npos) << problems.front();
  }
  // A served tree is checked the same way, its copies fetched within their listed sizes.
  std::string bytes = good;
  // The same one-bit damage, this time seen through the served tree rather than on disk.
  bytes[bytes.size() / 2] ^= 0x40;
  WriteFileBytes(copy, bytes);
  const FaultServer server(served.path());
  // stderr is merged into the output so the reported problem can be found in it.
  const ShellResult check = RunCommand(ShellQuote(PATCH_TREE) + " check " + server.Url("upd/patch/") + " 2>&1");
  EXPECT_NE(check.exitCode, 0);
  EXPECT_NE(check.output.find(ZstdName(Md5Of(shared)) + " does not give"), std::string::npos) << check.output;
}

TEST_F(PatchTreeZstdTest, WithoutZstdNoCopyIsWrittenOrListed) {
  // This rebuild runs over the zstd build from SetUp, so an empty count shows the earlier copies
  // were removed and not just left alone.
  Build(false);
  EXPECT_EQ(Copies(), 0u) << "those of the earlier build are gone";
  EXPECT_TRUE(Side().Zstds().empty());
  EXPECT_TRUE(tools::CheckTree(Out()).empty());
  Build(true);
  EXPECT_EQ(Copies(), 2u);
}

}  // namespace
}  // namespace orv::test
