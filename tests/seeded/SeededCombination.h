#pragma once
// What one seed of the seeded passes meets: the updater's switches, the
// servers and how one of them misbehaves, and how the player cuts a pass.
#include <cstdint>
#include <string>

namespace orv::test {

enum class TMirrorFault { None, Cut, Stall, Busy, WrongBytes, OldList };
enum class TCutKind { None, Pause, Kill, Terminate };

struct TCombination {
  std::uint64_t seed = 0;
  bool zstd = true;
  bool deltas = true;
  bool key = false;
  bool updaterEntry = true;  // the releases bring the updater's own file
  int mirrors = 1;
  int badMirror = -1;  // its place among the servers; -1: none
  TMirrorFault fault = TMirrorFault::None;
  std::string limitRate;  // empty: no speed limit
  bool channelSwitch = false;
  TCutKind cut = TCutKind::None;
  int cutAfterFiles = 1;  // the cut comes once this many files are being fetched or unpacked
  int cutDelayMs = 0;     // and this long after
  bool fullCheck = false;  // on the start after the cut
  bool playerFiles = true;

  std::string Describe() const;
};

// Which faults may be drawn: a mode the updater is known to fail on until
// another change lands is left out unless asked for.
struct TDrawRules {
  bool busyMirrors = false;
  bool stallingMirrors = true;
};

TCombination DrawCombination(std::uint64_t seed, const TDrawRules& rules);

}  // namespace orv::test
