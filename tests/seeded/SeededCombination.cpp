/*
 * Turns a seed into a TCombination and renders it as one readable line. DrawCombination runs a
 * generator built from the seed through a fixed sequence of draws, one per field, and TDrawRules
 * only widen the set of server faults it may choose from. Describe gives the text the test prints
 * before a run and repeats with any failure.
 */
#include "SeededCombination.h"

#include <vector>

#include "fixtures/SeedDraw.h"

namespace orv::test {

namespace {

// Text for Describe; the "?" after the switch covers a value outside the listed enumerators.
const char* Name(TMirrorFault fault) {
  switch (fault) {
    case TMirrorFault::None: return "none";
    case TMirrorFault::Cut: return "cut";
    case TMirrorFault::Stall: return "stall";
    case TMirrorFault::Busy: return "busy 503";
    case TMirrorFault::WrongBytes: return "wrong bytes";
    case TMirrorFault::OldList: return "old list";
  }
  return "?";
}

const char* Name(TCutKind cut) {
  switch (cut) {
    case TCutKind::None: return "none";
    case TCutKind::Pause: return "pause and resume";
    case TCutKind::Kill: return "kill";
    case TCutKind::Terminate: return "SIGTERM";
  }
  return "?";
}

}  // namespace

std::string TCombination::Describe() const {
  std::string text = "seed " + std::to_string(seed) + ": zstd " + (zstd ? "on" : "off") + ", deltas " +
                     (deltas ? "on" : "off") + ", key " + (key ? "yes" : "no") + ", updater entry " +
                     (updaterEntry ? "yes" : "no") + ", " + std::to_string(mirrors) + " server(s)";
  // A fault only means something when some server misbehaves, so it is left out when badMirror is
  // -1; the place is shown counting from one, so badMirror 0 reads "server 1".
  if (badMirror >= 0) text += ", server " + std::to_string(badMirror + 1) + " misbehaves: " + Name(fault);
  text += ", speed limit " + (limitRate.empty() ? std::string("none") : limitRate) + ", channel switch " +
          (channelSwitch ? "yes" : "no") + ", cut: " + Name(cut);
  if (cut != TCutKind::None)
    text += " after " + std::to_string(cutAfterFiles) + " file(s) + " + std::to_string(cutDelayMs) + " ms";
  text += std::string(", full check ") + (fullCheck ? "yes" : "no") + ", player's files " + (playerFiles ? "yes" : "no");
  return text;
}

TCombination DrawCombination(std::uint64_t seed, const TDrawRules& rules) {
  // All fields come from this one sequence in this order, so adding, dropping or reordering a draw
  // changes the combination every seed replays as.
  TSeedDraw draw(seed * 7919 + 17);
  TCombination c;
  c.seed = seed;
  c.zstd = !draw.OneIn(3);
  c.deltas = !draw.OneIn(3);
  c.key = draw.OneIn(2);
  c.updaterEntry = !draw.OneIn(4);
  c.mirrors = 1 + static_cast<int>(draw.Below(3));
  // With one server, fault stays None and badMirror stays -1, which the rig reads as no
  // misbehaving server.
  if (c.mirrors > 1) {
    std::vector<TMirrorFault> faults = {TMirrorFault::Cut, TMirrorFault::WrongBytes, TMirrorFault::OldList};
    // The rules only append choices to the list Pick draws from, so switching them can change the
    // fault drawn for the same seed.
    if (rules.busyMirrors) faults.push_back(TMirrorFault::Busy);
    if (rules.stallingMirrors) faults.push_back(TMirrorFault::Stall);
    c.fault = draw.Pick(faults);
    c.badMirror = static_cast<int>(draw.Below(static_cast<std::uint64_t>(c.mirrors)));
  }
  c.limitRate = draw.Pick(std::vector<std::string>{"", "", "4M", "16M"});
  c.channelSwitch = draw.OneIn(3);
  c.cut = draw.Pick(std::vector<TCutKind>{TCutKind::None, TCutKind::Pause, TCutKind::Kill, TCutKind::Kill,
                                          TCutKind::Terminate, TCutKind::Terminate});
  c.cutAfterFiles = 1 + static_cast<int>(draw.Below(8));
  c.cutDelayMs = static_cast<int>(draw.Below(4) * draw.Below(60));
  c.fullCheck = draw.OneIn(3);
  c.playerFiles = !draw.OneIn(5);
  return c;
}

}  // namespace orv::test
