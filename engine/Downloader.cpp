#include "engine/Downloader.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <memory>
#include <thread>

#include "engine/PassContext.h"
#include "i18n/Texts.h"
#include "support/Backoff.h"
#include "support/Misc.h"
#include "support/RatePacer.h"

namespace orv {

namespace {

// How often a wait for the speed limit looks whether the pass was halted.
constexpr auto kHaltPoll = std::chrono::milliseconds(20);

// Holds the bytes so far to the switch's speed limit of the moment; a
// change of the limit counts from then on. Sleeping here holds the
// transfer's reads back, and so the server's sending.
void HoldToLimit(TRatePacer& pacer, const TTransferSwitch& control, std::size_t bytes) {
  pacer.SetLimit(control.SpeedLimit(), TRatePacer::Clock::now());
  const auto until = TRatePacer::Clock::now() + pacer.Received(bytes, TRatePacer::Clock::now());
  while (TRatePacer::Clock::now() < until && !control.Halted()) {
    std::this_thread::sleep_for(std::min<TRatePacer::Clock::duration>(until - TRatePacer::Clock::now(), kHaltPoll));
    // A limit changed meanwhile counts from the next bytes on.
    if (control.SpeedLimit() != pacer.Limit()) return;
  }
}

// Counts a transfer as open for the switch, for as long as it runs.
class TOpenTransfer {
 public:
  explicit TOpenTransfer(TTransferSwitch* control) : control_(control) {
    if (control_) control_->TransferOpened();
  }
  ~TOpenTransfer() {
    if (control_) control_->TransferClosed();
  }
  TOpenTransfer(const TOpenTransfer&) = delete;
  TOpenTransfer& operator=(const TOpenTransfer&) = delete;

 private:
  TTransferSwitch* control_;
};

}  // namespace

std::string BusyServerCause(long status, std::chrono::milliseconds waited) {
  if (waited.count() == 0)
    return Tr("the server answered with HTTP status {status}: it is busy", {{"status", std::to_string(status)}});
  return Tr("the server stayed busy (HTTP status {status}) through {seconds} seconds of waiting",
            {{"status", std::to_string(status)},
             {"seconds", std::to_string(std::chrono::duration_cast<std::chrono::seconds>(waited).count())}});
}

TDownloader::TDownloader(TPassContext& pass) : pass_(pass), http_(pass.Options().Http) {}

HttpClient::Outcome TDownloader::Transfer(const HttpClient::Request& request, const std::function<void()>& onOpened,
                                          const TBodySink& sink, bool reportProgress, std::int64_t maxBytes,
                                          const std::function<void()>& beforeClosed, TBusyTurn busy) {
  const TPassOptions& options = pass_.Options();
  TBackoff backoff(options.RetryPause, kLongestBusyWait, options.BusyBound);
  for (;;) {
    const HttpClient::Outcome outcome = TransferOnce(request, onOpened, sink, reportProgress, maxBytes, beforeClosed);
    if (!turnedAway_ || cutByPause_) return outcome;
    const std::optional<std::chrono::milliseconds> wait =
        busy == TBusyTurn::WaitOut ? backoff.Next(http_.LastAnswer().retryAfterSeconds) : std::nullopt;
    if (!wait) {
      lastDownloadError_ = BusyServerCause(http_.LastStatus(), backoff.Waited());
      return outcome;
    }
    pass_.WaitBeforeRetry(*wait);
  }
}

HttpClient::Outcome TDownloader::TransferOnce(const HttpClient::Request& request, const std::function<void()>& onOpened,
                                              const TBodySink& sink, bool reportProgress, std::int64_t maxBytes,
                                              const std::function<void()>& beforeClosed) {
  turnedAway_ = false;
  std::int32_t position = static_cast<std::int32_t>(std::min<std::int64_t>(request.from, INT32_MAX));
  lastDownloadSize_ = 0;
  cutByPause_ = false;
  TTransferSwitch* const control = pass_.Options().Switch;
  const unsigned pausesBefore = control ? control->Pauses() : 0;
  TRatePacer pacer(control ? control->SpeedLimit().load() : 0, TRatePacer::Clock::now());
  std::int64_t bodyLimit = maxBytes;
  const auto opened = [&] {
    // A busy server's answer is not the caller's: it is asked again.
    turnedAway_ = BusyStatus(http_.LastStatus());
    if (turnedAway_) return;
    // A server may answer a request for the rest with the whole file.
    const HttpClient::Answer& answer = http_.LastAnswer();
    bodyLimit = answer.status == 206 ? std::max<std::int64_t>(0, maxBytes - answer.rangeStart) : maxBytes;
    onOpened();
  };
  const auto receive = [&](const char* data, std::size_t size) {
    // The transfer may hand over more before it sees the halt itself.
    if (control && control->Halted()) throw ETransferHalted();
    if (turnedAway_) return;  // a busy server's page is no part of the file
    lastDownloadSize_ += static_cast<std::int64_t>(size);
    if (lastDownloadSize_ > bodyLimit)
      throw EOverlongBody(Tr("The server sent more than {size} bytes, more than the file can be",
                             {{"size", std::to_string(bodyLimit)}}));
    CountReceived(static_cast<std::int64_t>(size));
    // Handed on whole: the sink writes in large blocks, and the file gauge
    // follows the byte count, not the size of a write.
    sink(data, size);
    if (reportProgress) {
      const std::int64_t moved = std::int64_t{position} + static_cast<std::int64_t>(size);
      position = static_cast<std::int32_t>(std::min<std::int64_t>(moved, INT32_MAX));
      pass_.Calls().SetFileProgress(position);
    }
    if (control) HoldToLimit(pacer, *control, size);
  };
  HttpClient::Outcome outcome = HttpClient::Outcome::NotOpened;
  {
    const TOpenTransfer open(control);
    try {
      outcome = http_.Get(request, opened, receive);
      lastDownloadError_ = outcome == HttpClient::Outcome::Complete ? std::string() : http_.LastError();
    } catch (const ETransferHalted& error) {
      outcome = http_.LastAnswer().status > 0 ? HttpClient::Outcome::Interrupted : HttpClient::Outcome::NotOpened;
      lastDownloadError_ = error.what();
    } catch (const EOverlongBody& error) {
      // A server that misbehaves so is not asked for more.
      outcome = HttpClient::Outcome::NotOpened;
      lastDownloadError_ = error.what();
    }
    if (beforeClosed) beforeClosed();
  }
  pass_.ThrowIfCancelled();
  cutByPause_ = outcome != HttpClient::Outcome::Complete && control && control->Pauses() != pausesBefore;
  // The file gauge holds what arrived while the pass is paused; a transfer
  // out of the gauges' sight leaves it alone.
  if (reportProgress && !cutByPause_) pass_.Calls().SetFileProgress(0);
  return outcome;
}

void TDownloader::CountReceived(std::int64_t bytes) {
  if (!queueReceived_ || bytes <= 0) return;
  *queueReceived_ += bytes;
  pass_.Calls().SetDownloadedBytes(*queueReceived_);
}

std::string TDownloader::DownloadFailure() const {
  if (!lastDownloadError_.empty()) return lastDownloadError_;
  return Tr("the server answered with HTTP status {status}", {{"status", std::to_string(http_.LastStatus())}});
}

bool TDownloader::DownloadToMemory(const HttpClient::Request& request, std::string& body, bool reportProgress,
                                   std::int64_t maxBytes, TBusyTurn busy) {
  HttpClient::Outcome outcome = HttpClient::Outcome::NotOpened;
  // Cut by a pause: asked for again, whole, once the pass goes on.
  do {
    pass_.Checkpoint();
    body.clear();
    outcome = Transfer(
        request, [] {}, [&](const char* data, std::size_t size) { body.append(data, size); }, reportProgress, maxBytes,
        {}, busy);
  } while (cutByPause_);
  const long status = http_.LastStatus();
  return outcome == HttpClient::Outcome::Complete && (status == 0 || (status >= 200 && status < 300));
}

bool TDownloader::DownloadFile(const std::string& url, const std::string& localFileName, bool reportProgress,
                               std::int64_t maxBytes, TBusyTurn busy) {
  platform::TAnchoredFolder& folder = pass_.Folder();
  std::unique_ptr<TFileStream> file;
  const auto open = [&] { file = folder.CreateNew(localFileName); };
  const auto write = [&](const char* data, std::size_t size) {
    file->WriteBuffer(data, static_cast<std::int32_t>(size));
  };
  HttpClient::Request request;
  request.url = url;
  HttpClient::Outcome outcome = HttpClient::Outcome::NotOpened;
  // Cut by a pause: asked for again, whole, once the pass goes on.
  do {
    pass_.Checkpoint();
    try {
      outcome = Transfer(request, open, write, reportProgress, maxBytes, {}, busy);
      if (file) file->Close();
    } catch (...) {
      file.reset();
      RemoveQuietly(folder, localFileName);
      throw;
    }
    // A partial download is of no use: it goes at once.
    if (outcome == HttpClient::Outcome::Interrupted || cutByPause_) {
      file.reset();
      RemoveQuietly(folder, localFileName);
    }
  } while (cutByPause_);
  return !turnedAway_ && outcome != HttpClient::Outcome::NotOpened && outcome != HttpClient::Outcome::BadUrl;
}

}  // namespace orv
