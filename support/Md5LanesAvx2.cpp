// 8 MD5 lanes in the 32-bit elements of a 256-bit register. AVX2 has no
// rotate and no three-input logic: each is spelled out in two or three
// instructions.
//
// Every vector lives in registers or goes through unaligned loads and
// stores of the caller's memory: MinGW's 64-bit code does not align the
// stack to 32 bytes, so nothing here may ask for an aligned stack slot.
#include "support/Md5Lanes.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

#define ORV_LANE_TARGET __attribute__((target("avx2"), always_inline)) inline
#include "support/Md5LaneRounds.h"

namespace orv {

namespace {

struct TAvx2 {
  using V = __m256i;
  static constexpr int kLanes = 8;
  ORV_LANE_TARGET static V Load(const void* p) { return _mm256_loadu_si256(static_cast<const V*>(p)); }
  ORV_LANE_TARGET static void Store(void* p, V v) { _mm256_storeu_si256(static_cast<V*>(p), v); }
  ORV_LANE_TARGET static V Set1(std::uint32_t x) { return _mm256_set1_epi32(static_cast<int>(x)); }
  ORV_LANE_TARGET static V Add(V x, V y) { return _mm256_add_epi32(x, y); }
  template <int S>
  ORV_LANE_TARGET static V Rotl(V x) {
    return _mm256_or_si256(_mm256_slli_epi32(x, S), _mm256_srli_epi32(x, 32 - S));
  }
  template <int R>
  ORV_LANE_TARGET static V Mix(V b, V c, V d) {
    if constexpr (R == 0) return _mm256_xor_si256(d, _mm256_and_si256(b, _mm256_xor_si256(c, d)));
    if constexpr (R == 1) return _mm256_or_si256(_mm256_and_si256(b, d), _mm256_andnot_si256(d, c));
    if constexpr (R == 2) return _mm256_xor_si256(_mm256_xor_si256(b, c), d);
    if constexpr (R == 3) return _mm256_xor_si256(c, _mm256_or_si256(b, _mm256_xor_si256(d, _mm256_set1_epi32(-1))));
  }
};

// Half h of one block per lane (words 8h .. 8h + 7), turned so that vector
// k holds word 8h + k of every lane: pairs of 32-bit words, then of 64-bit
// words, then the 128-bit halves across two vectors.
ORV_LANE_TARGET void TransposeHalf(const std::uint8_t* const* rows, int h, std::uint32_t* words) {
  __m256i r[8], t[8];
  for (int j = 0; j < 8; ++j) r[j] = TAvx2::Load(rows[j] + 32 * h);
  for (int j = 0; j < 8; j += 2) {
    t[j] = _mm256_unpacklo_epi32(r[j], r[j + 1]);
    t[j + 1] = _mm256_unpackhi_epi32(r[j], r[j + 1]);
  }
  // u[4g + m], half q: word 4q + m of rows 4g .. 4g + 3.
  for (int g = 0; g < 2; ++g) {
    r[4 * g + 0] = _mm256_unpacklo_epi64(t[4 * g], t[4 * g + 2]);
    r[4 * g + 1] = _mm256_unpackhi_epi64(t[4 * g], t[4 * g + 2]);
    r[4 * g + 2] = _mm256_unpacklo_epi64(t[4 * g + 1], t[4 * g + 3]);
    r[4 * g + 3] = _mm256_unpackhi_epi64(t[4 * g + 1], t[4 * g + 3]);
  }
  for (int m = 0; m < 4; ++m) {
    TAvx2::Store(words + (8 * h + m) * 8, _mm256_permute2x128_si256(r[m], r[4 + m], 0x20));
    TAvx2::Store(words + (8 * h + 4 + m) * 8, _mm256_permute2x128_si256(r[m], r[4 + m], 0x31));
  }
}

__attribute__((target("avx2"))) void RunAvx2(std::uint32_t* state, const std::uint8_t* const* blocks,
                                               std::size_t count, std::uint32_t* scratch) noexcept {
  const std::uint8_t* rows[8];
  for (int j = 0; j < 8; ++j) rows[j] = blocks[j];
  __m256i v[4];
  for (int w = 0; w < 4; ++w) v[w] = TAvx2::Load(state + 8 * w);
  for (; count != 0; --count) {
    TransposeHalf(rows, 0, scratch);
    TransposeHalf(rows, 1, scratch);
    for (auto& row : rows) row += 64;
    md5lanes::Block<TAvx2>(v, scratch);
  }
  for (int w = 0; w < 4; ++w) TAvx2::Store(state + 8 * w, v[w]);
}

}  // namespace

const TMd5LaneKernel kMd5Avx2Kernel{"avx2", 8, RunAvx2};

}  // namespace orv
#endif
