// MD5 file digests.
#include "support/md5.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>

#include "fixtures/PatchTree.h"
#include "fixtures/TempDir.h"
#include "support/DigestingStream.h"
#include "support/Stream.h"

namespace orv {
namespace {

using test::TempDir;

constexpr const char* kEmptyDigest = "d41d8cd98f00b204e9800998ecf8427e";

std::string HexOf(const std::string& bytes) {
  TMD5Context context;
  context.Update(bytes.data(), bytes.size());
  return DigestToHex(context.Finish());
}

// "abc..." repeated to the wanted length.
std::string Letters(std::size_t length) {
  std::string text(length, '\0');
  for (std::size_t i = 0; i < length; ++i) text[i] = static_cast<char>('a' + i % 26);
  return text;
}

// Varied bytes: the top bytes of a fixed linear congruential sequence.
std::string VariedBytes(std::size_t length) {
  std::string bytes(length, '\0');
  std::uint32_t x = 12345;
  for (auto& byte : bytes) {
    x = x * 1664525u + 1013904223u;
    byte = static_cast<char>(x >> 24);
  }
  return bytes;
}

struct TVector {
  const char* message;
  const char* hex;
};

// RFC 1321, appendix A.5.
constexpr TVector kRfc1321Suite[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
     "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
};

TEST(Md5, Rfc1321Suite) {
  for (const auto& [message, hex] : kRfc1321Suite) EXPECT_EQ(HexOf(message), hex) << '"' << message << '"';
}

TEST(Md5, PiecewiseUpdatesMatchOneUpdate) {
  const std::string bytes = VariedBytes(1000);
  const std::string whole = HexOf(bytes);
  for (const std::size_t piece : {1u, 3u, 55u, 63u, 64u, 65u, 200u}) {
    TMD5Context context;
    for (std::size_t at = 0; at < bytes.size(); at += piece)
      context.Update(bytes.data() + at, std::min(piece, bytes.size() - at));
    EXPECT_EQ(DigestToHex(context.Finish()), whole) << "pieces of " << piece;
  }
}

TEST(Md5, FinishStartsAfresh) {
  TMD5Context context;
  context.Update("abc", 3);
  context.Finish();
  EXPECT_EQ(DigestToHex(context.Finish()), kEmptyDigest);
}

// A stream's sum moves to a thread of its own past a size: the sum must not
// change where it moves, nor when a write is larger than the thread's ring
// blocks, nor for a second file summed by the same stream.
TEST(Md5, DigestingStreamSumsLargeFilesOnAnotherThread) {
  const std::size_t threshold = static_cast<std::size_t>(TDigestingStream::kBackgroundFrom);
  const std::string bytes = VariedBytes(threshold + (std::size_t{5} << 20) + 7);
  TMemoryStream output;
  TDigestingStream digesting(output);
  for (const std::size_t piece : {std::size_t{1} << 18, std::size_t{3} << 20, std::size_t{999}}) {
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
      const auto count = static_cast<std::int32_t>(std::min(piece, bytes.size() - at));
      ASSERT_EQ(digesting.Write(bytes.data() + at, count), count);
    }
    EXPECT_EQ(DigestToHex(digesting.Finish()), HexOf(bytes)) << "pieces of " << piece;
  }
  EXPECT_EQ(output.Size(), static_cast<std::int64_t>(3 * bytes.size()));
  digesting.Write("abc", 3);
  EXPECT_EQ(DigestToHex(digesting.Finish()), "900150983cd24fb0d6963f7d28e17f72");
}

// The end of the message just before, at and after a block boundary, and a
// length field that needs a block of its own. Contents: Letters(length);
// digests from the system's md5sum.
constexpr struct {
  std::size_t length;
  const char* hex;
} kBoundaryFiles[] = {
    {0, kEmptyDigest},
    {55, "0d7ae056b2f015cd7dc67494efd658f1"},
    {56, "31fcfb5165169eb55898e7e4cf34d19a"},
    {63, "1b30c0670c15e7da3c2ba7bce77ebe99"},
    {64, "a2eaf6295c32adc403865fd96a2f182b"},
    {65, "eba2cce0ca8df47e62414a736b3105a2"},
};

TEST(Md5, FilesAroundBlockBoundaries) {
  TempDir dir;
  for (const auto& [length, hex] : kBoundaryFiles) {
    const auto path = dir / ("f" + std::to_string(length));
    test::WriteFileBytes(path, Letters(length));
    EXPECT_EQ(DigestToHex(FileDigest(path)), hex) << length << " bytes";
  }
}

TEST(Md5, LargeFileMatchesSystemMd5sum) {
  TempDir dir;
  const auto path = dir / "large.bin";
  const std::string bytes = VariedBytes((5 << 20) + 4321);
  test::WriteFileBytes(path, bytes);
  EXPECT_EQ(DigestToHex(FileDigest(path)), test::Md5Of(bytes));

  // An open file is hashed from its start, wherever its reader stands.
  TFileStream file(path, TFileMode::fmOpenRead);
  std::string head(1000, '\0');
  ASSERT_EQ(file.Read(head.data(), 1000), 1000);
  EXPECT_EQ(DigestToHex(FileDigest(file)), test::Md5Of(bytes));
}

// 512 MiB and more: the bit count no longer fits 32 bits. A sparse file (512 MiB
// of zeros, then "abc") keeps the test cheap; digest from the system's md5sum.
TEST(Md5, BitCountBeyond32Bits) {
  TempDir dir;
  const auto path = dir / "sparse";
  test::WriteFileBytes(path, "");
  std::filesystem::resize_file(path, std::uintmax_t{1} << 29);
  std::ofstream(path, std::ios::binary | std::ios::app) << "abc";
  EXPECT_EQ(DigestToHex(FileDigest(path)), "a3ccf7c5cf278a179e6bf3514b6931b2");
}

TEST(Md5, FailuresGiveTheEmptyDigest) {
  TempDir dir;
  EXPECT_EQ(DigestToHex(FileDigest(dir / "missing")), kEmptyDigest);
  EXPECT_EQ(DigestToHex(FileDigest(dir.path())), kEmptyDigest);  // a folder
  EXPECT_EQ(DigestToHex(FileDigest("")), kEmptyDigest);
}

TEST(Md5, FileOpenForWritingIsHashed) {
  TempDir dir;
  const auto path = dir / "busy";
  test::WriteFileBytes(path, "abc");
  std::ofstream writer(path, std::ios::binary | std::ios::app);
  ASSERT_TRUE(writer.is_open());
  EXPECT_EQ(DigestToHex(FileDigest(path)), "900150983cd24fb0d6963f7d28e17f72");
}

#ifndef _WIN32  // file modes; tests/support/win/ denies the file by sharing instead
TEST(Md5, UnreadableFileGivesTheEmptyDigest) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads files whatever their mode";
  TempDir dir;
  const auto path = dir / "locked";
  test::WriteFileBytes(path, "secret");
  ASSERT_EQ(::chmod(path.c_str(), 0), 0);
  EXPECT_EQ(DigestToHex(FileDigest(path)), kEmptyDigest);
}

TEST(Md5, FifoGivesTheEmptyDigestWithoutWaitingForAWriter) {
  TempDir dir;
  const auto path = dir / "fifo";
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  EXPECT_EQ(DigestToHex(FileDigest(path)), kEmptyDigest);
}
#endif

TEST(Md5, DigestToHexIsLowerCase) {
  TMD5Digest digest;
  for (int i = 0; i < 16; ++i) digest[i] = static_cast<std::uint8_t>(i * 0x11 ^ 0x0f);
  EXPECT_EQ(DigestToHex(digest), "0f1e2d3c4b5a69788796a5b4c3d2e1f0");
}

}  // namespace
}  // namespace orv
