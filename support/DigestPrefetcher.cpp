#include "support/DigestPrefetcher.h"

#include <algorithm>
#include <utility>

namespace orv {

TDigestPrefetcher::TDigestPrefetcher(std::size_t count, DigestOf digestOf)
    : count_(count), digestOf_(std::move(digestOf)), slots_(kWindow) {
  const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
  for (unsigned i = 0; i < std::min<std::size_t>(threads, count); ++i) helpers_.emplace_back([this] { Work(); });
}

TDigestPrefetcher::~TDigestPrefetcher() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  helperWake_.notify_all();
  for (std::thread& helper : helpers_) helper.join();
}

std::optional<TMD5Digest> TDigestPrefetcher::Take(std::size_t i) {
  std::unique_lock lock(mutex_);
  Slot& slot = slots_[i % kWindow];
  if (!slot.ready) {
    awaited_ = i;
    readerSleeping_ = true;
    readerWake_.wait(lock, [this] { return AwaitedBatchReady(); });
    readerSleeping_ = false;
  }
  std::optional<TMD5Digest> digest = slot.digest;
  const std::exception_ptr error = std::exchange(slot.error, nullptr);
  slot.ready = false;
  consumed_ = i + 1;
  // Helpers sleep only when the window is full; one freed slot frees one.
  if (helpersSleeping_ > 0) helperWake_.notify_one();
  lock.unlock();
  if (error) std::rethrow_exception(error);
  return digest;
}

void TDigestPrefetcher::Work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    while (!stopping_ && next_ < count_ && next_ >= consumed_ + kWindow) {
      ++helpersSleeping_;
      helperWake_.wait(lock);
      --helpersSleeping_;
    }
    if (stopping_ || next_ >= count_) return;
    const std::size_t i = next_++;
    lock.unlock();
    Slot result{true, std::nullopt, nullptr};
    try {
      result.digest = digestOf_(i);
    } catch (...) {
      result.error = std::current_exception();
    }
    lock.lock();
    slots_[i % kWindow] = std::move(result);
    if (readerSleeping_ && AwaitedBatchReady()) readerWake_.notify_one();
  }
}

bool TDigestPrefetcher::AwaitedBatchReady() const {
  const std::size_t end = std::min(awaited_ + kBatch, count_);
  for (std::size_t j = awaited_; j < end; ++j) {
    if (!slots_[j % kWindow].ready) return false;
  }
  return true;
}

}  // namespace orv
