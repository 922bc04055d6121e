#include "support/DigestPrefetcher.h"

#include <algorithm>

namespace orv {

TDigestPrefetcher::TDigestPrefetcher(std::size_t count, PathOf pathOf)
    : count_(count), pathOf_(std::move(pathOf)), slots_(kWindow) {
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
  slot.ready = false;
  consumed_ = i + 1;
  // Helpers sleep only when the window is full; one freed slot frees one.
  if (helpersSleeping_ > 0) helperWake_.notify_one();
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
    std::optional<TMD5Digest> digest = DigestOf(pathOf_(i));
    lock.lock();
    slots_[i % kWindow] = {true, digest};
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

std::optional<TMD5Digest> TDigestPrefetcher::DigestOf(const std::optional<std::filesystem::path>& path) {
  std::error_code error;
  if (!path || !std::filesystem::is_regular_file(*path, error)) return std::nullopt;
  return FileDigest(*path);
}

}  // namespace orv
