// TParallelBZip2Decoder against the streaming decoder on the same input: the
// same output, and the same verdict, for streams of the bzip2 tool and for
// damaged, cut and hostile ones.
#include "support/ParallelBZip2.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "fixtures/Bzip2Streams.h"
#include "fixtures/TempDir.h"
#include "support/BZip2.h"
#include "support/md5.h"

namespace orv {
namespace {

// A bound of 2^62 bytes, which no test output comes near, so it acts as no limit.
constexpr std::int64_t kNoLimit = std::int64_t{1} << 62;

// A read-only stream over a string held in memory, with the position kept in position_.
class TMemoryInput : public TStream {
 public:
  explicit TMemoryInput(std::string bytes) : bytes_(std::move(bytes)) {}
  std::int32_t Read(void* buffer, std::int32_t count) override {
    // Reads at most the bytes left, so a read at the end returns 0.
    const auto n = static_cast<std::int32_t>(std::min<std::int64_t>(count, Size() - position_));
    std::memcpy(buffer, bytes_.data() + position_, static_cast<std::size_t>(n));
    position_ += n;
    return n;
  }
  // Writes are refused by reporting 0 bytes written.
  std::int32_t Write(const void*, std::int32_t) override { return 0; }
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override {
    // The target is computed from the beginning, current position or end, then clamped into
    // 0..Size, so seeking out of range stops at an edge.
    const std::int64_t base = origin == TSeekOrigin::soBeginning ? 0 : origin == TSeekOrigin::soCurrent ? position_ : Size();
    return position_ = std::clamp<std::int64_t>(base + offset, 0, Size());
  }
  using TStream::Seek;
  std::int64_t GetSize() override { return static_cast<std::int64_t>(bytes_.size()); }

 private:
  std::string bytes_;
  std::int64_t position_ = 0;
};

// Keeps the digest of what is written, not the bytes: outputs run to 100 MB.
class TDigestOutput : public TStream {
 public:
  // Output only, so reads always give 0 bytes.
  std::int32_t Read(void*, std::int32_t) override { return 0; }
  // Each write goes into the running MD5 and is counted. Only the digest and the size are kept.
  std::int32_t Write(const void* buffer, std::int32_t count) override {
    digest_.Update(buffer, static_cast<std::size_t>(count));
    size_ += count;
    return count;
  }
  // Any seek just reports the number of bytes written so far.
  std::int64_t Seek(std::int64_t, TSeekOrigin) override { return size_; }
  using TStream::Seek;
  // Finish resets the context, so a second call would give the empty digest.
  std::string Digest() { return DigestToHex(digest_.Finish()); }

 private:
  TMD5Context digest_;
  std::int64_t size_ = 0;
};

std::string DigestOf(const std::string& bytes) {
  TMD5Context context;
  context.Update(bytes.data(), bytes.size());
  return DigestToHex(context.Finish());
}

// What a decoder made of its input: "ok" or why it refused, and the digest of
// its output.
struct TOutcome {
  std::string verdict;
  std::string digest;
};

// Runs decode into a fresh TDigestOutput and turns the three bzip2 refusals into verdict strings.
// Any other exception propagates. The digest covers whatever was written before a refusal.
template <typename Decode>
TOutcome Outcome(Decode decode) {
  TDigestOutput output;
  std::string verdict = "ok";
  try {
    decode(output);
  } catch (const EBZip2Error& e) {
    verdict = e.what();
  } catch (const EBZTruncated&) {
    verdict = "ends early";
  } catch (const EBZOutputLimit&) {
    verdict = "too large";
  }
  return {verdict, output.Digest()};
}

// Runs the parallel decoder from the start of packed with a progress handler that does nothing.
TOutcome Parallel(const std::string& packed, std::int64_t maxOutput = kNoLimit) {
  return Outcome([&](TStream& output) {
    TMemoryInput input(packed);
    TParallelBZip2Decoder(input, output, maxOutput, [] {}).Run();
  });
}

// The streaming decoder with the unpacking's rules: a cut stream and output
// past the bound are refused too.
TOutcome Streaming(const std::string& packed, std::int64_t maxOutput = kNoLimit) {
  // The stream is read in 64 KiB chunks until Read returns 0 or less.
  return Outcome([&](TStream& output) {
    TMemoryInput input(packed);
    TBZDecompressionStream unpacker(input);
    std::vector<char> buffer(65536);
    std::int64_t written = 0;
    for (std::int32_t n; (n = unpacker.Read(buffer.data(), 65536)) > 0;) {
      written += n;
      // The count is checked before the write, so the chunk that crosses the bound is never
      // written.
      if (written > maxOutput) throw EBZOutputLimit(maxOutput);
      output.WriteBuffer(buffer.data(), n);
    }
    // A stream that stops before its end marker reads as ending early rather than as success.
    if (!unpacker.Finished()) throw EBZTruncated();
  });
}

// Requires a clean decode whose output digest equals that of data.
void ExpectDecodes(const std::string& packed, const std::string& data) {
  const TOutcome outcome = Parallel(packed);
  EXPECT_EQ(outcome.verdict, "ok");
  EXPECT_EQ(outcome.digest, DigestOf(data));
}

// --------------------------------------------------------- whole streams

struct StreamCase {
  const char* name;
  std::function<std::string()> data;
  int level;
};

// Lets gtest print a case by its name instead of its raw bytes.
void PrintTo(const StreamCase& c, std::ostream* os) { *os << c.name; }

class ParallelBZip2StreamTest : public ::testing::TestWithParam<StreamCase> {};

TEST_P(ParallelBZip2StreamTest, GivesWhatBzip2Packed) {
  // The data is built only when the case runs, because some cases are large.
  const std::string data = GetParam().data();
  ExpectDecodes(test::Bzip2Pack(data, GetParam().level), data);
}

// Appends whole words until the text holds at least size bytes, so it can overshoot by up to one
// word.
std::string Text(std::size_t size) {
  static const char* const words[] = {"texture ", "mesh ", "system\\orv.exe ", "[Video]\r\n", "Width=1024\r\n", "npc "};
  std::string text;
  for (std::size_t i = 0; text.size() < size; i = i * 7 + 3) text += words[i % 6];
  return text;
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ParallelBZip2StreamTest,
    ::testing::Values(StreamCase{"RandomLevel1", [] { return test::RandomBytes(1'500'000, 11); }, 1},
                      StreamCase{"RandomLevel9", [] { return test::RandomBytes(2'000'000, 12); }, 9},
                      StreamCase{"TextLevel1", [] { return Text(3'000'000); }, 1},
                      StreamCase{"TextLevel9", [] { return Text(4'000'000); }, 9},
                      StreamCase{"OneBlock", [] { return test::RandomBytes(1000, 13); }, 9},
                      StreamCase{"Empty", [] { return std::string(); }, 9},
                      // Runs pack a block to 46 MB of output: blocks ahead of
                      // the one written must wait for it with what they hold.
                      StreamCase{"LongRuns", [] { return std::string(100'000'000, 'z'); }, 9}),
    [](const auto& info) { return std::string(info.param.name); });

// Data from the fixture, of level times 250,000 bytes, is packed at levels 1 and 9 for each of the
// two magic values. It must decode exactly, the same as any other input.
TEST(ParallelBZip2Test, PassesOverAMagicInsideEveryBlockHeader) {
  for (const std::uint64_t magic : {TBZip2BlockSplitter::kBlockMagic, TBZip2BlockSplitter::kEndOfStreamMagic}) {
    for (const int level : {1, 9}) {
      const std::string data = test::BytesShowingMagic(magic, level * 250'000, 21);
      SCOPED_TRACE("magic " + std::to_string(magic) + ", level " + std::to_string(level));
      ExpectDecodes(test::Bzip2Pack(data, level), data);
    }
  }
}

// ---------------------------------------------- refusals, as the streaming

struct RefusalCase {
  const char* name;
  std::function<std::string(const std::string& packed, const std::vector<TBZip2Marker>& markers)> make;
  const char* verdict;
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class ParallelBZip2RefusalTest : public ::testing::TestWithParam<RefusalCase> {};

// At level 1, 1,150,000 random bytes pack into twelve blocks. The splitter then finds 13 markers:
// one per block plus the end of the stream.
TEST_P(ParallelBZip2RefusalTest, RefusesAsTheStreamingDecoderDoes) {
  // Twelve blocks of 100 kB.
  const std::string packed = test::Bzip2Pack(test::RandomBytes(1'150'000, 31), 1);
  std::vector<TBZip2Marker> markers;
  TBZip2BlockSplitter().Scan({reinterpret_cast<const std::uint8_t*>(packed.data()), packed.size()}, markers);
  ASSERT_EQ(markers.size(), 13u);
  const std::string input = GetParam().make(packed, markers);
  // The streaming decoder's verdict is checked first, so a case that does not produce its claimed
  // damage is reported as such. Only then must the parallel decoder agree.
  const TOutcome streaming = Streaming(input);
  EXPECT_EQ(streaming.verdict, GetParam().verdict) << "the case is not what it claims";
  EXPECT_EQ(Parallel(input).verdict, streaming.verdict);
}

// Takes bytes by value and returns a copy with a single bit flipped.
std::string Flipped(std::string bytes, std::uint64_t bit) {
  test::FlipBit(bytes, bit);
  return bytes;
}

// Writes a magic over coded data in the middle of block 5: a false marker
// that damages the block it stands in.
std::string MagicOverCodedData(std::string bytes, const std::vector<TBZip2Marker>& markers, std::uint64_t magic) {
  // Aims three bits past the midpoint between markers 5 and 6, which lies inside block 5's coded
  // data.
  const std::uint64_t at = (markers[5].bit + markers[6].bit) / 2 + 3;
  for (int i = 0; i < 48; ++i) {
    // Bits are numbered from the most significant bit of each byte. Only bits that differ from the
    // 48-bit magic are flipped, so afterwards the magic reads there exactly.
    if (((magic >> (47 - i)) & 1) != ((bytes[(at + i) / 8] >> (7 - (at + i) % 8)) & 1)) test::FlipBit(bytes, at + i);
  }
  return bytes;
}

using Markers = const std::vector<TBZip2Marker>&;

// Bit offsets in the damage cases count from a marker's start. Adding 48 skips the 48-bit magic,
// so "+ 48 + 7" lands in the block CRC, and "+ 48 + 30" after the end marker lands in the combined
// CRC. The cuts at m[6].bit / 8 + 3 and + 7 fall inside and just past block 6's magic.
INSTANTIATE_TEST_SUITE_P(
    Inputs, ParallelBZip2RefusalTest,
    ::testing::Values(
        RefusalCase{"SecondStreamAfterTheFirst",
                    [](const std::string& p, Markers) { return p + test::Bzip2Pack("more", 9); }, "error -1"},
        RefusalCase{"ByteAfterTheEnd", [](const std::string& p, Markers) { return p + '\0'; }, "error -1"},
        RefusalCase{"BlockCrcWrong", [](const std::string& p, Markers m) { return Flipped(p, m[4].bit + 48 + 7); },
                    "error -4"},
        RefusalCase{"CombinedCrcWrong",
                    [](const std::string& p, Markers m) { return Flipped(p, m.back().bit + 48 + 30); }, "error -4"},
        RefusalCase{"CodedBitFlipped",
                    [](const std::string& p, Markers m) { return Flipped(p, (m[7].bit + m[8].bit) / 2); }, "error -4"},
        RefusalCase{"BlockMagicOverCodedData",
                    [](const std::string& p, Markers m) {
                      return MagicOverCodedData(p, m, TBZip2BlockSplitter::kBlockMagic);
                    },
                    "error -4"},
        RefusalCase{"EndMagicOverCodedData",
                    [](const std::string& p, Markers m) {
                      return MagicOverCodedData(p, m, TBZip2BlockSplitter::kEndOfStreamMagic);
                    },
                    "error -4"},
        RefusalCase{"SecondBlockMagicBroken",
                    [](const std::string& p, Markers m) { return Flipped(p, m[1].bit + 20); }, "error -4"},
        RefusalCase{"NotBzip2", [](const std::string&, Markers) { return std::string(1 << 20, '<'); }, "error -5"},
        RefusalCase{"Nothing", [](const std::string&, Markers) { return std::string(); }, "ends early"},
        RefusalCase{"HeaderOnly", [](const std::string& p, Markers) { return p.substr(0, 4); }, "ends early"},
        RefusalCase{"CutInABlock", [](const std::string& p, Markers m) { return p.substr(0, m[6].bit / 8 - 1000); },
                    "ends early"},
        RefusalCase{"CutInABlockMagic", [](const std::string& p, Markers m) { return p.substr(0, m[6].bit / 8 + 3); },
                    "ends early"},
        RefusalCase{"CutAfterABlockMagic",
                    [](const std::string& p, Markers m) { return p.substr(0, m[6].bit / 8 + 7); }, "ends early"},
        RefusalCase{"CutInTheEndMarker",
                    [](const std::string& p, Markers m) { return p.substr(0, m.back().bit / 8 + 2); }, "ends early"},
        RefusalCase{"CutInTheCombinedCrc", [](const std::string& p, Markers) { return p.substr(0, p.size() - 1); },
                    "ends early"}),
    [](const auto& info) { return std::string(info.param.name); });

// Cuts at about 37 evenly spaced lengths, and at each one the parallel verdict must match the
// streaming verdict.
TEST(ParallelBZip2Test, CutAnywhereEndsEarlyLikeTheStreamingDecoder) {
  const std::string packed = test::Bzip2Pack(test::RandomBytes(800'000, 32), 1);
  for (std::size_t cut = 1; cut < packed.size(); cut += packed.size() / 37) {
    const std::string input = packed.substr(0, cut);
    EXPECT_EQ(Parallel(input).verdict, Streaming(input).verdict) << "cut after " << cut << " bytes";
  }
}

// ------------------------------------------------------------ the bound

TEST(ParallelBZip2Test, OutputUpToTheBoundAndNotAByteMore) {
  const std::string data = test::RandomBytes(1'300'000, 41);
  const std::string packed = test::Bzip2Pack(data, 1);
  const auto size = static_cast<std::int64_t>(data.size());
  // Output of exactly the bound is allowed, while one byte less is refused by both decoders.
  EXPECT_EQ(Parallel(packed, size).verdict, "ok");
  EXPECT_EQ(Parallel(packed, size - 1).verdict, "too large");
  EXPECT_EQ(Streaming(packed, size - 1).verdict, "too large");
  // 50 MB of zeros against a 10 MB bound checks that the limit holds for highly compressible input
  // as well.
  EXPECT_EQ(Parallel(std::string(test::Bzip2Pack(std::string(50'000'000, '\0'), 9)), 10'000'000).verdict,
            "too large");
}

// ------------------------------------------------- position and progress

TEST(ParallelBZip2Test, StartsWhereTheInputStandsAndReportsTheInputRead) {
  const std::string data = test::RandomBytes(3'000'000, 51);
  const std::string packed = test::Bzip2Pack(data, 9);
  const std::string junk(12345, 'j');
  TMemoryInput input(junk + packed);
  // Places the input just past the junk, so decoding has to start from the current position and
  // not from offset 0.
  input.SetPosition(static_cast<std::int64_t>(junk.size()));
  TDigestOutput output;
  std::vector<std::int64_t> positions;
  // Records the input position at every progress call.
  TParallelBZip2Decoder(input, output, kNoLimit, [&] { positions.push_back(input.Position()); }).Run();
  EXPECT_EQ(output.Digest(), DigestOf(data));
  ASSERT_FALSE(positions.empty());
  EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
  // Positions never go back, and the last one is the end of the input, so the whole stream was
  // consumed.
  EXPECT_EQ(positions.back(), input.Size());
}

TEST(ParallelBZip2Test, AnErrorFromTheProgressHandlerStopsTheDecoding) {
  const std::string packed = test::Bzip2Pack(test::RandomBytes(2'000'000, 52), 1);
  TMemoryInput input(packed);
  TDigestOutput output;
  int calls = 0;
  TParallelBZip2Decoder decoder(input, output, kNoLimit, [&] {
    // The third call throws. The exception must leave Run, and no further calls may happen, which
    // the count of exactly 3 confirms.
    if (++calls == 3) throw std::runtime_error("cancelled");
  });
  EXPECT_THROW(decoder.Run(), std::runtime_error);
  EXPECT_EQ(calls, 3);
}

}  // namespace
}  // namespace orv
