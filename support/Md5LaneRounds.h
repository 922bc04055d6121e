#pragma once
// The 64 MD5 steps on vectors of lanes, shared by the vector kernels. Each
// kernel's file defines ORV_LANE_TARGET (its instruction set, always
// inlined) before including this, so the steps are compiled for that set
// only and the rest of the build stays baseline.
//
// Ops gives the vector type V, kLanes, and Load (unaligned), Set1, Add,
// Rotl<S> and Mix<R>, the round function of round R on (b, c, d).
#include <cstdint>
#include <utility>

#ifndef ORV_LANE_TARGET
#error "define ORV_LANE_TARGET before including Md5LaneRounds.h"
#endif

namespace orv::md5lanes {

// RFC 1321's T[i] = floor(2^32 * abs(sin(i + 1))).
inline constexpr std::uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

inline constexpr int kShift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

// The message word step i adds.
constexpr int MessageIndex(int i) {
  const int j = i % 16;
  switch (i / 16) {
    case 0: return j;
    case 1: return (1 + 5 * j) % 16;
    case 2: return (5 + 3 * j) % 16;
    default: return (7 * j) % 16;
  }
}

// Step i updates the word that is "a" for it; the others take turns as b,
// c and d. What does not wait for b (the newest word) is summed first.
template <class Ops, int I>
ORV_LANE_TARGET void Step(typename Ops::V* v, const std::uint32_t* words) {
  using V = typename Ops::V;
  constexpr int t = (4 - I % 4) % 4;
  const V b = v[(t + 1) % 4], c = v[(t + 2) % 4], d = v[(t + 3) % 4];
  const V ahead = Ops::Add(v[t], Ops::Add(Ops::Load(words + MessageIndex(I) * Ops::kLanes), Ops::Set1(kSine[I])));
  v[t] = Ops::Add(b, Ops::template Rotl<kShift[I / 16][I % 4]>(Ops::Add(ahead, Ops::template Mix<I / 16>(b, c, d))));
}

template <class Ops, int... I>
ORV_LANE_TARGET void Steps(typename Ops::V* v, const std::uint32_t* words, std::integer_sequence<int, I...>) {
  (Step<Ops, I>(v, words), ...);
}

// One block of every lane: words holds message word k of lane j at
// words[k * kLanes + j].
template <class Ops>
ORV_LANE_TARGET void Block(typename Ops::V* v, const std::uint32_t* words) {
  using V = typename Ops::V;
  const V a = v[0], b = v[1], c = v[2], d = v[3];
  Steps<Ops>(v, words, std::make_integer_sequence<int, 64>());
  v[0] = Ops::Add(v[0], a);
  v[1] = Ops::Add(v[1], b);
  v[2] = Ops::Add(v[2], c);
  v[3] = Ops::Add(v[3], d);
}

}  // namespace orv::md5lanes
