// Binary deltas: what they make, and what they refuse to make.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "support/Stream.h"
#include "support/ZstdDelta.h"

namespace orv::test {
namespace {

// A fixed seed gives the same bytes on every run, so delta sizes and failures are repeatable.
std::string RandomBytes(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& byte : bytes) byte = static_cast<char>(random());
  return bytes;
}

// The text with `count` runs of `length` fresh bytes spread over it.
std::string Scattered(std::string text, int count, std::size_t length) {
  // Run i starts at i * size / count and overwrites length bytes in place, so the size stays the
  // same; for 1 MiB and 20 runs the starts are 52428 bytes apart.
  for (int i = 0; i < count; ++i)
    text.replace(text.size() / static_cast<std::size_t>(count) * static_cast<std::size_t>(i), length,
                 RandomBytes(length, 1000 + static_cast<unsigned>(i)));
  return text;
}

// The span points into the string's own storage and is valid only while that string lives
// unchanged.
std::span<const std::uint8_t> Bytes(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Window and output bounds of 1 GiB each, so that only the cases that set their own limits can
// fail on a bound.
constexpr TDeltaLimits kRoomy{std::uint64_t{1} << 30, std::int64_t{1} << 30};

// Applies a delta from memory to memory against the old version and returns everything written.
std::string Applied(const std::string& delta, const std::string& oldVersion, const TDeltaLimits& limits = kRoomy) {
  TMemoryStream input(delta);
  TMemoryStream output;
  ApplyDelta(input, Bytes(oldVersion), output, limits, {});
  return output.TakeBytes();
}

TEST(ZstdDeltaTest, TurnsTheOldVersionIntoTheNewOne) {
  const std::string base = RandomBytes(1 << 20, 1);
  struct Case {
    const char* name;
    std::string oldVersion, newVersion;
    std::size_t maxDelta;
  };
  // The base is random and cannot be compressed, so the 20 runs of 512 fresh bytes cost about
  // their own size; 2048 bytes leave room for headers and match data.
  const Case cases[] = {
      // 1% of the bytes changed in 20 places: the delta is about the changed bytes.
      {"scattered changes", base, Scattered(base, 20, 512), 20 * 512 + 2048},
      {"identical", base, base, 1024},
      {"from nothing", "", "a new file", 64},
      {"to nothing", base, "", 64},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Level 3 is passed for every case, so the size bounds hold at that level.
    const std::string delta = MakeDelta(Bytes(c.oldVersion), Bytes(c.newVersion), 3);
    EXPECT_LE(delta.size(), c.maxDelta);
    EXPECT_EQ(Applied(delta, c.oldVersion), c.newVersion);
  }
}

TEST(ZstdDeltaTest, RefusesWhatIsDamagedForeignOrTooLarge) {
  const std::string oldVersion = RandomBytes(300000, 2);
  const std::string newVersion = Scattered(oldVersion, 5, 100);
  const std::string delta = MakeDelta(Bytes(oldVersion), Bytes(newVersion), 3);
  std::string flipped = delta;
  flipped[flipped.size() / 2] ^= 0x55;
  struct Case {
    const char* name;
    std::string delta, oldVersion;
    TDeltaLimits limits;
  };
  // "another old version" has the same size as the true one but other bytes; the two limit cases
  // trip on a 4096-byte window and on an output of 299999, one byte short of the 300000-byte new
  // version.
  const Case cases[] = {
      {"another old version", delta, RandomBytes(300000, 3), kRoomy},
      {"a flipped byte", flipped, oldVersion, kRoomy},
      {"cut short", delta.substr(0, delta.size() - 10), oldVersion, kRoomy},
      {"a second frame behind it", delta + delta, oldVersion, kRoomy},
      {"not zstd at all", "BZh91AY&SY not a delta", oldVersion, kRoomy},
      {"empty", "", oldVersion, kRoomy},
      {"a window beyond the bound", delta, oldVersion, {4096, kRoomy.maxOutput}},
      {"an output beyond the bound", delta, oldVersion, {kRoomy.maxWindow, 299999}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_THROW(Applied(c.delta, c.oldVersion, c.limits), EDeltaError);
  }
}

}  // namespace
}  // namespace orv::test
