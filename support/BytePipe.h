#pragma once
// Bytes handed from one thread to another through a bounded queue, as a
// shell pipe hands them from one program to the next: the writer waits
// while the queue is full, the reader while it is empty. Either side may
// give up: the writer abandons (the reader's next read raises), the reader
// leaves (the writer's pushes are refused).
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#include "support/Stream.h"

namespace orv {

// The writer gave up before the end: what came is not the whole data.
class EPipeAbandoned : public Exception {
 public:
  using Exception::Exception;
};

class TBytePipe {
 public:
  explicit TBytePipe(std::size_t capacity);

  // Writer: queues a copy of the bytes, waiting at most patience for room.
  // False, with nothing queued, when the reader has left, the pipe was
  // abandoned, or no room came in time (the pipe is abandoned then).
  bool Push(const char* data, std::size_t size, std::chrono::milliseconds patience);
  // Writer: every byte is queued; the reader meets the end after them.
  void Close();
  // Writer: the data will not be whole; the reader's next read raises.
  void Abandon();

  // Reader: up to count bytes, waiting for them; 0 at the end after Close.
  // Raises EPipeAbandoned once abandoned.
  std::size_t Read(char* buffer, std::size_t count);
  // Reader: reads no more, and the writer's pushes are refused from now on.
  void Leave();

 private:
  const std::size_t capacity_;
  std::deque<std::vector<char>> blocks_;
  std::size_t queued_ = 0;      // bytes in blocks_
  std::size_t firstRead_ = 0;  // bytes of blocks_.front() already read
  bool closed_ = false;
  bool abandoned_ = false;
  bool left_ = false;
  std::mutex mutex_;
  std::condition_variable changed_;
};

// The reader's end of a pipe as a stream, which leaves the pipe when it ends.
class TPipeInputStream : public TStream {
 public:
  explicit TPipeInputStream(TBytePipe& pipe) : pipe_(pipe) {}
  ~TPipeInputStream() override { pipe_.Leave(); }

  std::int32_t Read(void* buffer, std::int32_t count) override;
  std::int32_t Write(const void* buffer, std::int32_t count) override;
  // Only tells the position (the bytes read); any move raises.
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
  using TStream::Seek;

 private:
  TBytePipe& pipe_;
  std::int64_t read_ = 0;
};

}  // namespace orv
