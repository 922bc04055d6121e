/*
 * Follows one download from the times and byte counts passed in. Start resets everything and
 * records a zero sample. Update appends a sample per new count, trims the queue to one speed
 * window plus the sample before it, and saves the time left. Speed, TimeLeft and Line read from
 * those samples, and every call takes the current time as an argument. Summary uses only the start
 * time and the time of the last byte.
 */
#include "support/TransferProgress.h"

#include <cmath>

#include "i18n/Texts.h"
#include "support/ByteUnits.h"

namespace orv {

void TTransferProgress::Start(std::int64_t totalBytes, Clock::time_point now) {
  *this = TTransferProgress();
  started_ = true;
  total_ = totalBytes;
  start_ = lastByte_ = now;
  samples_.push_back({now, 0});
}

void TTransferProgress::Update(std::int64_t bytesDone, Clock::time_point now) {
  // Calls made before Start, and counts that do not go up, change nothing.
  if (!started_ || bytesDone <= done_) return;
  done_ = bytesDone;
  lastByte_ = now;
  samples_.push_back({now, done_});
  while (samples_.size() > 2 && samples_[1].time <= now - kSpeedWindow) samples_.pop_front();
  heldTimeLeft_ = TimeLeft(now);
}

double TTransferProgress::Speed(Clock::time_point now) const {
  if (!started_ || now - lastByte_ >= kStallAfter) return 0;
  // Measured from the newest sample at least a window old, so a burst
  // counts over the whole window it came in.
  const TSample* base = &samples_.front();
  // Samples at 0 s (0 MB), 1 s (1 MB) and 4 s (4 MB) with now at 4 s: the base is the 1 s sample,
  // so the speed is 3 MB over 3 s, 1 MB/s.
  for (const TSample& sample : samples_)
    if (sample.time <= now - kSpeedWindow) base = &sample;
  const double seconds = std::chrono::duration<double>(now - base->time).count();
  return seconds > 0 ? static_cast<double>(done_ - base->done) / seconds : 0;
}

std::optional<std::chrono::seconds> TTransferProgress::TimeLeft(Clock::time_point now) const {
  if (!started_) return std::nullopt;
  if (done_ >= total_) return std::chrono::seconds(0);
  const double speed = Speed(now);
  // Before a whole window has passed since Start, there is no estimate even if bytes are flowing.
  if (speed > 0) return now - start_ >= kSpeedWindow ? Estimate(speed) : std::nullopt;
  // While stalled, the estimate from the last arrival is kept for 15 s, then becomes unknown.
  if (now - lastByte_ < kHoldTimeLeft) return heldTimeLeft_;
  return std::nullopt;
}

std::optional<std::chrono::seconds> TTransferProgress::Estimate(double speed) const {
  // Rounded up: 10 MB left at 3 MB/s is 3.33 s, shown as 4 s.
  return std::chrono::seconds(static_cast<std::int64_t>(std::ceil(static_cast<double>(total_ - done_) / speed)));
}

std::string TTransferProgress::Line(Clock::time_point now) const {
  std::string line = Tr("{done} of {total}", {{"done", ByteCountText(done_)}, {"total", ByteCountText(BytesTotal())}});
  if (done_ >= total_) return line;
  const double speed = Speed(now);
  if (speed > 0)
    line += ", " + Tr("{speed}/s", {{"speed", ByteCountText(std::llround(speed))}});
  else if (now - lastByte_ >= kStallAfter)
    line += ", " + Tr("stalled");
  if (const std::optional<std::chrono::seconds> left = TimeLeft(now))
    line += ", " + Tr("{time} left", {{"time", DurationText(*left)}});
  return line;
}

std::string TTransferProgress::Summary() const {
  // Whole seconds, truncated, from Start to the last byte; waiting time after the last byte does
  // not count.
  const auto took = std::chrono::duration_cast<std::chrono::seconds>(lastByte_ - start_);
  return Tr("Downloaded {size} in {time}", {{"size", ByteCountText(done_)}, {"time", DurationText(took)}});
}

}  // namespace orv
