#include "support/BackgroundDigest.h"

#include <algorithm>
#include <cstring>

namespace orv {

namespace {

// A few blocks of a decoder's output: enough to ride out an uneven pace.
constexpr std::size_t kSlots = 4;
constexpr std::size_t kSlotSize = std::size_t{1} << 20;

}  // namespace

TBackgroundDigest::TBackgroundDigest(const TMD5Context& start) : context_(start), slots_(kSlots) {
  for (TSlot& slot : slots_) slot.bytes.resize(kSlotSize);
  thread_ = std::thread([this] { Run(); });
}

TBackgroundDigest::~TBackgroundDigest() {
  {
    std::lock_guard lock(mutex_);
    ending_ = true;  // what is left is not summed
  }
  changed_.notify_all();
  thread_.join();
}

void TBackgroundDigest::Update(const void* data, std::size_t length) {
  const char* bytes = static_cast<const char*>(data);
  while (length > 0) {
    TSlot* slot;
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [this] { return filled_ < slots_.size(); });
      slot = &slots_[next_];
    }
    // The slot is this thread's until it is counted as filled.
    slot->length = std::min(length, kSlotSize);
    std::memcpy(slot->bytes.data(), bytes, slot->length);
    bytes += slot->length;
    length -= slot->length;
    {
      std::lock_guard lock(mutex_);
      next_ = (next_ + 1) % slots_.size();
      ++filled_;
    }
    changed_.notify_all();
  }
}

TMD5Digest TBackgroundDigest::Finish() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return filled_ == 0; });
  // The thread waits for more: the context is this thread's now.
  return context_.Finish();
}

void TBackgroundDigest::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return filled_ > 0 || ending_; });
    if (ending_) return;
    const TSlot& slot = slots_[(next_ + slots_.size() - filled_) % slots_.size()];
    lock.unlock();
    context_.Update(slot.bytes.data(), slot.length);
    lock.lock();
    --filled_;
    changed_.notify_all();
  }
}

}  // namespace orv
