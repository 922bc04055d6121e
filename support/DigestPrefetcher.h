#pragma once
// Digests of a list of files computed on every core, ahead of a reader who
// takes them one by one in list order. Each core's helper hashes many files
// at once in the lanes of a TMultiFileDigest, opening them in list order so
// the disk reads ahead what the lanes take next. A bounded window keeps the
// memory flat however long the list is.
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "support/Md5Lanes.h"
#include "support/md5.h"

namespace orv {

class TFileStream;
class TMultiFileDigest;

class TDigestPrefetcher {
 public:
  // openOf(i) opens the i-th entry's file for reading, gives nothing when
  // the entry has no file, or raises; it runs on the helper threads, so it
  // must be safe to call from several. The digest is FileDigest's.
  using OpenOf = std::function<std::unique_ptr<TFileStream>(std::size_t)>;

  // kernel: the MD5 path the helpers take (tests and benchmarks choose one).
  TDigestPrefetcher(std::size_t count, OpenOf openOf, const TMd5LaneKernel& kernel = ChosenMd5Kernel());
  ~TDigestPrefetcher();
  TDigestPrefetcher(const TDigestPrefetcher&) = delete;
  TDigestPrefetcher& operator=(const TDigestPrefetcher&) = delete;

  // The i-th file's digest, nothing when openOf(i) gave no file, or raises
  // again what openOf(i) raised. Entries are taken in increasing order,
  // each once.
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
  std::optional<Slot> Open(std::size_t i, TMultiFileDigest& lanes);
  void Store(std::size_t i, Slot slot);
  bool AwaitedBatchReady() const;

  const std::size_t count_;
  const OpenOf openOf_;
  const TMd5LaneKernel& kernel_;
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
