// TBZip2BlockSplitter against streams of the bzip2 tool, with the block
// boundaries the bzip2recover tool finds as the reference where there is one.
#include "support/BZip2BlockSplitter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <set>

#include "fixtures/Bzip2Streams.h"
#include "fixtures/TempDir.h"

namespace orv {
namespace {

using TKind = TBZip2Marker::TKind;

// Feeds the stream to one splitter in pieces of `piece` bytes, the last one shorter. For example,
// 10 bytes in pieces of 3 go as 3, 3, 3, 1. The splitter must carry its state from call to call,
// because a marker can straddle pieces.
std::vector<TBZip2Marker> ScanInPieces(const std::string& packed, std::size_t piece) {
  TBZip2BlockSplitter splitter;
  std::vector<TBZip2Marker> found;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(packed.data());
  for (std::size_t at = 0; at < packed.size(); at += piece)
    splitter.Scan({bytes + at, std::min(piece, packed.size() - at)}, found);
  return found;
}

// One piece holding the whole stream gives the markers every other test compares against.
std::vector<TBZip2Marker> ScanWhole(const std::string& packed) { return ScanInPieces(packed, packed.size()); }

std::vector<std::uint64_t> BitsOf(const std::vector<TBZip2Marker>& markers) {
  std::vector<std::uint64_t> bits;
  for (const TBZip2Marker& marker : markers) bits.push_back(marker.bit);
  return bits;
}

std::vector<TKind> KindsOf(const std::vector<TBZip2Marker>& markers) {
  std::vector<TKind> kinds;
  for (const TBZip2Marker& marker : markers) kinds.push_back(marker.kind);
  return kinds;
}

// The piece sizes include ones below a marker's 48 bits and odd ones, so markers fall across piece
// boundaries at every byte offset.
TEST(BZip2BlockSplitterTest, PiecesOfAnySizeFindTheSameMarkers) {
  const std::string packed = test::Bzip2Pack(test::RandomBytes(1'000'000, 2), 1);
  const std::vector<TBZip2Marker> whole = ScanWhole(packed);
  for (const std::size_t piece : {1u, 2u, 3u, 5u, 6u, 7u, 8u, 9u, 13u, 4096u, 65537u}) {
    const std::vector<TBZip2Marker> found = ScanInPieces(packed, piece);
    EXPECT_EQ(BitsOf(found), BitsOf(whole)) << "pieces of " << piece;
    EXPECT_EQ(KindsOf(found), KindsOf(whole)) << "pieces of " << piece;
  }
}

TEST(BZip2BlockSplitterTest, ACutStreamGivesTheMarkersWhollyIn) {
  const std::string packed = test::Bzip2Pack(test::RandomBytes(500'000, 3), 1);
  const std::vector<TBZip2Marker> whole = ScanWhole(packed);
  for (const TBZip2Marker& marker : whole) {
    // Cuts fall one bit short of a marker's 48 bits, exactly at its end, and seven bits past it. A
    // cut keeps only whole bytes. For a marker at bit 32, the cuts at bits 79, 80 and 87 keep 9,
    // 10 and 10 bytes, that is 72, 80 and 80 bits, so the marker is expected only in the last two.
    for (const std::uint64_t cutBit : {marker.bit + 47, marker.bit + 48, marker.bit + 55}) {
      const std::size_t cut = cutBit / 8;  // whole bytes kept
      std::vector<std::uint64_t> expected;
      for (const TBZip2Marker& m : whole) {
        if (m.bit + 48 <= cut * 8) expected.push_back(m.bit);
      }
      EXPECT_EQ(BitsOf(ScanInPieces(packed.substr(0, cut), 7)), expected) << "cut at byte " << cut;
    }
  }
}

TEST(BZip2BlockSplitterTest, ConcatenatedStreamsFollowOnFromTheFirst) {
  const std::string first = test::Bzip2Pack(test::RandomBytes(250'000, 4), 1);
  const std::string second = test::Bzip2Pack(test::RandomBytes(150'000, 5), 9);
  std::vector<TBZip2Marker> expected = ScanWhole(first);
  for (TBZip2Marker marker : ScanWhole(second)) {
    // Markers of the second stream are shifted by the first stream's length in bits, since the
    // splitter counts bits from the start of all it was fed.
    marker.bit += first.size() * 8;
    expected.push_back(marker);
  }
  const std::vector<TBZip2Marker> found = ScanInPieces(first + second, 4096);
  EXPECT_EQ(BitsOf(found), BitsOf(expected));
  EXPECT_EQ(KindsOf(found), KindsOf(expected));
  // 250,000 random bytes at level 1 make three blocks, so markers 0 to 3 are the first stream's
  // blocks and its end, and marker 4 is the second stream's first block.
  EXPECT_EQ(found[4].bit, first.size() * 8 + 32) << "the second stream's first block, after its header";
}

struct PlantedCase {
  const char* name;
  std::uint64_t magic;
  TKind kind;
};

class BZip2BlockSplitterPlantedTest : public ::testing::TestWithParam<PlantedCase> {};

TEST_P(BZip2BlockSplitterPlantedTest, FindsTheMagicInsideEveryBlockHeader) {
  // The data is built so the magic shows up in each block header at kMagicInHeaderBit. The
  // splitter reports it as a further marker, of the kind the magic names.
  const std::string packed = test::Bzip2Pack(test::BytesShowingMagic(GetParam().magic, 250'000, 6), 1);
  const std::vector<TBZip2Marker> found = ScanInPieces(packed, 1000);
  // Each block: its own marker, then the planted one; the stream's end last.
  ASSERT_EQ(found.size() % 2, 1u);
  // Three blocks give 3 × 2 + 1 = 7 markers.
  ASSERT_GE(found.size(), 7u) << "three blocks";
  for (std::size_t i = 0; i + 1 < found.size(); i += 2) {
    EXPECT_EQ(found[i].kind, TKind::kBlock) << "marker " << i;
    EXPECT_EQ(found[i + 1].bit, found[i].bit + test::kMagicInHeaderBit) << "marker " << i + 1;
    EXPECT_EQ(found[i + 1].kind, GetParam().kind) << "marker " << i + 1;
  }
  EXPECT_EQ(found.back().kind, TKind::kEndOfStream);
  // The end marker's 48 bits and the 32-bit stream CRC follow, padded to a whole byte, so (bit +
  // 80 + 7) / 8 rounds up to the stream's length.
  EXPECT_EQ((found.back().bit + 48 + 32 + 7) / 8, packed.size());
}

INSTANTIATE_TEST_SUITE_P(Magics, BZip2BlockSplitterPlantedTest,
                         ::testing::Values(PlantedCase{"BlockMagic", TBZip2BlockSplitter::kBlockMagic, TKind::kBlock},
                                           PlantedCase{"EndOfStreamMagic", TBZip2BlockSplitter::kEndOfStreamMagic,
                                                       TKind::kEndOfStream}),
                         [](const auto& info) { return std::string(info.param.name); });

#ifndef _WIN32  // the reference is the bzip2recover tool, which Windows lacks

// Where each block's magic starts, as the bzip2recover tool finds them.
std::vector<std::uint64_t> RecoveredBlockStarts(const std::string& packed) {
  test::TempDir dir;
  test::WriteFileBytes(dir / "stream.bz2", packed);
  // The tool works in the temporary folder and writes its report to standard output; the file
  // parts it writes there go when dir does.
  const std::string report = test::RunShell("cd '" + dir.path().string() + "' && bzip2recover stream.bz2 2>&1");
  // "block 3 runs from 1612944 to 2419253": from the bit after its magic. (What
  // follows the end marker it calls an incomplete block.)
  static const std::regex line(R"(block \d+ runs from (\d+) to \d+\n)");
  std::vector<std::uint64_t> starts;
  for (std::sregex_iterator it(report.begin(), report.end(), line), end; it != end; ++it)
    starts.push_back(std::stoull((*it)[1]) - 48);
  return starts;
}

// A stream with no false markers: its blocks where bzip2recover finds them,
// then the end marker, whose CRC fills the stream's last byte.
void ExpectBlocksThenTheEnd(const std::string& packed, const std::vector<TBZip2Marker>& found) {
  ASSERT_GE(found.size(), 2u);
  // Every marker except the last must be a block; the last is checked as the end.
  const std::vector<TBZip2Marker> blocks(found.begin(), found.end() - 1);
  EXPECT_EQ(BitsOf(blocks), RecoveredBlockStarts(packed));
  EXPECT_EQ(KindsOf(blocks), std::vector<TKind>(blocks.size(), TKind::kBlock));
  EXPECT_EQ(found.back().kind, TKind::kEndOfStream);
  EXPECT_EQ((found.back().bit + 48 + 32 + 7) / 8, packed.size());
}

class BZip2BlockSplitterLevelTest : public ::testing::TestWithParam<int> {};

TEST_P(BZip2BlockSplitterLevelTest, FindsTheBlocksBzip2recoverFindsAndTheEnd) {
  const std::size_t size = 1'200'000;
  const std::string packed = test::Bzip2Pack(test::RandomBytes(size, 1), GetParam());
  const std::vector<TBZip2Marker> found = ScanWhole(packed);
  ASSERT_FALSE(found.empty());
  EXPECT_EQ(found.front().bit, 32u) << "the first block follows the 4-byte stream header";
  // At level 1 a block holds 99,981 bytes, so 1,200,000 bytes need 13 blocks and give 14 markers.
  // At level 9 a block holds 899,981 bytes, so they need 2 blocks and give 3 markers.
  const std::size_t blockSize = GetParam() * 100'000 - 19;  // bzip2's own
  EXPECT_EQ(found.size(), (size + blockSize - 1) / blockSize + 1) << "the blocks and the end";
  ExpectBlocksThenTheEnd(packed, found);
}

INSTANTIATE_TEST_SUITE_P(Levels, BZip2BlockSplitterLevelTest, ::testing::Values(1, 9),
                         [](const auto& info) { return "Level" + std::to_string(info.param); });

TEST(BZip2BlockSplitterTest, BlocksEndOnEveryBitOffset) {
  std::set<std::uint64_t> offsets;
  for (std::uint32_t seed = 1; seed <= 8; ++seed) {
    const std::string packed = test::Bzip2Pack(test::RandomBytes(350'000, seed), 1);
    const std::vector<TBZip2Marker> found = ScanWhole(packed);
    ExpectBlocksThenTheEnd(packed, found);
    // A marker follows the block before it with no gap, so its bit modulo 8 is where that block
    // ended within its byte.
    for (std::size_t i = 1; i < found.size(); ++i) offsets.insert(found[i].bit % 8);  // where block i - 1 ends
  }
  // The eight seeds together must make blocks end at all eight bit offsets, or the check above
  // tested fewer alignments than it claims.
  EXPECT_EQ(offsets.size(), 8u) << "the streams tried do not cover every offset";
}

#endif

}  // namespace
}  // namespace orv
