/*
 * Implements the bounded pipe with one mutex and one condition variable that every change
 * notifies, so each side waits on a condition over queued_, closed_, abandoned_ and left_. Push
 * stores each block whole. Read drains blocks from the front, with firstRead_ as the offset into a
 * block read only in part. TPipeInputStream calls Read in a loop to fill a stream request.
 */
#include "support/BytePipe.h"

#include <algorithm>
#include <cstring>

namespace orv {

TBytePipe::TBytePipe(std::size_t capacity) : capacity_(capacity) {}

bool TBytePipe::Push(const char* data, std::size_t size, std::chrono::milliseconds patience) {
  if (size == 0) return true;
  std::unique_lock lock(mutex_);
  // A push larger than the whole queue waits for an empty one.
  const std::size_t room = std::min(size, capacity_);
  const bool roomCame = changed_.wait_for(
      lock, patience, [&] { return left_ || abandoned_ || queued_ + room <= capacity_; });
  if (left_ || abandoned_) return false;
  // A writer that ran out of patience abandons the pipe, so the reader raises instead of waiting
  // for bytes that will not come. A reader that has left gets no such mark.
  if (!roomCame) {
    abandoned_ = true;
    changed_.notify_all();
    return false;
  }
  // The block goes in whole, so an oversized push can take queued_ past capacity_: with capacity
  // 64, a 100-byte push leaves queued_ at 100.
  blocks_.emplace_back(data, data + size);
  queued_ += size;
  changed_.notify_all();
  return true;
}

void TBytePipe::Close() {
  std::lock_guard lock(mutex_);
  closed_ = true;
  changed_.notify_all();
}

void TBytePipe::Abandon() {
  std::lock_guard lock(mutex_);
  abandoned_ = true;
  changed_.notify_all();
}

std::size_t TBytePipe::Read(char* buffer, std::size_t count) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return abandoned_ || queued_ > 0 || closed_; });
  // Abandonment is checked before the data, so bytes still queued are dropped. After Close with
  // nothing queued, the loop below never runs and 0 is returned.
  if (abandoned_) throw EPipeAbandoned("The data stopped before its end");
  std::size_t done = 0;
  while (done < count && !blocks_.empty()) {
    const std::vector<char>& block = blocks_.front();
    const std::size_t take = std::min(count - done, block.size() - firstRead_);
    std::memcpy(buffer + done, block.data() + firstRead_, take);
    done += take;
    firstRead_ += take;
    queued_ -= take;
    if (firstRead_ == block.size()) {
      blocks_.pop_front();
      firstRead_ = 0;
    }
  }
  // Wakes a writer waiting for room.
  changed_.notify_all();
  return done;
}

void TBytePipe::Leave() {
  std::lock_guard lock(mutex_);
  left_ = true;
  changed_.notify_all();
}

// Fills the whole count unless the data ends, as a file would.
std::int32_t TPipeInputStream::Read(void* buffer, std::int32_t count) {
  std::int32_t done = 0;
  while (done < count) {
    const std::size_t got =
        pipe_.Read(static_cast<char*>(buffer) + done, static_cast<std::size_t>(count - done));
    // Read blocks until bytes come, so 0 means the pipe was closed and drained.
    if (got == 0) break;
    done += static_cast<std::int32_t>(got);
  }
  read_ += done;
  return done;
}

std::int32_t TPipeInputStream::Write(const void*, std::int32_t) {
  throw EInOutError("Invalid stream operation");
}

std::int64_t TPipeInputStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  // Seek(0, soCurrent) is how a caller asks for the position.
  if (offset != 0 || origin != TSeekOrigin::soCurrent) throw EInOutError("Invalid stream operation");
  return read_;
}

}  // namespace orv
