#include "engine/PackedPrefetcher.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>

#include "i18n/Texts.h"
#include "engine/ListEntry.h"
#include "engine/PartialDownload.h"
#include "engine/PassContext.h"
#include "engine/PatchServers.h"
#include "engine/QueuePlan.h"
#include "engine/SideList.h"
#include "engine/WorkFolder.h"
#include "support/TransferSwitch.h"
#include "support/platform/HttpTransfers.h"

namespace orv {

namespace {

// Requests under way at once: enough to hide the round trips of small
// files, few enough not to crowd a server.
constexpr std::size_t kInFlight = 8;
// Entries asked for ahead of the one the pass is at: what waits on the disk.
constexpr std::size_t kAhead = 16;
// Larger files gain nothing from company and would crowd the disk.
constexpr std::int32_t kLargestAhead = std::int32_t{4} << 20;
constexpr auto kWaitStep = std::chrono::milliseconds(16);

}  // namespace

struct TPackedPrefetcher::TAhead {
  // packedSize: the zstd copy's listed size when format is zstd.
  TAhead(TWorkFolder& work, const std::string& sum, std::int32_t size, TPackedFormat format, std::int64_t packedSize)
      : part(work, sum, size, format),
        maxBytes(format == TPackedFormat::Zstd ? packedSize : BodyLimit(size)) {}

  // The transfer's own until it has ended.
  TPartialDownload part;
  const std::int64_t maxBytes;
  std::string url;
  std::size_t server = 0;
  bool usable = false;
  long errorStatus = 0;
  std::atomic<std::int64_t> received{0};
  // Under the prefetcher's mutex.
  bool ended = false;
  bool whole = false;
  bool stalled = false;
};

TPackedPrefetcher::TPackedPrefetcher(TPassContext& pass, const TPatchServers& servers, const TQueuePlan& plan,
                                     const std::vector<std::string>& queue)
    : pass_(pass), servers_(servers), plan_(plan), queue_(queue) {}

TPackedPrefetcher::~TPackedPrefetcher() {
  transfers_.reset();
  // What came ahead for entries the pass never reached goes: a stopped pass
  // leaves only what arrived of the file it was fetching.
  for (const auto& [i, ahead] : ahead_) {
    try {
      ahead->part.Discard();
    } catch (const std::exception&) {
      // the next pass's working folder clears what is not listed
    }
  }
}

TPrefetched TPackedPrefetcher::Take(std::size_t i, const std::function<void(std::int64_t)>& onWait) {
  if (i > 0) AskAhead(i);
  std::shared_ptr<TAhead> ahead;
  {
    const std::lock_guard lock(mutex_);
    const auto found = ahead_.find(i);
    if (found == ahead_.end()) return {};
    // The pass's own from now on: what arrives of it stays, also if the pass stops.
    ahead = found->second;
    ahead_.erase(found);
  }
  for (;;) {
    {
      std::unique_lock lock(mutex_);
      if (ended_.wait_for(lock, kWaitStep, [&] { return ahead->ended; })) break;
    }
    onWait(ahead->received.load());
  }
  TPrefetched taken;
  {
    const std::lock_guard lock(mutex_);
    taken.stalled = ahead->stalled;
    if (ahead->whole) {
      taken.file = ahead->part.File();
      taken.size = ahead->part.Held();
    }
  }
  if (ahead->usable) taken.received = ahead->received.load();
  taken.server = ahead->server;
  taken.errorStatus = ahead->errorStatus;
  taken.url = ahead->url;
  return taken;
}

void TPackedPrefetcher::AskAhead(std::size_t from) {
  const std::size_t until = std::min(queue_.size(), from + 1 + kAhead);
  for (; next_ < until; ++next_) {
    try {
      if (next_ <= from) {
        // The pass's own to fetch: nothing ahead may take its content's name.
        contents_.insert(ContentKey(EntryFields(queue_[next_])));
      } else if (Eligible(next_)) {
        Begin(next_);
      }
    } catch (const std::exception&) {
      // not asked ahead: the pass fetches it in its turn
    }
  }
}

TPackedFormat TPackedPrefetcher::FormatOf(const TFieldList& fields) const {
  return plan_.ZstdFor(fields) ? TPackedFormat::Zstd : TPackedFormat::Bzip2;
}

bool TPackedPrefetcher::Eligible(std::size_t i) {
  try {
    const TFieldList fields = EntryFields(queue_[i]);
    const std::int32_t size = SizeField(fields, queue_[i]);
    // Each content once: a later entry of it is copied from the first once
    // that is in place, or fetched by the pass, never ahead under its name.
    if (!contents_.insert(ContentKey(fields)).second) return false;
    const TTransferSwitch* control = pass_.Options().Switch;
    const std::atomic<bool>* halted = pass_.Options().Http.cancelled;
    const std::int64_t packed = plan_.ZstdFor(fields).value_or(size);
    if (refused_ || size <= 0 || packed > kLargestAhead || (halted && *halted) ||
        pass_.Options().Http.maxBytesPerSecond != 0 ||
        (control && control->SpeedLimit() != 0) || servers_.Unreachable(servers_.InTurn(0)))
      return false;
    return !plan_.DeltaFor(pass_.LocalPath(fields[2]));
  } catch (const std::exception&) {
    return false;  // the pass meets the entry's fault in its turn
  }
}

void TPackedPrefetcher::Begin(std::size_t i) {
  const TFieldList fields = EntryFields(queue_[i]);
  const std::optional<std::int64_t> zstd = plan_.ZstdFor(fields);
  auto ahead = std::make_shared<TAhead>(pass_.Work(), fields[1], SizeField(fields, queue_[i]), FormatOf(fields),
                                        zstd.value_or(0));
  // What an earlier try left is gone on with by the pass, from where it stopped.
  if (ahead->part.Held() != 0) return;
  // From the first server in turn, as the pass asks for it.
  ahead->server = servers_.InTurn(0);
  ahead->url = zstd ? servers_.BaseUrl(ahead->server) + ZstdName(fields[1])
                    : servers_.PackedUrl(ahead->server, fields[2], fields[1]);
  const HttpClient::Request request = ahead->part.RequestFor(ahead->url);
  if (!transfers_) transfers_ = std::make_unique<platform::HttpTransfers>(pass_.Options().Http, kInFlight);
  {
    const std::lock_guard lock(mutex_);
    ahead_[i] = ahead;
  }
  TTransferSwitch* const control = pass_.Options().Switch;
  if (control) control->TransferOpened();
  platform::HttpTransfers::Handlers handlers;
  handlers.onOpened = [this, ahead](const HttpClient::Answer& answer) {
    // A partial body or an error page is left to the pass, which judges it.
    const bool usable = answer.status >= 200 && answer.status < 300 && answer.status != 206;
    if (!usable) refused_ = true;
    if (answer.status < 200 || answer.status >= 300) ahead->errorStatus = answer.status;
    if (usable) ahead->part.Open(answer, ahead->url);
    ahead->usable = usable;
  };
  handlers.onBody = [ahead](const char* data, std::size_t size) {
    const std::int64_t received = ahead->received += static_cast<std::int64_t>(size);
    if (received > ahead->maxBytes)
      throw std::runtime_error(Tr("The server sent more than {size} bytes, more than the file can be",
                                  {{"size", std::to_string(ahead->maxBytes)}}));
    if (ahead->usable) ahead->part.Write(data, size);
  };
  handlers.onEnded = [this, ahead, control](const platform::HttpTransfers::Ending& ending) {
    bool closed = true;
    try {
      // Written before the transfer counts as closed.
      ahead->part.Close(ending.outcome == HttpClient::Outcome::Complete);
    } catch (const std::exception&) {
      closed = false;
    }
    const std::atomic<bool>* halted = pass_.Options().Http.cancelled;
    const bool whole = ending.outcome == HttpClient::Outcome::Complete && ahead->usable && closed;
    if (!whole && !(halted && *halted)) refused_ = true;
    {
      const std::lock_guard lock(mutex_);
      ahead->whole = whole;
      ahead->stalled = ending.stalled;
      ahead->ended = true;
    }
    ended_.notify_all();
    if (control) control->TransferClosed();
  };
  transfers_->Start(request, std::move(handlers));
}

}  // namespace orv
