// 16 MD5 lanes in the 32-bit elements of a 512-bit register. AVX-512 has
// what makes MD5 cheap in vectors: a rotate (vprold) and any function of
// three inputs in one instruction (vpternlogd).
//
// Every vector lives in registers or goes through unaligned loads and
// stores of the caller's memory: MinGW's 64-bit code does not align the
// stack to 64 bytes, so nothing here may ask for an aligned stack slot.
#include "support/Md5Lanes.h"

#if defined(__x86_64__) || defined(__i386__)
// GCC 12's AVX-512 intrinsics start their results from a deliberately
// undefined vector, which its own flow analysis then calls uninitialised
// (clang has no such warning, nor its name).
#if !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>
#if !defined(__clang__)
#pragma GCC diagnostic pop
#endif

#define ORV_LANE_TARGET __attribute__((target("avx512f"), always_inline)) inline
#include "support/Md5LaneRounds.h"

namespace orv {

namespace {

// The vpternlogd table of f: bit (x << 2 | y << 1 | z) is f(x, y, z).
template <typename F>
constexpr int TernaryTable(F f) {
  int table = 0;
  for (int i = 0; i < 8; ++i)
    if (f((i >> 2) & 1, (i >> 1) & 1, i & 1)) table |= 1 << i;
  return table;
}

constexpr int kRoundTables[4] = {
    TernaryTable([](int b, int c, int d) { return b ? c : d; }),  // F
    TernaryTable([](int b, int c, int d) { return d ? b : c; }),  // G
    TernaryTable([](int b, int c, int d) { return b ^ c ^ d; }),  // H
    TernaryTable([](int b, int c, int d) { return c ^ (b | !d); }),  // I
};

struct TAvx512 {
  using V = __m512i;
  static constexpr int kLanes = 16;
  ORV_LANE_TARGET static V Load(const void* p) { return _mm512_loadu_si512(p); }
  ORV_LANE_TARGET static void Store(void* p, V v) { _mm512_storeu_si512(p, v); }
  ORV_LANE_TARGET static V Set1(std::uint32_t x) { return _mm512_set1_epi32(static_cast<int>(x)); }
  ORV_LANE_TARGET static V Add(V x, V y) { return _mm512_add_epi32(x, y); }
  template <int S>
  ORV_LANE_TARGET static V Rotl(V x) {
    return _mm512_rol_epi32(x, S);
  }
  template <int R>
  ORV_LANE_TARGET static V Mix(V b, V c, V d) {
    return _mm512_ternarylogic_epi32(b, c, d, kRoundTables[R]);
  }
};

// The 16x16 words of one block per lane, turned so that vector k holds
// word k of every lane: pairs of 32-bit words, then of 64-bit words, then
// the 128-bit quarters across four vectors.
ORV_LANE_TARGET void Transpose(const std::uint8_t* const* rows, std::uint32_t* words) {
  __m512i r[16], t[16];
  for (int j = 0; j < 16; ++j) r[j] = TAvx512::Load(rows[j]);
  for (int j = 0; j < 16; j += 2) {
    t[j] = _mm512_unpacklo_epi32(r[j], r[j + 1]);
    t[j + 1] = _mm512_unpackhi_epi32(r[j], r[j + 1]);
  }
  // u[4g + m], quarter q: word 4q + m of rows 4g .. 4g + 3.
  for (int g = 0; g < 4; ++g) {
    r[4 * g + 0] = _mm512_unpacklo_epi64(t[4 * g], t[4 * g + 2]);
    r[4 * g + 1] = _mm512_unpackhi_epi64(t[4 * g], t[4 * g + 2]);
    r[4 * g + 2] = _mm512_unpacklo_epi64(t[4 * g + 1], t[4 * g + 3]);
    r[4 * g + 3] = _mm512_unpackhi_epi64(t[4 * g + 1], t[4 * g + 3]);
  }
  for (int m = 0; m < 4; ++m) {
    const __m512i v0 = _mm512_shuffle_i32x4(r[m], r[4 + m], 0x44);
    const __m512i v1 = _mm512_shuffle_i32x4(r[m], r[4 + m], 0xee);
    const __m512i v2 = _mm512_shuffle_i32x4(r[8 + m], r[12 + m], 0x44);
    const __m512i v3 = _mm512_shuffle_i32x4(r[8 + m], r[12 + m], 0xee);
    TAvx512::Store(words + (0 + m) * 16, _mm512_shuffle_i32x4(v0, v2, 0x88));
    TAvx512::Store(words + (4 + m) * 16, _mm512_shuffle_i32x4(v0, v2, 0xdd));
    TAvx512::Store(words + (8 + m) * 16, _mm512_shuffle_i32x4(v1, v3, 0x88));
    TAvx512::Store(words + (12 + m) * 16, _mm512_shuffle_i32x4(v1, v3, 0xdd));
  }
}

__attribute__((target("avx512f"))) void RunAvx512(std::uint32_t* state, const std::uint8_t* const* blocks,
                                                    std::size_t count, std::uint32_t* scratch) noexcept {
  const std::uint8_t* rows[16];
  for (int j = 0; j < 16; ++j) rows[j] = blocks[j];
  __m512i v[4];
  for (int w = 0; w < 4; ++w) v[w] = TAvx512::Load(state + 16 * w);
  for (; count != 0; --count) {
    Transpose(rows, scratch);
    for (auto& row : rows) row += 64;
    md5lanes::Block<TAvx512>(v, scratch);
  }
  for (int w = 0; w < 4; ++w) TAvx512::Store(state + 16 * w, v[w]);
}

}  // namespace

const TMd5LaneKernel kMd5Avx512Kernel{"avx512", 16, RunAvx512};

}  // namespace orv
#endif
