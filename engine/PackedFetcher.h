#pragma once
// Fetching a queued file's packed copy into its partial download: from the
// servers in turn, going on where an earlier pass or try stopped, a cut
// transfer tried again twice after a wait, a busy server left for the next
// one or, when it is the last, waited for.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/Downloader.h"
#include "engine/PackedFormat.h"
#include "engine/Unpacking.h"
#include "support/Misc.h"

namespace orv {

class TPartialDownload;
class TPassContext;
class TPatchServers;

// An entry's packed file, fetched from the server of the firstAttempt-th
// try on (see TPatchServers::InTurn).
struct TPackedFetch {
  std::string file;  // empty when no server delivered it
  std::int64_t size = 0;
  TPackedFormat format = TPackedFormat::Bzip2;
  std::size_t attempt = 0;
  bool resumed = false;
  std::string cause;         // why the last server failed
  bool unreachable = false;  // no server could be reached: the queue stops
  std::unique_ptr<TUnpackJob> streamed;  // its unpacking, begun while it came
};

// Sees a copy's bytes as they reach its partial download.
class TDownloadTap {
 public:
  virtual ~TDownloadTap() = default;
  // A body begins, at the given byte of the file.
  virtual void Opened(std::int64_t from) = 0;
  virtual void Received(const char* data, std::size_t size) = 0;
};

class TPackedFetcher {
 public:
  TPackedFetcher(TPassContext& pass, TDownloader& downloads, TPatchServers& servers);

  TPackedFetch FetchPacked(const TFieldList& fields, std::size_t firstAttempt);
  // The entry's zstd copy of the given size from the first server in turn;
  // no file when it cannot be had, and the .bz2 file serves.
  // tap, when given, sees the bytes as they come.
  TPackedFetch FetchZstd(const TFieldList& fields, std::int64_t size, TDownloadTap* tap = nullptr);

 private:
  enum class TPartOutcome { Complete, Unreachable, Stalled, Busy, Failed };
  // One server's copy into the partial download, a cut transfer tried again
  // twice after a wait; a stalled one is not. busy: whether a busy server is
  // waited for (Failed once it stays busy too long) or left (Busy).
  TPartOutcome DownloadPart(TPartialDownload& part, const std::string& url, std::int64_t maxBytes, std::string& cause,
                            TDownloadTap* tap = nullptr,
                            TDownloader::TBusyTurn busy = TDownloader::TBusyTurn::WaitOut);

  TPassContext& pass_;
  TDownloader& downloads_;
  TPatchServers& servers_;
};

}  // namespace orv
