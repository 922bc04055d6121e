#pragma once
// Digests of a list of files computed on every core, ahead of a reader who
// takes them one by one in list order. A bounded window keeps the memory
// flat however long the list is.
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "support/md5.h"

namespace orv {

class TDigestPrefetcher {
 public:
  // digestOf(i) gives the i-th file's digest, nothing when the entry has no
  // file, or raises; it runs on the helper threads, so it must be safe to
  // call from several.
  using DigestOf = std::function<std::optional<TMD5Digest>(std::size_t)>;

  TDigestPrefetcher(std::size_t count, DigestOf digestOf);
  ~TDigestPrefetcher();
  TDigestPrefetcher(const TDigestPrefetcher&) = delete;
  TDigestPrefetcher& operator=(const TDigestPrefetcher&) = delete;

  // What digestOf(i) gave, or raises again what it raised. Entries are
  // taken in increasing order, each once.
  std::optional<TMD5Digest> Take(std::size_t i);

 private:
  struct Slot {
    bool ready = false;
    std::optional<TMD5Digest> digest;
    std::exception_ptr error;
  };
  static constexpr std::size_t kWindow = 256;
  // A sleeping reader is woken once this many entries from the one it
  // awaits are ready (or the list ends): one wake-up per batch, not per file.
  static constexpr std::size_t kBatch = 16;

  void Work();
  bool AwaitedBatchReady() const;

  const std::size_t count_;
  const DigestOf digestOf_;
  std::mutex mutex_;
  std::condition_variable readerWake_;
  std::condition_variable helperWake_;
  bool readerSleeping_ = false;
  std::size_t awaited_ = 0;  // the entry a sleeping reader waits for
  int helpersSleeping_ = 0;
  std::vector<Slot> slots_;
  std::size_t next_ = 0;      // the next entry a helper takes up
  std::size_t consumed_ = 0;  // entries the reader has taken
  bool stopping_ = false;
  std::vector<std::thread> helpers_;
};

}  // namespace orv
