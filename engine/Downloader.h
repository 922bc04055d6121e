#pragma once
// The pass's downloads: into memory or a new file of the game folder, the
// file gauge following the bytes, a body longer than allowed cut off, and
// the queue's downloaded bytes counted for the front end while it runs.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "i18n/Texts.h"
#include "support/Exception.h"
#include "support/platform/HttpClient.h"

namespace orv {

class TPassContext;

// A transfer halted by a pause or a cancel: no byte is taken after it.
class ETransferHalted : public Exception {
 public:
  ETransferHalted() : Exception(Tr("the transfer was halted")) {}
};

// A server that sends more than it should, perhaps without end.
class EOverlongBody : public Exception {
 public:
  using Exception::Exception;
};

// Why a transfer gave up on a busy server that answered status, after
// waiting for it that long in all.
std::string BusyServerCause(long status, std::chrono::milliseconds waited);

class TDownloader {
 public:
  explicit TDownloader(TPassContext& pass);

  // What a transfer does when the server answers that it is busy (503,
  // 429): waits as it asks, or with a growing back-off, and asks again,
  // until the waits pass the pass's BusyBound; or leaves at once, for
  // another server to be asked.
  enum class TBusyTurn { WaitOut, Leave };

  // File names are relative to the game folder and "/"-separated. A body
  // longer than maxBytes is cut off and discarded, and the download counts
  // as failed, as does a busy server's answer.
  bool DownloadFile(const std::string& url, const std::string& localFileName, bool reportProgress,
                    std::int64_t maxBytes, TBusyTurn busy = TBusyTurn::WaitOut);
  // Downloads into memory; false when the body did not arrive whole or the
  // server answered with an error status.
  bool DownloadToMemory(const HttpClient::Request& request, std::string& body, bool reportProgress,
                        std::int64_t maxBytes, TBusyTurn busy = TBusyTurn::WaitOut);
  using TBodySink = std::function<void(const char* data, std::size_t size)>;
  // maxBytes bounds the whole file: a partial answer's body may take what
  // is left of it after the byte the answer starts at, a whole one all of
  // it. The file gauge starts at the bytes the request skips. beforeClosed runs
  // once the transfer has ended, while it still counts as open: what it
  // writes is in place before a pause sees the transfer closed. A busy
  // answer reaches neither onOpened nor sink; when the transfer ends on one,
  // TurnedAway() says so.
  HttpClient::Outcome Transfer(const HttpClient::Request& request, const std::function<void()>& onOpened,
                               const TBodySink& sink, bool reportProgress, std::int64_t maxBytes,
                               const std::function<void()>& beforeClosed = {}, TBusyTurn busy = TBusyTurn::WaitOut);
  // Whether the last transfer ended on a busy server's answer.
  bool TurnedAway() const { return turnedAway_; }

  // Whether the last transfer was cut by a pause of the pass: it is to be
  // asked for again once the pass goes on, and is no failure.
  bool CutByPause() const { return cutByPause_; }

  // Why the last download failed, for a message.
  std::string DownloadFailure() const;
  // Empty when the last transfer was complete.
  const std::string& LastError() const { return lastDownloadError_; }
  HttpClient& Http() { return http_; }

  // The queue's downloads are counted from 0 until StopCounting.
  void StartCounting() { queueReceived_ = 0; }
  void StopCounting() { queueReceived_.reset(); }
  // Bytes of the queue's that arrived by another way, counted now.
  void CountReceived(std::int64_t bytes);
  std::int64_t QueueReceived() const { return queueReceived_.value_or(0); }

 private:
  HttpClient::Outcome TransferOnce(const HttpClient::Request& request, const std::function<void()>& onOpened,
                                   const TBodySink& sink, bool reportProgress, std::int64_t maxBytes,
                                   const std::function<void()>& beforeClosed);

  TPassContext& pass_;
  HttpClient http_;
  std::string lastDownloadError_;
  std::int64_t lastDownloadSize_ = 0;
  bool cutByPause_ = false;
  bool turnedAway_ = false;
  // The bytes of the queue's downloads so far, while the queue runs.
  std::optional<std::int64_t> queueReceived_;
};

}  // namespace orv
