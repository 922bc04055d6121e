#pragma once
// MD5 digests of many files at once, one file per lane of an MD5 lane
// kernel: a job manager that gives a lane the next waiting file as soon as
// its file ends. Each lane's state and tail are handled as TMD5Context does,
// so each digest is the one FileDigest gives (the digest of empty input for
// a source that is no regular file, fails a read, or shrinks meanwhile; a
// source that grows is read no further than its length when handed over).
//
// One thread drives it; several instances run side by side on the cores.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "support/DigestSource.h"
#include "support/Md5Lanes.h"
#include "support/md5.h"

namespace orv {

class TMultiFileDigest {
 public:
  struct TFinished {
    std::size_t id;
    TMD5Digest digest;
  };
  // Lanes read their files in pieces of this size.
  static constexpr std::size_t kPieceSize = std::size_t{64} << 10;

  explicit TMultiFileDigest(const TMd5LaneKernel& kernel = ChosenMd5Kernel());
  ~TMultiFileDigest();
  TMultiFileDigest(const TMultiFileDigest&) = delete;
  TMultiFileDigest& operator=(const TMultiFileDigest&) = delete;

  // Room for another source: as many may wait as there are lanes, so a lane
  // that ends finds the next file opened and its reading begun.
  bool HasRoom() const noexcept { return Busy() < 2 * lanes_.size(); }
  bool Idle() const noexcept { return Busy() == 0; }
  // Takes the source over; its digest comes out of Step under id.
  void Add(std::size_t id, std::unique_ptr<TDigestSource> source);
  // Hashes a piece of every busy lane, and appends the files that ended.
  void Step(std::vector<TFinished>& finished);

 private:
  struct TLane {
    std::size_t id = 0;
    std::unique_ptr<TDigestSource> source;  // none: the lane is free
    std::uint64_t length = 0;
    std::uint64_t read = 0;    // bytes read from the source
    std::uint64_t hashed = 0;  // bytes through the kernel, whole blocks
    std::uint8_t* buffer = nullptr;
    std::size_t begin = 0, end = 0;  // the read bytes not yet hashed
    std::size_t Waiting() const noexcept { return end - begin; }
  };
  struct TWaiting {
    std::size_t id;
    std::unique_ptr<TDigestSource> source;
    std::optional<std::uint64_t> length;
  };

  std::size_t Busy() const noexcept;
  void Settle(std::vector<TFinished>& finished);
  bool TakeUp(TLane& lane, std::size_t index, std::vector<TFinished>& finished);
  bool Refill(TLane& lane) noexcept;
  void Finish(TLane& lane, std::size_t index, bool whole, std::vector<TFinished>& finished);
  void Hash();
  void HashAlone(TLane& lane, std::size_t index) noexcept;
  std::uint32_t& Word(std::size_t word, std::size_t lane) noexcept { return state_[word * lanes_.size() + lane]; }

  const TMd5LaneKernel& kernel_;
  std::vector<TLane> lanes_;
  std::deque<TWaiting> waiting_;
  std::unique_ptr<std::uint8_t[]> buffers_;  // one piece per lane, then zeros for idle lanes
  std::unique_ptr<std::uint32_t[]> state_;
  std::unique_ptr<std::uint32_t[]> scratch_;
};

}  // namespace orv
