// The multi-file MD5 digest on every lane kernel this machine runs, against
// the scalar MD5 and the system's own.
#include "support/MultiFileDigest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "fixtures/PatchTree.h"
#include "fixtures/TempDir.h"
#include "support/DigestPrefetcher.h"
#include "support/Stream.h"

namespace orv {
namespace {

using test::TempDir;

constexpr const char* kEmptyDigest = "d41d8cd98f00b204e9800998ecf8427e";
constexpr std::size_t kPiece = TMultiFileDigest::kPieceSize;

// Varied bytes, different for every seed.
std::string VariedBytes(std::size_t length, std::uint32_t seed) {
  std::string bytes(length, '\0');
  std::uint32_t x = seed * 2654435761u + 1;
  for (auto& byte : bytes) {
    x = x * 1664525u + 1013904223u;
    byte = static_cast<char>(x >> 24);
  }
  return bytes;
}

std::string ScalarHex(const std::string& bytes) {
  TMD5Context context;
  context.Update(bytes.data(), bytes.size());
  return DigestToHex(context.Finish());
}

std::span<const std::uint8_t> BytesOf(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Every source's digest, by id; each must come out exactly once.
std::map<std::size_t, std::string> DigestAll(TMultiFileDigest& lanes) {
  std::map<std::size_t, std::string> digests;
  std::vector<TMultiFileDigest::TFinished> finished;
  while (!lanes.Idle()) {
    lanes.Step(finished);
    for (const auto& [id, digest] : finished) EXPECT_TRUE(digests.emplace(id, DigestToHex(digest)).second) << id;
    finished.clear();
  }
  return digests;
}

// Lengths 0 to 200, the edges of blocks and of the lanes' read pieces, and
// one long message that ends up hashed alone once the short ones are done.
std::vector<std::size_t> TestLengths() {
  std::vector<std::size_t> lengths;
  for (std::size_t n = 0; n <= 200; ++n) lengths.push_back(n);
  for (const std::size_t edge : {std::size_t{4096}, kPiece, 2 * kPiece, 5 * kPiece})
    for (const std::size_t n : {edge - 65, edge - 64, edge - 1, edge, edge + 1, edge + 55, edge + 56, edge + 64})
      lengths.push_back(n);
  lengths.push_back(40 * kPiece + 33);
  return lengths;
}

TEST(MultiFileDigest, EveryKernelMatchesScalarMd5OnEveryLength) {
  const std::vector<std::size_t> lengths = TestLengths();
  std::vector<std::string> messages;
  for (std::size_t i = 0; i < lengths.size(); ++i) messages.push_back(VariedBytes(lengths[i], static_cast<std::uint32_t>(i)));
  for (const TMd5LaneKernel* kernel : SupportedMd5Kernels()) {
    SCOPED_TRACE(kernel->name);
    TMultiFileDigest lanes(*kernel);
    // Handed over as room appears, long and short mixed, so lanes end at
    // different times and take up new messages beside running ones.
    std::map<std::size_t, std::string> digests;
    std::vector<TMultiFileDigest::TFinished> finished;
    std::size_t next = 0;
    while (next < messages.size() || !lanes.Idle()) {
      for (; next < messages.size() && lanes.HasRoom(); ++next) {
        const std::size_t id = (next * 37) % messages.size();  // 37 is prime to the count: each once
        lanes.Add(id, std::make_unique<TBytesDigestSource>(BytesOf(messages[id])));
      }
      lanes.Step(finished);
      for (const auto& [id, digest] : finished) digests.emplace(id, DigestToHex(digest));
      finished.clear();
    }
    ASSERT_EQ(digests.size(), messages.size());
    for (std::size_t id = 0; id < messages.size(); ++id)
      EXPECT_EQ(digests[id], ScalarHex(messages[id])) << lengths[id] << " bytes";
  }
}

// A file of the given bytes that says length bytes at the start and whose
// reads, from offset failAt on, stop (it shrank) or err.
class TFailingSource final : public TDigestSource {
 public:
  TFailingSource(std::string bytes, std::optional<std::uint64_t> length, std::uint64_t failAt, long long failure)
      : bytes_(std::move(bytes)), length_(length), failAt_(failAt), failure_(failure) {}
  std::optional<std::uint64_t> Length() noexcept override { return length_; }
  long long ReadAt(std::uint8_t* buffer, std::size_t count, std::uint64_t offset) noexcept override {
    if (offset >= failAt_) return failure_;
    const auto take = static_cast<std::size_t>(std::min<std::uint64_t>(count, failAt_ - offset));
    std::copy_n(bytes_.data() + offset, take, buffer);
    return static_cast<long long>(take);
  }

 private:
  std::string bytes_;
  std::optional<std::uint64_t> length_;
  std::uint64_t failAt_;
  long long failure_;
};

TEST(MultiFileDigest, UnreadableSourcesGiveTheEmptyDigestBesideGoodOnes) {
  const std::string good = VariedBytes(3 * kPiece + 5, 1);
  const struct {
    std::optional<std::uint64_t> length;
    std::uint64_t failAt;
    long long failure;
    const char* what;
  } kFailures[] = {
      {std::nullopt, 0, 0, "no regular file"},
      {100, 40, 0, "shrank within its first block"},
      {3 * kPiece, kPiece + 64, 0, "shrank after a piece"},
      {3 * kPiece, 2 * kPiece, -1, "read error after two pieces"},
      {200, 0, -1, "read error at once"},
  };
  for (const TMd5LaneKernel* kernel : SupportedMd5Kernels()) {
    SCOPED_TRACE(kernel->name);
    TMultiFileDigest lanes(*kernel);
    std::size_t id = 0;
    for (const auto& failure : kFailures) {
      lanes.Add(id++, std::make_unique<TFailingSource>(VariedBytes(failure.length.value_or(0), 7), failure.length,
                                                       failure.failAt, failure.failure));
      lanes.Add(id++, std::make_unique<TBytesDigestSource>(BytesOf(good)));
    }
    const std::map<std::size_t, std::string> digests = DigestAll(lanes);
    ASSERT_EQ(digests.size(), id);
    for (std::size_t i = 0; i < std::size(kFailures); ++i) {
      EXPECT_EQ(digests.at(2 * i), kEmptyDigest) << kFailures[i].what;
      EXPECT_EQ(digests.at(2 * i + 1), ScalarHex(good)) << "beside: " << kFailures[i].what;
    }
  }
}

TEST(MultiFileDigest, GrowingSourceIsReadToItsFirstLength) {
  const std::string bytes = VariedBytes(2 * kPiece, 3);
  for (const TMd5LaneKernel* kernel : SupportedMd5Kernels()) {
    SCOPED_TRACE(kernel->name);
    TMultiFileDigest lanes(*kernel);
    // Grew by 100 bytes since it was handed over.
    lanes.Add(0, std::make_unique<TFailingSource>(bytes, bytes.size() - 100, bytes.size(), 0));
    lanes.Add(1, std::make_unique<TBytesDigestSource>(BytesOf(bytes)));
    const std::map<std::size_t, std::string> digests = DigestAll(lanes);
    EXPECT_EQ(digests.at(0), ScalarHex(bytes.substr(0, bytes.size() - 100)));
  }
}

// Files on disk through the prefetcher, on each path: every length from 0
// to 200 bytes against the system's MD5, more entries than its window, and
// entries with no file or whose opening fails, in list order.
TEST(DigestPrefetcher, FilesMatchTheSystemMd5InListOrderOnEveryKernel) {
  TempDir dir;
  constexpr std::size_t kCount = 700;  // beyond the window of 256
  std::vector<std::string> expected(kCount);
  for (std::size_t i = 0; i < kCount; ++i) {
    if (i % 97 == 5 || i % 101 == 7) continue;  // no file; opening fails
    const std::string bytes = VariedBytes(i <= 200 ? i : (i * 7919) % (3 * kPiece), static_cast<std::uint32_t>(i));
    test::WriteFileBytes(dir / std::to_string(i), bytes);
    expected[i] = i <= 200 ? test::Md5Of(bytes) : ScalarHex(bytes);
  }
  const auto openOf = [&](std::size_t i) -> std::unique_ptr<TFileStream> {
    if (i % 97 == 5) return nullptr;
    if (i % 101 == 7) throw std::runtime_error("refused " + std::to_string(i));
    return std::make_unique<TFileStream>(dir / std::to_string(i), TFileMode::fmOpenRead);
  };
  for (const TMd5LaneKernel* kernel : SupportedMd5Kernels()) {
    SCOPED_TRACE(kernel->name);
    TDigestPrefetcher digests(kCount, openOf, *kernel);
    for (std::size_t i = 0; i < kCount; ++i) {
      if (i % 101 == 7) {
        EXPECT_THROW(digests.Take(i), std::runtime_error) << i;
        continue;
      }
      const std::optional<TMD5Digest> digest = digests.Take(i);
      if (i % 97 == 5) {
        EXPECT_FALSE(digest) << i;
        continue;
      }
      ASSERT_TRUE(digest) << i;
      EXPECT_EQ(DigestToHex(*digest), expected[i]) << i;
    }
  }
}

// A reader that leaves early: the helpers stop with files in their lanes.
TEST(DigestPrefetcher, StopsWithFilesInFlight) {
  TempDir dir;
  const std::string bytes = VariedBytes(5 * kPiece, 9);
  test::WriteFileBytes(dir / "f", bytes);
  TDigestPrefetcher digests(1000, [&](std::size_t) { return std::make_unique<TFileStream>(dir / "f", TFileMode::fmOpenRead); });
  EXPECT_EQ(DigestToHex(*digests.Take(0)), ScalarHex(bytes));
}

}  // namespace
}  // namespace orv
