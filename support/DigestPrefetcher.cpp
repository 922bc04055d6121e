#include "support/DigestPrefetcher.h"

#include <algorithm>
#include <utility>

#include "support/MultiFileDigest.h"
#include "support/Stream.h"
#include "support/platform/Processors.h"

namespace orv {

TDigestPrefetcher::TDigestPrefetcher(std::size_t count, OpenOf openOf, const TMd5LaneKernel& kernel)
    : count_(count), openOf_(std::move(openOf)), kernel_(kernel), slots_(kWindow) {
  const unsigned threads = std::min(platform::UsableProcessors(), 8u);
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

// Keeps the lanes fed with the next entries of the window, and hands out
// the digests as the lanes finish them. A helper with files in its lanes
// never sleeps: the entry the reader awaits may be among them.
void TDigestPrefetcher::Work() {
  TMultiFileDigest lanes(kernel_);
  std::vector<TMultiFileDigest::TFinished> finished;
  finished.reserve(2 * kMaxMd5Lanes);
  std::unique_lock lock(mutex_);
  for (;;) {
    while (!stopping_ && lanes.HasRoom() && next_ < count_ && next_ < consumed_ + kWindow) {
      const std::size_t i = next_++;
      lock.unlock();
      std::optional<Slot> result = Open(i, lanes);
      lock.lock();
      if (result) Store(i, std::move(*result));
    }
    if (stopping_) return;
    if (lanes.Idle()) {
      if (next_ >= count_) return;
      ++helpersSleeping_;
      helperWake_.wait(lock);
      --helpersSleeping_;
      continue;
    }
    lock.unlock();
    lanes.Step(finished);
    lock.lock();
    for (const TMultiFileDigest::TFinished& done : finished) Store(done.id, Slot{true, done.digest, nullptr});
    finished.clear();
  }
}

// Hands entry i's file to the lanes, or gives its result at once: nothing
// for no file, or what opening it raised.
std::optional<TDigestPrefetcher::Slot> TDigestPrefetcher::Open(std::size_t i, TMultiFileDigest& lanes) {
  try {
    std::unique_ptr<TFileStream> file = openOf_(i);
    if (!file) return Slot{true, std::nullopt, nullptr};
    lanes.Add(i, std::make_unique<TFileDigestSource>(std::move(file)));
    return std::nullopt;
  } catch (...) {
    return Slot{true, std::nullopt, std::current_exception()};
  }
}

// Called with the lock held.
void TDigestPrefetcher::Store(std::size_t i, Slot slot) {
  slots_[i % kWindow] = std::move(slot);
  if (readerSleeping_ && AwaitedBatchReady()) readerWake_.notify_one();
}

bool TDigestPrefetcher::AwaitedBatchReady() const {
  const std::size_t end = std::min(awaited_ + kBatch, count_);
  for (std::size_t j = awaited_; j < end; ++j) {
    if (!slots_[j % kWindow].ready) return false;
  }
  return true;
}

}  // namespace orv
