#pragma once
// How a long download goes, in terms a player reads: bytes done of the
// total, the speed over the last few seconds, and the time left. The clock
// is handed in with every call, so the figures follow the times they are
// given and nothing here waits.
#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

namespace orv {

class TTransferProgress {
 public:
  using Clock = std::chrono::steady_clock;

  // The speed is the average over this long.
  static constexpr Clock::duration kSpeedWindow = std::chrono::seconds(3);
  // No byte for this long and the download counts as stalled: speed 0.
  static constexpr Clock::duration kStallAfter = std::chrono::seconds(2);
  // A stall shorter than this keeps the last time left shown; a longer one
  // makes it unknown again.
  static constexpr Clock::duration kHoldTimeLeft = std::chrono::seconds(15);

  // A new download of totalBytes begins at now.
  void Start(std::int64_t totalBytes, Clock::time_point now);
  // bytesDone have arrived in all by now; never fewer than before.
  void Update(std::int64_t bytesDone, Clock::time_point now);

  bool Started() const { return started_; }
  std::int64_t BytesDone() const { return done_; }
  // Grows with the bytes done when a server sends more than announced.
  std::int64_t BytesTotal() const { return total_ > done_ ? total_ : done_; }
  // Bytes per second; 0 while stalled.
  double Speed(Clock::time_point now) const;
  // Known once the speed has been measured over a whole window.
  std::optional<std::chrono::seconds> TimeLeft(Clock::time_point now) const;

  // "12.0 MB of 480 MB, 2.1 MB/s, 3 min 40 s left"; "stalled" for the
  // speed; the bytes alone once all have come.
  std::string Line(Clock::time_point now) const;
  // "Downloaded 480 MB in 1 min 2 s": from the start to the last byte.
  std::string Summary() const;

 private:
  struct TSample {
    Clock::time_point time;
    std::int64_t done;
  };
  std::optional<std::chrono::seconds> Estimate(double speed) const;

  bool started_ = false;
  std::int64_t total_ = 0;
  std::int64_t done_ = 0;
  Clock::time_point start_{};
  Clock::time_point lastByte_{};
  // Covering the last speed window, headed by the sample before it.
  std::deque<TSample> samples_;
  // The time left when the last bytes came, held over a short stall.
  std::optional<std::chrono::seconds> heldTimeLeft_;
};

}  // namespace orv
