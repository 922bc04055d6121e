#include "support/platform/win/TransferDeadline.h"

#include <algorithm>

#include "i18n/Texts.h"

namespace orv::platform {

TTransferDeadline::TTransferDeadline(std::chrono::seconds connectTimeout, std::chrono::seconds stallTimeout,
                                     std::int64_t floorBytesPerSecond)
    : connectTimeout_(connectTimeout),
      stallTimeout_(stallTimeout),
      floor_(std::max<std::int64_t>(1, floorBytesPerSecond)),
      window_(static_cast<std::uint64_t>(floor_) * static_cast<std::uint64_t>(stallTimeout.count())),
      connectStart_(Clock::now()) {}

void TTransferDeadline::Connecting() {
  connecting_ = true;
  connectStart_ = Clock::now();
}

void TTransferDeadline::Waiting() {
  connecting_ = false;
  arrivals_.assign(1, {Clock::now(), total_});
}

void TTransferDeadline::Received(std::size_t bytes) {
  total_ += bytes;
  arrivals_.push_back({Clock::now(), total_});
  // Only the reads that hold the last window_ bytes matter, and the one
  // before them.
  while (arrivals_.size() > 1 && arrivals_[1].total + window_ <= total_) arrivals_.pop_front();
}

// Under the stall rule the transfer is given up once the oldest read still
// needed to make up window_ bytes lies stallTimeout seconds back: fewer
// than the floor's bytes a second came over that span.
TTransferDeadline::Clock::time_point TTransferDeadline::Deadline() const {
  if (connecting_ || arrivals_.empty()) return connectStart_ + connectTimeout_;
  const bool headDone = arrivals_.size() > 1 && arrivals_.front().total + window_ <= total_;
  return (headDone ? arrivals_[1] : arrivals_.front()).time + stallTimeout_;
}

std::string TTransferDeadline::Reason() const {
  if (connecting_)
    return Tr("No connection to the server within {seconds} seconds",
              {{"seconds", std::to_string(connectTimeout_.count())}});
  return Tr("The transfer stalled: less than {bytes} bytes a second arrived for {seconds} seconds",
            {{"bytes", std::to_string(floor_)}, {"seconds", std::to_string(stallTimeout_.count())}});
}

}  // namespace orv::platform
