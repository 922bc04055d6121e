// DecompressInto on both sides of the size from which it decodes blocks in
// parallel: the same output, the same refusals and messages, progress up to
// the whole packed file.
#include "engine/Unpacking.h"

#include <gtest/gtest.h>

#include <functional>

#include "fixtures/Bzip2Streams.h"
#include "fixtures/TempDir.h"
#include "support/ParallelBZip2.h"

namespace orv {
namespace {

using test::ReadFileBytes;
using test::WriteFileBytes;

// One parameter of the suite: how much data to pack, chosen against the size from which decoding
// goes parallel.
struct SizeCase {
  const char* name;
  std::size_t dataSize;  // random bytes pack to about their own size
};

// Lets gtest print the case by its name in failure messages instead of as raw bytes.
void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.name; }

// Each instance packs fresh data of its parameter's size. It then unpacks into its own temporary
// folder and records the input position at every progress call.
class UnpackingTest : public ::testing::TestWithParam<SizeCase> {
 protected:
  void SetUp() override {
    // A fixed seed gives the same bytes on every run, so a failure can be reproduced.
    data = test::RandomBytes(GetParam().dataSize, 7);
    packed = test::Bzip2Pack(data, 1);
  }

  // Unpacks the given bytes; the message of what was raised, or "" .
  std::string Unpack(const std::string& bytes, std::int64_t maxOutput = kDefaultMaxUnpackedSize) {
    // The bytes go through a real file because DecompressInto reads from a TFileStream.
    WriteFileBytes(dir / "file.bz2", bytes);
    try {
      TFileStream input(dir / "file.bz2", TFileMode::fmOpenRead);
      TFileStream output(dir / "file", TFileMode::fmCreate);
      // The callback ignores the stream it is given and records the input's position instead. This
      // shows how much of the packed file has been consumed at each progress step.
      DecompressInto(input, output, maxOutput, [&](TStream&) { positions.push_back(input.Position()); });
    } catch (const Exception& e) {
      // Only the Exception hierarchy is caught, so any other exception fails the test outright
      // rather than turning into a message.
      return e.what();
    }
    return "";
  }

  test::TempDir dir;
  std::string data;
  std::string packed;
  std::vector<std::int64_t> positions;
};

TEST_P(UnpackingTest, GivesTheDataAndShowsTheInputConsumed) {
  EXPECT_EQ(Unpack(packed), "");
  EXPECT_TRUE(ReadFileBytes(dir / "file") == data);
  ASSERT_FALSE(positions.empty());
  // Positions must never go backwards, in the streamed path and in the parallel one alike.
  EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
  // The last progress call must report the whole packed file as consumed, not just the data that
  // was decoded.
  EXPECT_EQ(positions.back(), static_cast<std::int64_t>(packed.size()));
}

TEST_P(UnpackingTest, RefusesWithTheSameMessages) {
  std::string damaged = packed;
  // damaged.size() * 4 is a bit index halfway through the bytes, since a byte holds 8 bits. The
  // flipped bit falls inside the block data rather than in the stream header.
  test::FlipBit(damaged, damaged.size() * 4);
  const struct {
    std::string bytes;
    std::int64_t maxOutput;
    const char* message;
  } cases[] = {
      {packed.substr(0, packed.size() - 1000), kDefaultMaxUnpackedSize, "The packed data ends early"},
      {damaged, kDefaultMaxUnpackedSize, "The packed data is damaged or not bzip2 at all (error -4)"},
      {packed + "x", kDefaultMaxUnpackedSize, "The packed data is damaged or not bzip2 at all (error -1)"},
      {std::string(packed.size(), '<'), kDefaultMaxUnpackedSize,
       "The packed data is damaged or not bzip2 at all (error -5)"},
      {packed, static_cast<std::int64_t>(data.size()) - 1, "The packed data unpacks to more than"},
  };
  for (const auto& c : cases) {
    // rfind(message, 0) == 0 checks that the raised message begins with the expected text. This
    // lets the size bound's message carry its figure after the prefix.
    EXPECT_EQ(Unpack(c.bytes, c.maxOutput).rfind(c.message, 0), 0u) << "expected: " << c.message;
  }
}

// Half of kMinPackedSize keeps the streamed decoder; three times it takes the parallel one. Both
// must pass the same tests with the same messages.
INSTANTIATE_TEST_SUITE_P(
    Sizes, UnpackingTest,
    ::testing::Values(SizeCase{"Streamed", TParallelBZip2Decoder::kMinPackedSize / 2},
                      SizeCase{"InParallel", TParallelBZip2Decoder::kMinPackedSize * 3}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orv
