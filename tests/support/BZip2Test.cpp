// TBZDecompressionStream. Fixtures are packed by the system's
// bzip2 tool, as the operator's server would pack them.
#include "support/BZip2.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/resource.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <cstring>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "fixtures/TempDir.h"
#include "support/Stream.h"

namespace orv {
namespace {

// The size of every Read in these tests. The checks on source positions take refills to come in
// whole multiples of the same 65,536 bytes.
constexpr std::int32_t kChunk = 65536;

// Compression and decompression errors are sibling branches under EBZip2Error, so a catch of one
// never takes the other. The tests below check which branch each failure raises, not just its
// message.
static_assert(std::is_base_of_v<Exception, EBZip2Error>);
static_assert(std::is_base_of_v<EBZip2Error, EBZCompressionError>);
static_assert(std::is_base_of_v<EBZip2Error, EBZDecompressionError>);
static_assert(!std::is_base_of_v<EBZDecompressionError, EBZCompressionError>);
static_assert(!std::is_base_of_v<EBZCompressionError, EBZDecompressionError>);

// ------------------------------------------------------------------ fixtures

// A stream over bytes in memory that counts what is asked of it.
class TMemorySource : public TStream {
 public:
  // `reads` counts every Read call, including the ones that return 0, so tests can tell whether
  // the decompressor refilled.
  explicit TMemorySource(std::string bytes) : bytes_(std::move(bytes)) {}

  std::int32_t Read(void* buffer, std::int32_t count) override {
    ++reads;
    // A count of zero or less, or a Read at or past the end, returns 0 but still counts as a read.
    if (count <= 0 || position_ >= static_cast<std::int64_t>(bytes_.size())) return 0;
    const auto n = static_cast<std::int32_t>(
        std::min<std::int64_t>(count, static_cast<std::int64_t>(bytes_.size()) - position_));
    std::memcpy(buffer, bytes_.data() + position_, static_cast<std::size_t>(n));
    position_ += n;
    return n;
  }
  std::int32_t Write(const void*, std::int32_t) override { return 0; }
  // Seeking past the end is allowed and only makes later Reads return 0; only a position before
  // the start throws.
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override {
    std::int64_t base = 0;
    if (origin == TSeekOrigin::soCurrent) base = position_;
    if (origin == TSeekOrigin::soEnd) base = static_cast<std::int64_t>(bytes_.size());
    if (base + offset < 0) throw std::out_of_range("seek before the start");
    return position_ = base + offset;
  }
  using TStream::Seek;

  std::int64_t size() const { return static_cast<std::int64_t>(bytes_.size()); }
  int reads = 0;

 private:
  std::string bytes_;
  std::int64_t position_ = 0;
};

// xorshift32: every bit has the full period, so the data does not repeat.
std::uint32_t Next(std::uint32_t& state) {
  state ^= state << 13;
  state ^= state >> 17;
  state ^= state << 5;
  return state;
}

// Compressible but not trivial: words, numbers, runs of binary noise and of
// zeros, in the mix of a game client's files.
std::string MixedData(std::size_t size, std::uint32_t seed = 1) {
  // The words include "\r\n" and runs of spaces, so the data has line breaks and padding as well
  // as text.
  static const char* const words[] = {"texture", "mesh", "system", "orv", "dawnfall", "=",
                                      "\r\n", "[Video]", "0x", "  ", "quest", "npc"};
  std::string out;
  out.reserve(size + 64);
  while (out.size() < size) {
    const std::uint32_t r = Next(seed);
    // Of the four values of r % 4, two add a word and a space, one adds 1 to 24 bytes of noise,
    // and one adds 1 to 40 zero bytes.
    switch (r % 4) {
      case 0:
      case 1:
        out += words[Next(seed) % (sizeof words / sizeof *words)];
        out += ' ';
        break;
      case 2:
        for (std::uint32_t i = 0, n = 1 + Next(seed) % 24; i < n; ++i)
          out += static_cast<char>(Next(seed) & 0xff);
        break;
      default:
        out.append(1 + Next(seed) % 40, '\0');
        break;
    }
  }
  // The last piece may overshoot `size`; resize cuts it back, and the reserve of 64 extra bytes
  // covers the longest piece.
  out.resize(size);
  return out;
}

// Incompressible: packs to about its own size, so the source needs many
// 64 KiB refills, and to several bzip2 blocks (900 kB each at -9).
std::string RandomData(std::size_t size, std::uint32_t seed = 7) {
  std::string out(size, '\0');
  for (auto& c : out) c = static_cast<char>(Next(seed) & 0xff);
  return out;
}

enum class Kind { kMixed, kRandom, kZeros };

std::string MakeData(Kind kind, std::size_t size) {
  switch (kind) {
    case Kind::kMixed: return MixedData(size);
    case Kind::kRandom: return RandomData(size);
    case Kind::kZeros: return std::string(size, '\0');
  }
  // Reached only for a value outside the three kinds.
  return {};
}

// Packs through the bzip2 tool once per distinct input.
const std::string& Packed(const std::string& data) {
  // Keyed by the whole input and static, so each distinct input is packed once per test program.
  // Map nodes never move, so the returned reference stays valid as the cache grows.
  static std::map<std::string, std::string> cache;
  auto it = cache.find(data);
  if (it == cache.end()) it = cache.emplace(data, test::Bzip2Pack(data)).first;
  return it->second;
}

// Reads in `chunk` steps until a Read comes back short; returns the bytes
// and the result of every Read.
std::string ReadUntilShort(TStream& stream, std::vector<std::int32_t>* results = nullptr,
                           std::int32_t chunk = kChunk) {
  std::string out;
  std::vector<char> buffer(static_cast<std::size_t>(chunk));
  for (;;) {
    const std::int32_t n = stream.Read(buffer.data(), chunk);
    if (results) results->push_back(n);
    out.append(buffer.data(), static_cast<std::size_t>(std::max(n, 0)));
    // Any Read shorter than `chunk` ends the loop, 0 and negative results included; max keeps a
    // negative result from being appended as a length.
    if (n < chunk) return out;
  }
}

// Returns the message of an E thrown by action, or "(nothing raised)". Exceptions of any other
// type pass on to the test.
template <typename E>
std::string MessageOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const E& e) {
    return e.what();
  }
  return "(nothing raised)";
}

// -------------------------------------------------------- complete streams

struct CompleteCase {
  const char* name;
  Kind kind;
  std::size_t size;
};

class BZip2CompleteTest : public ::testing::TestWithParam<CompleteCase> {};

TEST_P(BZip2CompleteTest, FullReadsUntilTheLastThenZeroAndFinished) {
  const std::string data = MakeData(GetParam().kind, GetParam().size);
  TMemorySource source(Packed(data));
  TBZDecompressionStream bz(source);
  EXPECT_FALSE(bz.Finished());

  std::vector<std::int32_t> results;
  const std::string out = ReadUntilShort(bz, &results);
  ASSERT_EQ(out.size(), data.size());
  EXPECT_TRUE(out == data) << "decompressed bytes differ";

  // Every Read but the last short one returned the whole 65536.
  const std::size_t full = data.size() / kChunk;
  const auto rest = static_cast<std::int32_t>(data.size() % kChunk);
  ASSERT_EQ(results.size(), full + 1);
  for (std::size_t i = 0; i < full; ++i) EXPECT_EQ(results[i], kChunk) << "read " << i;
  EXPECT_EQ(results.back(), rest);

  EXPECT_TRUE(bz.Finished());
  char buffer[16];
  // Reads after the end keep returning 0 and leave Finished set.
  EXPECT_EQ(bz.Read(buffer, sizeof buffer), 0);
  EXPECT_EQ(bz.Read(buffer, sizeof buffer), 0);
  EXPECT_TRUE(bz.Finished());
  EXPECT_EQ(bz.Position(), static_cast<std::int64_t>(data.size()));
  // Finishing takes the stream's last byte from the source, so the source ends at its size.
  EXPECT_EQ(source.Position(), source.size()) << "the whole source was consumed";
}

// Sizes sit on both sides of one Read and of whole multiples of it. Random data packs to about its
// own size, which forces many refills and several blocks; zeros pack very small, so one refill
// feeds many Reads.
INSTANTIATE_TEST_SUITE_P(
    BZip2Sizes, BZip2CompleteTest,
    ::testing::Values(CompleteCase{"OneByte", Kind::kMixed, 1},
                      CompleteCase{"Small", Kind::kMixed, 1000},
                      CompleteCase{"JustUnderOneRead", Kind::kMixed, 65535},
                      CompleteCase{"ExactlyOneRead", Kind::kMixed, 65536},
                      CompleteCase{"JustOverOneRead", Kind::kMixed, 65537},
                      CompleteCase{"ExactMultipleManyRefills", Kind::kRandom, 5 * 65536},
                      CompleteCase{"SeveralBlocks", Kind::kRandom, 2000000},
                      CompleteCase{"SeveralBlocksExactMultiple", Kind::kRandom, 32 * 65536},
                      CompleteCase{"MixedSeveralBlocks", Kind::kMixed, 3000000},
                      CompleteCase{"ZerosManyReadsPerRefill", Kind::kZeros, 40 * 65536 + 3}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BZip2Test, OneReadOfTheWholeLength) {
  const std::string data = MixedData(200000);
  TMemorySource source(Packed(data));
  TBZDecompressionStream bz(source);
  std::string out(data.size(), '\0');
  // ReadBuffer asks for all 200,000 bytes at once, so one call must span several decompression
  // steps. The Read that follows finds the end.
  bz.ReadBuffer(out.data(), static_cast<std::int32_t>(out.size()));
  EXPECT_TRUE(out == data);
  char c;
  EXPECT_EQ(bz.Read(&c, 1), 0);
  EXPECT_TRUE(bz.Finished());
}

TEST(BZip2Test, ThroughFileStreamsLikeTheUnpackLoop) {
  test::TempDir dir;
  const std::string data = MixedData(1500000, 3);
  test::WriteFileBytes(dir / "file.bin.bz2", Packed(data));
  {
    TFileStream packed(dir / "file.bin.bz2", TFileMode::fmOpenRead);
    TFileStream target(dir / "file.bin", TFileMode::fmCreate);
    TBZDecompressionStream bz(packed);
    std::vector<std::int64_t> gauge;
    // The handler records the packed file's position after each step: it must never go back, and
    // it must end at the packed size.
    bz.OnProgress = [&](TStream&) { gauge.push_back(packed.Position()); };
    std::vector<char> buffer(kChunk);
    std::int32_t n;
    while ((n = bz.Read(buffer.data(), kChunk)) > 0) target.WriteBuffer(buffer.data(), n);
    EXPECT_TRUE(bz.Finished());
    target.Close();
    ASSERT_FALSE(gauge.empty());
    EXPECT_TRUE(std::is_sorted(gauge.begin(), gauge.end()));
    EXPECT_EQ(gauge.back(), static_cast<std::int64_t>(Packed(data).size()));
  }
  EXPECT_TRUE(test::ReadFileBytes(dir / "file.bin") == data);
}

// ---------------------------------------------- bytes after the end marker

struct TrailingCase {
  const char* name;
  std::size_t size;
  std::string trailing;  // "<second stream>" stands for a second packed stream
};

class BZip2TrailingTest : public ::testing::TestWithParam<TrailingCase> {};

// Bytes after the first stream's end marker make the Read that reaches the marker raise instead of
// returning short. With 100,000 bytes, the first Read returns 65,536, the second raises, and the
// last 34,464 bytes are never handed out.
TEST_P(BZip2TrailingTest, TheReadPassingTheEndRaisesErrorMinus1) {
  const std::string data = MixedData(GetParam().size);
  std::string trailing = GetParam().trailing;
  if (trailing == "<second stream>") trailing = Packed(MixedData(5000, 99));
  TMemorySource source(Packed(data) + trailing);
  TBZDecompressionStream bz(source);

  std::string out;
  std::vector<char> buffer(kChunk);
  bool raised = false;
  try {
    // The loop's bound only keeps a stream that never raises from running forever; ASSERT inside
    // the loop stops the test at the first short Read.
    for (int i = 0; i < 1000; ++i) {
      const std::int32_t n = bz.Read(buffer.data(), kChunk);
      ASSERT_EQ(n, kChunk) << "only whole reads come before the one that raises";
      out.append(buffer.data(), static_cast<std::size_t>(n));
    }
  } catch (const EBZip2Error& e) {
    raised = true;
    EXPECT_NE(dynamic_cast<const EBZCompressionError*>(&e), nullptr) << "wrong class";
    EXPECT_STREQ(e.what(), "error -1");
  }
  ASSERT_TRUE(raised);
  EXPECT_EQ(out.size(), data.size() / kChunk * kChunk);
  EXPECT_TRUE(out == data.substr(0, out.size()));
  // Finished is already true when the raise happens, because the end of the first stream was met
  // in the same step.
  EXPECT_TRUE(bz.Finished()) << "the end of the first stream was met";

  // A rewind makes the stream usable again.
  EXPECT_EQ(bz.Seek(std::int64_t{0}, TSeekOrigin::soBeginning), 0);
  EXPECT_FALSE(bz.Finished());
  std::string again(data.size(), '\0');
  bz.ReadBuffer(again.data(), static_cast<std::int32_t>(again.size()));
  EXPECT_TRUE(again == data);
}

INSTANTIATE_TEST_SUITE_P(
    BZip2Trailers, BZip2TrailingTest,
    ::testing::Values(TrailingCase{"OneByte", 1000, "x"},
                      TrailingCase{"OneZeroByte", 1000, std::string(1, '\0')},
                      TrailingCase{"Newline", 100000, "\n"},
                      TrailingCase{"SecondStream", 100000, "<second stream>"},
                      TrailingCase{"SecondStreamAfterExactMultiple", 65536, "<second stream>"},
                      TrailingCase{"ByteAfterExactMultiple", 2 * 65536, "x"},
                      TrailingCase{"LongGarbage", 300000, std::string(100000, 'g')}),
    [](const auto& info) { return std::string(info.param.name); });

// ------------------------------------------------------- not bzip2 at all

struct NotBzip2Case {
  const char* name;
  std::string bytes;
};

class BZip2NotBzip2Test : public ::testing::TestWithParam<NotBzip2Case> {};

// Input that is not bzip2 raises on the first Read, before any step completes, so no event fires
// and Finished stays false.
TEST_P(BZip2NotBzip2Test, FirstReadRaisesErrorMinus5) {
  TMemorySource source(GetParam().bytes);
  TBZDecompressionStream bz(source);
  int events = 0;
  bz.OnProgress = [&](TStream&) { ++events; };
  char buffer[kChunk];
  try {
    bz.Read(buffer, kChunk);
    FAIL() << "no exception";
  } catch (const EBZCompressionError& e) {
    EXPECT_STREQ(e.what(), "error -5");
  }
  EXPECT_EQ(events, 0) << "a step that raises fires no event";
  EXPECT_FALSE(bz.Finished());
}

// Text, a lone zero byte and another format's header, then three inputs that differ from a bzip2
// header only in case, the block-size digit, or the third byte.
INSTANTIATE_TEST_SUITE_P(
    BZip2Inputs, BZip2NotBzip2Test,
    ::testing::Values(
        NotBzip2Case{"ErrorPage", "<html><head><title>404 Not Found</title></head></html>\r\n"},
        NotBzip2Case{"ZeroByte", std::string(1, '\0')},
        NotBzip2Case{"Gzip", std::string("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03", 10)},
        NotBzip2Case{"LowerCaseMagic", "bzh91AY&SY"},
        NotBzip2Case{"BlockSizeDigitZero", "BZh01AY&SY...."},
        NotBzip2Case{"WrongThirdByte", "BZ091AY&SY...."}),
    [](const auto& info) { return std::string(info.param.name); });

// ------------------------------------------------------------ damaged data

struct DamagedCase {
  const char* name;
  // Where the byte to flip lies, from the start (>= 0) or from the end (< 0).
  long offset;
  bool fromMiddle;
};

class BZip2DamagedTest : public ::testing::TestWithParam<DamagedCase> {};

TEST_P(BZip2DamagedTest, ReadingRaisesErrorMinus4) {
  const std::string data = MixedData(400000, 5);
  std::string packed = Packed(data);
  const long size = static_cast<long>(packed.size());
  // fromMiddle picks the middle byte. Otherwise a negative offset counts back from the end: -2 on
  // a stream of S bytes flips byte S - 2.
  const long at = GetParam().fromMiddle ? size / 2
                  : GetParam().offset >= 0 ? GetParam().offset
                                           : size + GetParam().offset;
  // XOR with 0x55 flips four bits, so the byte always changes.
  packed[static_cast<std::size_t>(at)] ^= 0x55;
  TMemorySource source(packed);
  TBZDecompressionStream bz(source);
  // The error may come on any Read before the data ends; ReadUntilShort keeps reading until one
  // raises.
  EXPECT_EQ(MessageOf<EBZCompressionError>([&] { ReadUntilShort(bz); }), "error -4");
}

// After the 4-byte stream header, byte 4 opens the first block's 6-byte magic and byte 11 lies in
// the block CRC that follows it. Byte -2 falls in the stream CRC near the end.
INSTANTIATE_TEST_SUITE_P(
    BZip2Places, BZip2DamagedTest,
    ::testing::Values(DamagedCase{"BlockHeaderMagic", 4, false},
                      DamagedCase{"BlockChecksum", 11, false},
                      DamagedCase{"MiddleOfBlock", 0, true},
                      DamagedCase{"StreamChecksum", -2, false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------- truncated data

enum class Output { kNone, kShort, kWhole };

struct TruncatedCase {
  const char* name;
  long keep;  // bytes kept: from the start (> 0) or all but -keep (<= 0)
  Output output;
};

class BZip2TruncatedTest : public ::testing::TestWithParam<TruncatedCase> {};

TEST_P(BZip2TruncatedTest, ShortOutputNoExceptionNotFinished) {
  // Three blocks, so a cut in the last one still leaves whole blocks to deliver.
  const std::string data = RandomData(2000000, 11);
  const std::string& full = Packed(data);
  // A keep of -10 keeps all but the last 10 bytes, and a keep of 3 keeps the first 3.
  const long keep = GetParam().keep > 0 ? GetParam().keep
                                        : static_cast<long>(full.size()) + GetParam().keep;
  TMemorySource source(full.substr(0, static_cast<std::size_t>(keep)));
  TBZDecompressionStream bz(source);

  std::vector<std::int32_t> results;
  std::string out;
  // A cut-off stream never raises: Reads just come back short.
  ASSERT_NO_THROW(out = ReadUntilShort(bz, &results));
  EXPECT_LT(results.back(), kChunk);
  EXPECT_TRUE(out == data.substr(0, out.size())) << "output is a prefix of the data";
  switch (GetParam().output) {
    case Output::kNone: EXPECT_EQ(out.size(), 0u); break;
    case Output::kShort:
      EXPECT_GT(out.size(), 0u);
      EXPECT_LT(out.size(), data.size());
      break;
    case Output::kWhole: EXPECT_EQ(out.size(), data.size()); break;
  }
  // Finished stays false on a cut-off stream even when every byte came out, and later Reads of 0
  // do not change that.
  EXPECT_FALSE(bz.Finished()) << "callers tell a cut-off stream by this";
  char buffer[64];
  EXPECT_EQ(bz.Read(buffer, sizeof buffer), 0);
  EXPECT_EQ(bz.Read(buffer, sizeof buffer), 0);
  EXPECT_FALSE(bz.Finished());
}

// A cut at 3 or 4 bytes leaves only the header. Cuts at 1,000 or 65,536 bytes fall inside the
// first block, which gives no output until it is whole.
INSTANTIATE_TEST_SUITE_P(
    BZip2Cuts, BZip2TruncatedTest,
    ::testing::Values(TruncatedCase{"MagicOnly", 3, Output::kNone},
                      TruncatedCase{"HeaderOnly", 4, Output::kNone},
                      TruncatedCase{"InFirstBlock", 1000, Output::kNone},
                      TruncatedCase{"AtARefillBoundary", 65536, Output::kNone},
                      TruncatedCase{"InLastBlock", -100000, Output::kShort},
                      // The last block's bits end at the source's end: libbz2
                      // still holds output that did not fit the Read that
                      // decoded it, and it all comes out. Only Finished() tells.
                      TruncatedCase{"EndMarkerMissing", -10, Output::kWhole},
                      // Input left over after the last block keeps the steps
                      // going until all its output is out.
                      TruncatedCase{"LastByteMissing", -1, Output::kWhole}),
    [](const auto& info) { return std::string(info.param.name); });

#ifndef _WIN32  // the reference is the bzip2 tool, which Windows lacks
// Cutting 100,000 bytes from a stream of over 1,900,000 bytes lands in the third block, leaving
// two whole blocks for the tool and the stream to deliver.
TEST(BZip2Test, TruncatedInTheLastBlockDeliversTheWholeBlocks) {
  const std::string data = RandomData(2000000, 11);
  const std::string& full = Packed(data);
  ASSERT_GT(full.size(), 1900000u);
  const std::string cut = full.substr(0, full.size() - 100000);
  test::TempDir dir;
  test::WriteFileBytes(dir / "cut.bz2", cut);
  // The tool writes the complete blocks (in steps of its 5000-byte buffer),
  // then complains of the early end.
  const std::string reference =
      test::RunShell("bzip2 -dc < '" + (dir / "cut.bz2").string() + "' 2>/dev/null; true");
  ASSERT_GT(reference.size(), 1700000u) << "two whole blocks";
  ASSERT_LT(reference.size(), data.size());

  TMemorySource source(cut);
  TBZDecompressionStream bz(source);
  const std::string out = ReadUntilShort(bz);
  // The stream may give up to one tool buffer more than the tool wrote, since the tool writes in
  // 5,000-byte steps. So out must lie in [reference, reference + 5000) and still be a prefix of
  // the data.
  EXPECT_GE(out.size(), reference.size());
  EXPECT_LT(out.size(), reference.size() + 5000);
  EXPECT_TRUE(out == data.substr(0, out.size()));
  EXPECT_FALSE(bz.Finished());
}
#endif

// ------------------------------------------------------------ empty source

TEST(BZip2Test, EmptySourceReadsZeroAndNeverFiresTheEvent) {
  // An empty source looks like a stream cut before its header: Reads return 0, no step happens,
  // and Finished stays false.
  TMemorySource source("");
  TBZDecompressionStream bz(source);
  int events = 0;
  bz.OnProgress = [&](TStream&) { ++events; };
  char buffer[kChunk];
  EXPECT_EQ(bz.Read(buffer, kChunk), 0);
  EXPECT_EQ(bz.Read(buffer, 1), 0);
  EXPECT_EQ(events, 0);
  EXPECT_FALSE(bz.Finished());
  EXPECT_EQ(bz.Position(), 0);
}

// ------------------------------------------------------ source positioning

TEST(BZip2Test, StartsAtTheSourcePositionAndRewindRestartsFromZero) {
  const std::string first = MixedData(70000, 21);
  const std::string second = MixedData(90000, 22);
  const std::string& packedFirst = Packed(first);
  TMemorySource source(packedFirst + Packed(second));
  // The source is placed at the second stream, so decoding must start there rather than at 0.
  source.SetPosition(static_cast<std::int64_t>(packedFirst.size()));

  TBZDecompressionStream bz(source);
  EXPECT_EQ(source.Position(), static_cast<std::int64_t>(packedFirst.size()))
      << "creating does not move the source";
  const std::string out = ReadUntilShort(bz);
  EXPECT_TRUE(out == second) << "decompression starts where the source stood";
  EXPECT_TRUE(bz.Finished());

  EXPECT_EQ(bz.Seek(std::int64_t{0}, TSeekOrigin::soBeginning), 0);
  // After a rewind the first stream decodes; going on would reach the trailing second stream.
  EXPECT_EQ(source.Position(), 0) << "a rewind moves the source to 0, not to where it stood";
  EXPECT_FALSE(bz.Finished());
  EXPECT_EQ(bz.Position(), 0);
  std::string again(first.size(), '\0');
  bz.ReadBuffer(again.data(), static_cast<std::int32_t>(again.size()));
  EXPECT_TRUE(again == first);
  // Going on passes the end of the first stream into the second.
  EXPECT_EQ(MessageOf<EBZCompressionError>([&] { ReadUntilShort(bz); }), "error -1");
}

TEST(BZip2Test, RewindAfterPartialReadStartsFromTheFirstByte) {
  const std::string data = RandomData(300000, 31);
  TMemorySource source(Packed(data));
  TBZDecompressionStream bz(source);
  std::string head(150000, '\0');
  bz.ReadBuffer(head.data(), 150000);
  // SetPosition(0) goes through the same rewind as Seek, so decoding starts over rather than
  // skipping back.
  bz.SetPosition(0);  // Position := 0 rewinds as well
  EXPECT_EQ(bz.Position(), 0);
  EXPECT_TRUE(ReadUntilShort(bz) == data);
  EXPECT_TRUE(bz.Finished());
}

// Between Reads the source is moved to the start, to byte 17, to its end, to 65,536 and to 3, in
// turn. Each Read must put it back where the stream's last refill left it, or the decoded bytes
// would go wrong.
TEST(BZip2Test, SourceMovedBetweenReadsIsPutBack) {
  const std::string data = RandomData(600000, 41);  // about ten refills
  const std::string& packed = Packed(data);
  TMemorySource source(packed);
  TBZDecompressionStream bz(source);

  const std::int64_t moves[] = {0, 17, source.size(), 65536, 3};
  std::string out;
  std::vector<char> buffer(10000);
  for (int i = 0;; ++i) {
    source.SetPosition(moves[i % 5]);  // anyone may move it
    const std::int32_t n = bz.Read(buffer.data(), 10000);
    out.append(buffer.data(), static_cast<std::size_t>(n));
    const std::int64_t at = source.Position();
    // Refills take whole 65,536-byte pieces, so the source stands on a multiple of 65,536 unless
    // the last refill reached its end.
    EXPECT_TRUE(at % 65536 == 0 || at == source.size())
        << "the source stands where the last refill left it, not at " << at;
    if (n < 10000) break;
  }
  EXPECT_TRUE(out == data);
  EXPECT_TRUE(bz.Finished());
}

// A count of zero or less is returned as it is (-5 gives -5) without a step or a refill. Yet the
// source is still put back to the position the last refill recorded.
TEST(BZip2Test, ReadOfZeroOrLessReturnsTheCountButPutsTheSourceBack) {
  const std::string data = MixedData(100000);
  TMemorySource source(Packed(data));
  TBZDecompressionStream bz(source);
  int events = 0;
  bz.OnProgress = [&](TStream&) { ++events; };
  char buffer[100];
  ASSERT_EQ(bz.Read(buffer, 100), 100);
  const std::int64_t recorded = source.Position();
  const int eventsBefore = events;
  const int readsBefore = source.reads;

  source.SetPosition(1);
  EXPECT_EQ(bz.Read(buffer, 0), 0);
  EXPECT_EQ(source.Position(), recorded);
  source.SetPosition(2);
  EXPECT_EQ(bz.Read(buffer, -5), -5);
  EXPECT_EQ(source.Position(), recorded);
  EXPECT_EQ(events, eventsBefore) << "no decompression step";
  EXPECT_EQ(source.reads, readsBefore) << "no refill";
  EXPECT_EQ(bz.Position(), 100);
}

// The source keeps the position of its last refill; bytes read ahead but not yet decoded are not
// given back.
TEST(BZip2Test, DestroyingLeavesTheSourceWhereItIs) {
  const std::string data = RandomData(200000, 51);
  TMemorySource source(Packed(data));
  std::int64_t before;
  {
    TBZDecompressionStream bz(source);
    char buffer[1000];
    bz.ReadBuffer(buffer, sizeof buffer);
    before = source.Position();
    EXPECT_GT(before, 0);
  }
  EXPECT_EQ(source.Position(), before) << "unconsumed input is not given back";
}

// ------------------------------------------------------------------ Seek

enum class Expect { kPosition, kInvalid, kReadError };

struct SeekCase {
  const char* name;
  std::int64_t preRead;
  std::int64_t offset;  // kDataSize + n stands for "n past the size"
  std::uint16_t origin;
  Expect expect;
  std::int64_t position;  // kPosition: the result and the position after
};

// The length of the data every Seek case decodes.
constexpr std::int64_t kDataSize = 300000;
constexpr std::int64_t kSize = 1'000'000'000;  // offset marker: kSize + n => kDataSize + n

// Values of at least kSize / 2 are markers for "past the size": kSize resolves to 300,000 and
// kSize + 1 to 300,001. The 100,000,000 of FarPastTheEnd is below that line and stays as written.
std::int64_t Resolve(std::int64_t v) { return v >= kSize / 2 ? kDataSize + (v - kSize) : v; }

class BZip2SeekTest : public ::testing::TestWithParam<std::tuple<SeekCase, bool>> {};

TEST_P(BZip2SeekTest, FollowsTheRules) {
  // form32 runs each case through the 32-bit Seek with a numeric origin, and otherwise through the
  // 64-bit one with TSeekOrigin; both must behave alike.
  const auto& [c, form32] = GetParam();
  const std::string data = MixedData(static_cast<std::size_t>(kDataSize), 61);
  TMemorySource source(Packed(data));
  TBZDecompressionStream bz(source);
  if (c.preRead > 0) {
    std::string head(static_cast<std::size_t>(c.preRead), '\0');
    bz.ReadBuffer(head.data(), static_cast<std::int32_t>(c.preRead));
  }
  const std::int64_t offset = Resolve(c.offset);
  auto seek = [&]() -> std::int64_t {
    if (form32) return bz.Seek(static_cast<std::int32_t>(offset), c.origin);
    return bz.Seek(offset, static_cast<TSeekOrigin>(c.origin));
  };

  switch (c.expect) {
    case Expect::kPosition: {
      const std::int64_t want = Resolve(c.position);
      EXPECT_EQ(seek(), want);
      EXPECT_EQ(bz.Position(), want);
      // Seek(0, 1) is a query from the current position and must give the same position again.
      EXPECT_EQ(bz.Seek(std::int32_t{0}, std::uint16_t{1}), want);
      break;
    }
    case Expect::kInvalid: {
      try {
        seek();
        FAIL() << "no exception";
      } catch (const EBZDecompressionError& e) {
        EXPECT_STREQ(e.what(), "Invalid stream operation");
      }
      // A refused Seek leaves the position where the pre-read put it.
      EXPECT_EQ(bz.Position(), c.preRead) << "a refused Seek changes nothing";
      break;
    }
    case Expect::kReadError: {
      // A forward Seek past the data fails in the reading that skips ahead; the test ends there,
      // since the stream's state afterwards is not checked.
      EXPECT_EQ(MessageOf<EReadError>([&] { seek(); }), "Stream read error");
      return;
    }
  }
  // Reading goes on from the position.
  const std::int64_t at = bz.Position();
  const std::string rest = ReadUntilShort(bz);
  EXPECT_TRUE(rest == data.substr(static_cast<std::size_t>(at)));
}

// Origins 0, 1 and 2 are from the beginning, the current position and the end. Forward moves
// succeed and are made by reading, 4,096 bytes at a time per the case names. Any backward move
// except to 0 is refused, as is anything from the end, origin 3, and a move from the beginning to
// the current position when that is not 0.
const SeekCase kSeekCases[] = {
    {"QueryAtStart", 0, 0, 1, Expect::kPosition, 0},
    {"QueryAfterReading", 1234, 0, 1, Expect::kPosition, 1234},
    {"Rewind", 1234, 0, 0, Expect::kPosition, 0},
    {"RewindAtStart", 0, 0, 0, Expect::kPosition, 0},
    {"RewindAtTheEnd", kDataSize, 0, 0, Expect::kPosition, 0},
    {"SkipOneByte", 10, 1, 1, Expect::kPosition, 11},
    {"SkipExactlyOneScratch", 0, 4096, 1, Expect::kPosition, 4096},
    {"SkipScratchesAndARest", 1000, 3 * 4096 + 17, 1, Expect::kPosition, 1000 + 3 * 4096 + 17},
    {"SkipAcrossRefills", 5, 200000, 1, Expect::kPosition, 200005},
    {"FromBeginningForward", 1000, 70000, 0, Expect::kPosition, 70000},
    {"FromBeginningForwardAtStart", 0, 5, 0, Expect::kPosition, 5},
    {"FromBeginningToTheEnd", 0, kSize, 0, Expect::kPosition, kSize},
    {"FromCurrentToTheEnd", 100, kDataSize - 100, 1, Expect::kPosition, kSize},
    {"BackwardFromCurrent", 1000, -1, 1, Expect::kInvalid, 0},
    {"BackwardFromBeginning", 1000, 999, 0, Expect::kInvalid, 0},
    {"ToCurrentFromBeginning", 1000, 1000, 0, Expect::kInvalid, 0},
    {"NegativeFromBeginning", 0, -1, 0, Expect::kInvalid, 0},
    {"FromEndZero", 0, 0, 2, Expect::kInvalid, 0},
    {"FromEndZeroAfterReading", 500, 0, 2, Expect::kInvalid, 0},
    {"FromEndBackward", 1000, -10, 2, Expect::kInvalid, 0},
    {"FromEndForward", 0, 10, 2, Expect::kInvalid, 0},
    {"UnknownOrigin", 0, 10, 3, Expect::kInvalid, 0},
    {"PastTheEndFromCurrent", 1000, kDataSize, 1, Expect::kReadError, 0},
    {"PastTheEndFromBeginning", 0, kSize + 1, 0, Expect::kReadError, 0},
    {"FarPastTheEnd", 0, 100000000, 1, Expect::kReadError, 0},
};

INSTANTIATE_TEST_SUITE_P(
    BZip2Rules, BZip2SeekTest,
    ::testing::Combine(::testing::ValuesIn(kSeekCases), ::testing::Bool()),
    [](const auto& info) {
      // Each case runs twice, named with a _Seek32 or _Seek64 suffix.
      return std::string(std::get<0>(info.param).name) +
             (std::get<1>(info.param) ? "_Seek32" : "_Seek64");
    });

TEST(BZip2Test, WriteAlwaysRaises) {
  TMemorySource source(Packed(MixedData(1000)));
  TBZDecompressionStream bz(source);
  // Every count, 0 and -1 included, raises the same error, and so does WriteBuffer.
  for (std::int32_t count : {0, 1, 100, -1}) {
    EXPECT_EQ(MessageOf<EBZDecompressionError>([&] { bz.Write("0123456789", count); }),
              "Invalid stream operation")
        << "count " << count;
  }
  EXPECT_THROW(bz.WriteBuffer("x", 1), EBZDecompressionError);
}

// Size and GetSize raise. SetSize is accepted and changes neither the position nor what the next
// Read returns.
TEST(BZip2Test, SizeRaisesAndSetSizeDoesNothing) {
  const std::string data = MixedData(1000);
  TMemorySource source(Packed(data));
  TBZDecompressionStream bz(source);
  char buffer[10];
  bz.ReadBuffer(buffer, 10);
  EXPECT_EQ(MessageOf<EBZDecompressionError>([&] { bz.Size(); }), "Invalid stream operation");
  EXPECT_EQ(MessageOf<EBZDecompressionError>([&] { bz.GetSize(); }), "Invalid stream operation");
  bz.SetSize(5);
  EXPECT_EQ(bz.Position(), 10);
  EXPECT_TRUE(ReadUntilShort(bz) == data.substr(10));
}

// ------------------------------------------------------- memory exhausted
// An address-space cap is a POSIX limit (setrlimit); Windows has none that
// holds for one process alone.
#ifndef _WIN32

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ORV_SANITIZER_RESERVES_ADDRESS_SPACE 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define ORV_SANITIZER_RESERVES_ADDRESS_SPACE 1
#endif
#endif

#ifndef ORV_SANITIZER_RESERVES_ADDRESS_SPACE
// Runs in a child process: caps the address space a little above what is in
// use, so libbz2's 3.6 MB block array cannot be had. The hook answers null
// and the Read raises "error -3" (BZ_MEM_ERROR) instead of unwinding
// through libbz2.
[[noreturn]] void ReadWithTheAddressSpaceCapped(const std::string& packed) {
  // Runs in a forked child, so the cap set here never reaches the test program.
  TMemorySource source(packed);
  TBZDecompressionStream bz(source);
  long pages = 0;
  std::ifstream("/proc/self/statm") >> pages;
  struct rlimit limit{};
  limit.rlim_cur = limit.rlim_max =
      static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) + (1u << 20);
  // Exit 4 when the usage cannot be read or the cap cannot be set; it fails the test rather than
  // passing it.
  if (pages <= 0 || ::setrlimit(RLIMIT_AS, &limit) != 0) std::_Exit(4);
  // Exit codes: 0 for the expected "error -3", 1 if Read did not throw, 2 for another message, 3
  // for any other exception. Only 0 passes.
  int code = 3;
  try {
    char buffer[100];
    bz.Read(buffer, sizeof buffer);
    code = 1;
  } catch (const EBZCompressionError& e) {
    code = std::strcmp(e.what(), "error -3") == 0 ? 0 : 2;
  } catch (...) {
  }
  // _Exit leaves at once, without destructors or exit handlers running under the cap.
  std::_Exit(code);
}
#endif

TEST(BZip2Test, ExhaustedMemoryRaisesErrorMinus3) {
#ifdef ORV_SANITIZER_RESERVES_ADDRESS_SPACE
  GTEST_SKIP() << "the sanitizer's shadow memory does not fit an address-space cap";
#else
  // A fresh process: in a forked one, memory freed by earlier tests may
  // still hold room for the block array.
  const std::string style = GTEST_FLAG_GET(death_test_style);
  // The threadsafe style runs the statement in a fresh run of the test program. The old style is
  // put back afterwards for the tests that follow.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string& packed = Packed(MixedData(1000));
  EXPECT_EXIT(ReadWithTheAddressSpaceCapped(packed), ::testing::ExitedWithCode(0), "");
  GTEST_FLAG_SET(death_test_style, style);
#endif
}
#endif

// --------------------------------------------------------------- OnProgress

TEST(BZip2Test, EventFiresWithTheStreamAsSenderAfterEveryStep) {
  // Random data packs to about its own size, so 1,000,000 bytes take about fifteen refills and
  // many steps.
  const std::string data = RandomData(1000000, 71);
  const std::string& packed = Packed(data);
  TMemorySource source(packed);
  TBZDecompressionStream bz(source);
  int events = 0;
  int wrongSender = 0;
  bool sawTheEnd = false;
  std::vector<std::int64_t> gauge;
  bz.OnProgress = [&](TStream& sender) {
    ++events;
    if (&sender != &bz) ++wrongSender;
    // The step that meets the end marker sets Finished before the handler runs, so the handler
    // sees it.
    if (bz.Finished()) sawTheEnd = true;
    gauge.push_back(source.Position());
  };
  const std::string out = ReadUntilShort(bz);
  EXPECT_TRUE(out == data);
  EXPECT_EQ(wrongSender, 0);
  EXPECT_TRUE(sawTheEnd) << "the step that meets the end fires the event too";
  // The last source read found nothing left and is not a refill, so it is left out of the count.
  const int refills = source.reads - 1;  // the last read found the source empty
  EXPECT_GE(events, refills) << "every refill is followed by a step";
  EXPECT_GE(events, static_cast<int>(data.size() / kChunk));
  for (std::int64_t at : gauge)
    EXPECT_TRUE(at % 65536 == 0 || at == source.size()) << "gauge moves in whole refills: " << at;
  EXPECT_EQ(gauge.back(), source.size());

  const int before = events;
  char buffer[100];
  EXPECT_EQ(bz.Read(buffer, 100), 0);
  // Once the end is met, a further Read takes no step, so no event fires.
  EXPECT_EQ(events, before) << "a refill that finds the source empty fires nothing";
}

TEST(BZip2Test, EventCanBeSetAndClearedAtAnyTime) {
  const std::string data = MixedData(300000);
  TMemorySource source(Packed(data));
  TBZDecompressionStream bz(source);
  int events = 0;
  char buffer[kChunk];
  // With no handler set, steps run as usual; the handler can be set or cleared between Reads.
  bz.ReadBuffer(buffer, 1000);  // no handler: nothing happens
  bz.OnProgress = [&](TStream&) { ++events; };
  bz.ReadBuffer(buffer, kChunk);
  const int withHandler = events;
  EXPECT_GT(withHandler, 0);
  bz.OnProgress = nullptr;
  bz.ReadBuffer(buffer, kChunk);
  EXPECT_EQ(events, withHandler);
}

TEST(BZip2Test, AnErrorFromTheHandlerPassesOutOfRead) {
  TMemorySource source(Packed(MixedData(1000)));
  TBZDecompressionStream bz(source);
  // An exception thrown by the handler leaves Read unchanged, so a caller can use it to cancel an
  // unpack.
  bz.OnProgress = [](TStream&) { throw std::runtime_error("cancelled"); };
  char buffer[100];
  EXPECT_EQ(MessageOf<std::runtime_error>([&] { bz.Read(buffer, 100); }), "cancelled");
}

}  // namespace
}  // namespace orv
