#include "support/platform/win/TransferWatch.h"

namespace orv::platform {

TTransferWatch::TTransferWatch(std::chrono::seconds connectTimeout, std::chrono::seconds stallTimeout,
                               std::function<void()> cancel)
    : connectTimeout_(connectTimeout),
      stallTimeout_(stallTimeout),
      cancel_(std::move(cancel)),
      connectStart_(Clock::now()),
      thread_([this] { Watch(); }) {}

TTransferWatch::~TTransferWatch() { Stop(); }

void TTransferWatch::Connecting() {
  std::lock_guard lock(mutex_);
  connecting_ = true;
  connectStart_ = Clock::now();
  changed_.notify_all();
}

void TTransferWatch::Waiting() {
  std::lock_guard lock(mutex_);
  connecting_ = false;
  arrivals_.assign(1, {Clock::now(), total_});
  changed_.notify_all();
}

void TTransferWatch::Received(std::size_t bytes) {
  std::lock_guard lock(mutex_);
  total_ += bytes;
  arrivals_.push_back({Clock::now(), total_});
  // Only the reads that hold the last stallTimeout bytes matter; the one
  // before them marks since when fewer than that have come.
  const auto window = static_cast<std::uint64_t>(stallTimeout_.count());
  while (arrivals_.size() > 1 && arrivals_[1].total + window <= total_) arrivals_.pop_front();
}

void TTransferWatch::Stop() {
  {
    std::lock_guard lock(mutex_);
    stopped_ = true;
    changed_.notify_all();
  }
  if (thread_.joinable()) thread_.join();
}

std::string TTransferWatch::Reason() const {
  std::lock_guard lock(mutex_);
  return reason_;
}

// Under the stall rule the transfer is cut once the oldest read still
// needed to make up stallTimeout bytes lies stallTimeout seconds back:
// fewer than one byte a second came over that span.
TTransferWatch::Clock::time_point TTransferWatch::Deadline() const {
  if (connecting_) return connectStart_ + connectTimeout_;
  const auto window = static_cast<std::uint64_t>(stallTimeout_.count());
  const TArrival& oldest = arrivals_.size() > 1 && arrivals_.front().total + window <= total_ ? arrivals_[1]
                                                                                               : arrivals_.front();
  return oldest.time + stallTimeout_;
}

void TTransferWatch::Watch() {
  std::unique_lock lock(mutex_);
  while (!stopped_) {
    const Clock::time_point deadline = Deadline();
    if (Clock::now() < deadline) {
      changed_.wait_until(lock, deadline);
      continue;
    }
    reason_ = connecting_ ? "No connection to the server within " + std::to_string(connectTimeout_.count()) +
                                " seconds"
                          : "The transfer stalled: less than one byte a second arrived for " +
                                std::to_string(stallTimeout_.count()) + " seconds";
    lock.unlock();
    cancel_();
    return;
  }
}

}  // namespace orv::platform
