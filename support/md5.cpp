// RFC 1321 MD5, tuned for whole-file hashing.
//
// Speed notes. MD5 is one long dependency chain: each step needs the previous
// step's result. The step functions are written so that as little work as
// possible waits for that result ("b" below, the newest word):
//   F(b,c,d) = d ^ (b & (c ^ d))           c ^ d ahead of time; 2 ops wait on b
//   G(b,c,d) = (d & b) + (~d & c)          the halves share no bit, so "+" can
//                                          stand for "|"; ~d & c is added ahead
//                                          of time; 1 op waits on b
//   H(b,c,d) = b ^ (c ^ d)                 1 op waits on b
//   I(b,c,d) = c ^ (b | ~d)                ~d ahead of time; 2 ops wait on b
// The message word and the constant are added into "a" first, also ahead of
// time. Blocks are read straight from the caller's memory (no copy) with
// memcpy loads, which compile to plain unaligned 32-bit loads.
#include "support/md5.h"

#include "support/Stream.h"

#include <bit>
#include <cstring>

#include "support/platform/MappedFile.h"

namespace orv {

namespace {

using u32 = std::uint32_t;

inline u32 ByteSwap(u32 v) noexcept {
  return (v >> 24) | ((v >> 8) & 0x0000ff00u) | ((v << 8) & 0x00ff0000u) | (v << 24);
}

// Little-endian 32-bit word k of a 64-byte block.
inline u32 Word(const std::uint8_t* block, int k) noexcept {
  u32 v;
  std::memcpy(&v, block + 4 * k, sizeof v);
  if constexpr (std::endian::native == std::endian::big) v = ByteSwap(v);
  return v;
}

inline void StoreLE(std::uint8_t* out, u32 v) noexcept {
  if constexpr (std::endian::native == std::endian::big) v = ByteSwap(v);
  std::memcpy(out, &v, sizeof v);
}

// Keeps the compiler from reassociating a sum: the value leaves this as an
// opaque register. Without it, clang folds "a + xt + f" into "a + f + xt" or
// worse, which puts one or two more additions on the critical path of every
// step (measured 20 % slower).
inline u32 Pinned(u32 v) noexcept {
#if defined(__GNUC__) || defined(__clang__)
  asm("" : "+r"(v));
#endif
  return v;
}

// One step each of rounds 1 to 4; xt is the message word plus the constant.
// What does not depend on b, the newest word, is summed into a first.
template <int S>
inline u32 StepF(u32 a, u32 b, u32 c, u32 d, u32 xt) noexcept {
  a = Pinned(a + xt);
  a += d ^ (b & (c ^ d));
  return std::rotl(a, S) + b;
}
template <int S>
inline u32 StepG(u32 a, u32 b, u32 c, u32 d, u32 xt) noexcept {
  a = Pinned(a + xt + (~d & c));
  a += d & b;
  return std::rotl(a, S) + b;
}
template <int S>
inline u32 StepH(u32 a, u32 b, u32 c, u32 d, u32 xt) noexcept {
  a = Pinned(a + xt);
  a += b ^ (c ^ d);
  return std::rotl(a, S) + b;
}
template <int S>
inline u32 StepI(u32 a, u32 b, u32 c, u32 d, u32 xt) noexcept {
  a = Pinned(a + xt);
  a += c ^ (b | ~d);
  return std::rotl(a, S) + b;
}

}  // namespace

void Md5Blocks(u32* state, const std::uint8_t* p, std::size_t count) noexcept {
  u32 a = state[0], b = state[1], c = state[2], d = state[3];
  for (; count != 0; --count, p += 64) {
    const u32 a0 = a, b0 = b, c0 = c, d0 = d;

    a = StepF<7>(a, b, c, d, Word(p, 0) + 0xd76aa478u);
    d = StepF<12>(d, a, b, c, Word(p, 1) + 0xe8c7b756u);
    c = StepF<17>(c, d, a, b, Word(p, 2) + 0x242070dbu);
    b = StepF<22>(b, c, d, a, Word(p, 3) + 0xc1bdceeeu);
    a = StepF<7>(a, b, c, d, Word(p, 4) + 0xf57c0fafu);
    d = StepF<12>(d, a, b, c, Word(p, 5) + 0x4787c62au);
    c = StepF<17>(c, d, a, b, Word(p, 6) + 0xa8304613u);
    b = StepF<22>(b, c, d, a, Word(p, 7) + 0xfd469501u);
    a = StepF<7>(a, b, c, d, Word(p, 8) + 0x698098d8u);
    d = StepF<12>(d, a, b, c, Word(p, 9) + 0x8b44f7afu);
    c = StepF<17>(c, d, a, b, Word(p, 10) + 0xffff5bb1u);
    b = StepF<22>(b, c, d, a, Word(p, 11) + 0x895cd7beu);
    a = StepF<7>(a, b, c, d, Word(p, 12) + 0x6b901122u);
    d = StepF<12>(d, a, b, c, Word(p, 13) + 0xfd987193u);
    c = StepF<17>(c, d, a, b, Word(p, 14) + 0xa679438eu);
    b = StepF<22>(b, c, d, a, Word(p, 15) + 0x49b40821u);

    a = StepG<5>(a, b, c, d, Word(p, 1) + 0xf61e2562u);
    d = StepG<9>(d, a, b, c, Word(p, 6) + 0xc040b340u);
    c = StepG<14>(c, d, a, b, Word(p, 11) + 0x265e5a51u);
    b = StepG<20>(b, c, d, a, Word(p, 0) + 0xe9b6c7aau);
    a = StepG<5>(a, b, c, d, Word(p, 5) + 0xd62f105du);
    d = StepG<9>(d, a, b, c, Word(p, 10) + 0x02441453u);
    c = StepG<14>(c, d, a, b, Word(p, 15) + 0xd8a1e681u);
    b = StepG<20>(b, c, d, a, Word(p, 4) + 0xe7d3fbc8u);
    a = StepG<5>(a, b, c, d, Word(p, 9) + 0x21e1cde6u);
    d = StepG<9>(d, a, b, c, Word(p, 14) + 0xc33707d6u);
    c = StepG<14>(c, d, a, b, Word(p, 3) + 0xf4d50d87u);
    b = StepG<20>(b, c, d, a, Word(p, 8) + 0x455a14edu);
    a = StepG<5>(a, b, c, d, Word(p, 13) + 0xa9e3e905u);
    d = StepG<9>(d, a, b, c, Word(p, 2) + 0xfcefa3f8u);
    c = StepG<14>(c, d, a, b, Word(p, 7) + 0x676f02d9u);
    b = StepG<20>(b, c, d, a, Word(p, 12) + 0x8d2a4c8au);

    a = StepH<4>(a, b, c, d, Word(p, 5) + 0xfffa3942u);
    d = StepH<11>(d, a, b, c, Word(p, 8) + 0x8771f681u);
    c = StepH<16>(c, d, a, b, Word(p, 11) + 0x6d9d6122u);
    b = StepH<23>(b, c, d, a, Word(p, 14) + 0xfde5380cu);
    a = StepH<4>(a, b, c, d, Word(p, 1) + 0xa4beea44u);
    d = StepH<11>(d, a, b, c, Word(p, 4) + 0x4bdecfa9u);
    c = StepH<16>(c, d, a, b, Word(p, 7) + 0xf6bb4b60u);
    b = StepH<23>(b, c, d, a, Word(p, 10) + 0xbebfbc70u);
    a = StepH<4>(a, b, c, d, Word(p, 13) + 0x289b7ec6u);
    d = StepH<11>(d, a, b, c, Word(p, 0) + 0xeaa127fau);
    c = StepH<16>(c, d, a, b, Word(p, 3) + 0xd4ef3085u);
    b = StepH<23>(b, c, d, a, Word(p, 6) + 0x04881d05u);
    a = StepH<4>(a, b, c, d, Word(p, 9) + 0xd9d4d039u);
    d = StepH<11>(d, a, b, c, Word(p, 12) + 0xe6db99e5u);
    c = StepH<16>(c, d, a, b, Word(p, 15) + 0x1fa27cf8u);
    b = StepH<23>(b, c, d, a, Word(p, 2) + 0xc4ac5665u);

    a = StepI<6>(a, b, c, d, Word(p, 0) + 0xf4292244u);
    d = StepI<10>(d, a, b, c, Word(p, 7) + 0x432aff97u);
    c = StepI<15>(c, d, a, b, Word(p, 14) + 0xab9423a7u);
    b = StepI<21>(b, c, d, a, Word(p, 5) + 0xfc93a039u);
    a = StepI<6>(a, b, c, d, Word(p, 12) + 0x655b59c3u);
    d = StepI<10>(d, a, b, c, Word(p, 3) + 0x8f0ccc92u);
    c = StepI<15>(c, d, a, b, Word(p, 10) + 0xffeff47du);
    b = StepI<21>(b, c, d, a, Word(p, 1) + 0x85845dd1u);
    a = StepI<6>(a, b, c, d, Word(p, 8) + 0x6fa87e4fu);
    d = StepI<10>(d, a, b, c, Word(p, 15) + 0xfe2ce6e0u);
    c = StepI<15>(c, d, a, b, Word(p, 6) + 0xa3014314u);
    b = StepI<21>(b, c, d, a, Word(p, 13) + 0x4e0811a1u);
    a = StepI<6>(a, b, c, d, Word(p, 4) + 0xf7537e82u);
    d = StepI<10>(d, a, b, c, Word(p, 11) + 0xbd3af235u);
    c = StepI<15>(c, d, a, b, Word(p, 2) + 0x2ad7d2bbu);
    b = StepI<21>(b, c, d, a, Word(p, 9) + 0xeb86d391u);

    a += a0;
    b += b0;
    c += c0;
    d += d0;
  }
  state[0] = a;
  state[1] = b;
  state[2] = c;
  state[3] = d;
}

void TMD5Context::Start() noexcept {
  state_ = {0x67452301u, 0xefcdab89u, 0x98badcfeu, 0x10325476u};
  count_ = 0;
}

void TMD5Context::Update(const void* data, std::size_t length) noexcept {
  if (length == 0) return;
  auto in = static_cast<const std::uint8_t*>(data);
  const std::size_t used = static_cast<std::size_t>(count_ % 64);
  count_ += length;

  if (used != 0) {  // top up the partial block first
    const std::size_t take = 64 - used < length ? 64 - used : length;
    std::memcpy(buffer_.data() + used, in, take);
    in += take;
    length -= take;
    if (used + take < 64) return;
    Md5Blocks(state_.data(), buffer_.data(), 1);
  }
  if (length >= 64) {  // whole blocks straight from the caller's memory
    Md5Blocks(state_.data(), in, length / 64);
    in += length & ~std::size_t{63};
    length %= 64;
  }
  if (length != 0) std::memcpy(buffer_.data(), in, length);
}

TMD5Digest TMD5Context::Finish() noexcept {
  const std::uint64_t bits = count_ * 8;  // mod 2^64, as RFC 1321 asks
  std::size_t used = static_cast<std::size_t>(count_ % 64);

  buffer_[used++] = 0x80;
  if (used > 56) {  // no room for the length: it gets a block of its own
    std::memset(buffer_.data() + used, 0, 64 - used);
    Md5Blocks(state_.data(), buffer_.data(), 1);
    used = 0;
  }
  std::memset(buffer_.data() + used, 0, 56 - used);
  StoreLE(buffer_.data() + 56, static_cast<u32>(bits));
  StoreLE(buffer_.data() + 60, static_cast<u32>(bits >> 32));
  Md5Blocks(state_.data(), buffer_.data(), 1);

  TMD5Digest digest;
  for (int i = 0; i < 4; ++i) StoreLE(digest.data() + 4 * i, state_[i]);

  buffer_.fill(0);
  Start();
  return digest;
}

namespace {

// A file that cannot be read whole counts as empty, as documented.
template <typename Source>
TMD5Digest DigestOfPieces(const Source& source) noexcept {
  TMD5Context context;
  const bool whole = platform::ReadInPieces(source, [&](std::span<const std::uint8_t> piece) { context.Update(piece); });
  if (!whole) context.Start();
  return context.Finish();
}

}  // namespace

std::string HexDigestOf(std::string_view bytes) {
  TMD5Context context;
  context.Update(bytes.data(), bytes.size());
  return DigestToHex(context.Finish());
}

TMD5Digest FileDigest(const std::filesystem::path& path) noexcept { return DigestOfPieces(path); }

TMD5Digest FileDigest(const TFileStream& file) noexcept { return DigestOfPieces(file.Descriptor()); }

std::string DigestToHex(const TMD5Digest& digest) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(2 * digest.size());
  for (const std::uint8_t byte : digest) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0x0f];
  }
  return text;
}

}  // namespace orv
