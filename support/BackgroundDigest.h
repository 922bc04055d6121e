#pragma once
// The MD5 sum of bytes that come in blocks, taken on a thread of its own so
// that a fast decoder is not held back by the sum: each block is copied
// into a small ring and summed there, in order. Worth a thread for large
// files only; TDigestingStream starts one when a file has grown large.
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

#include "support/md5.h"

namespace orv {

class TBackgroundDigest {
 public:
  // Goes on from the sum of the bytes so far.
  explicit TBackgroundDigest(const TMD5Context& start);
  // Ends the thread; a sum not finished is dropped.
  ~TBackgroundDigest();
  TBackgroundDigest(const TBackgroundDigest&) = delete;
  TBackgroundDigest& operator=(const TBackgroundDigest&) = delete;

  // Copies the bytes into the ring, waiting while it is full.
  void Update(const void* data, std::size_t length);
  // Waits until every byte is summed, then returns the sum.
  TMD5Digest Finish();

 private:
  struct TSlot {
    std::vector<char> bytes;
    std::size_t length = 0;
  };
  void Run();

  TMD5Context context_;  // the thread's alone while it runs
  std::vector<TSlot> slots_;
  std::size_t next_ = 0;    // the slot the next bytes go to
  std::size_t filled_ = 0;  // slots waiting for the thread
  bool ending_ = false;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::thread thread_;
};

}  // namespace orv
