#include "engine/PackedFetcher.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <vector>

#include "engine/Downloader.h"
#include "engine/ListEntry.h"
#include "engine/PartialDownload.h"
#include "engine/PassContext.h"
#include "engine/PatchServers.h"
#include "engine/SideList.h"
#include "engine/WorkFolder.h"
#include "i18n/Texts.h"
#include "support/Backoff.h"

namespace orv {

namespace {

// Cut transfers of one file are tried again this many times.
constexpr int kCutRetries = 2;
constexpr std::chrono::milliseconds kLongestCutWait = std::chrono::seconds(10);

}  // namespace

TPackedFetcher::TPackedFetcher(TPassContext& pass, TDownloader& downloads, TPatchServers& servers)
    : pass_(pass), downloads_(downloads), servers_(servers) {}

TPackedFetch TPackedFetcher::FetchPacked(const TFieldList& fields, std::size_t firstAttempt) {
  const std::int32_t size = SizeField(fields, fields[2]);
  TPartialDownload part(pass_.Work(), fields[1], size);
  TPackedFetch fetched;
  // More than the file can be is no part of it.
  if (part.Held() > size) part.Discard();
  if (firstAttempt == 0 && size > 0 && part.Held() == size) {
    // Complete already: a pass stopped before it was unpacked. A wrong sum
    // fetches it again from the start.
    fetched.file = part.File();
    fetched.size = size;
    fetched.resumed = true;
    return fetched;
  }
  fetched.unreachable = true;
  std::vector<std::string> causes;
  // Taken once: a server set aside on the way keeps the later tries' turns.
  const std::vector<std::size_t> order = servers_.Order();
  for (std::size_t attempt = firstAttempt; attempt < order.size(); ++attempt) {
    const std::size_t server = order[attempt];
    if (servers_.Unreachable(server)) continue;
    const std::string url = servers_.PackedUrl(server, fields[2], fields[1]);
    std::string cause;
    // A busy server is waited for only when no other is left to ask.
    const bool othersLeft = std::any_of(order.begin() + static_cast<std::ptrdiff_t>(attempt) + 1, order.end(),
                                        [&](std::size_t other) { return !servers_.Unreachable(other); });
    const TPartOutcome outcome =
        DownloadPart(part, url, BodyLimit(size), cause, nullptr,
                     othersLeft ? TDownloader::TBusyTurn::Leave : TDownloader::TBusyTurn::WaitOut);
    if (outcome == TPartOutcome::Complete) {
      fetched.file = part.File();
      fetched.size = part.Held();
      fetched.attempt = attempt;
      fetched.resumed = part.Resumed();
      fetched.unreachable = false;
      return fetched;
    }
    if (outcome == TPartOutcome::Unreachable) {
      servers_.MarkUnreachable(server);
    } else {
      fetched.unreachable = false;
    }
    // The files after it ask the others first.
    if (outcome == TPartOutcome::Stalled || outcome == TPartOutcome::Busy) servers_.SetAside(server);
    causes.push_back(url + ": " + cause);
  }
  fetched.cause = causes.empty() ? Tr("none of the patch servers can be reached") : JoinText(causes, "; ");
  return fetched;
}

TPackedFetch TPackedFetcher::FetchZstd(const TFieldList& fields, std::int64_t size, TDownloadTap* tap) {
  TPartialDownload part(pass_.Work(), fields[1], SizeField(fields, fields[2]), TPackedFormat::Zstd);
  TPackedFetch fetched;
  fetched.format = TPackedFormat::Zstd;
  if (part.Held() > size) part.Discard();
  fetched.resumed = part.Held() == size;
  std::string cause;
  // Named by its content, so no cache can hold another release's copy under
  // its name, and the side list's sum holds whichever server sends it: it
  // comes from the first server in turn. One that stalls or is busy is left
  // for the .bz2 file from the next.
  const std::size_t server = servers_.InTurn(0);
  const TDownloader::TBusyTurn busy =
      servers_.Count() > 1 ? TDownloader::TBusyTurn::Leave : TDownloader::TBusyTurn::WaitOut;
  if (!fetched.resumed) {
    const TPartOutcome outcome =
        DownloadPart(part, servers_.BaseUrl(server) + ZstdName(fields[1]), size, cause, tap, busy);
    if (outcome == TPartOutcome::Stalled || outcome == TPartOutcome::Busy) servers_.SetAside(server);
    if (outcome != TPartOutcome::Complete) return fetched;
  }
  // The side list's size is exact: any other cannot be the copy it names.
  if (part.Held() != size) {
    part.Discard();
    return fetched;
  }
  fetched.file = part.File();
  fetched.size = size;
  fetched.resumed = fetched.resumed || part.Resumed();
  return fetched;
}

TPackedFetcher::TPartOutcome TPackedFetcher::DownloadPart(TPartialDownload& part, const std::string& url,
                                                          std::int64_t maxBytes, std::string& cause, TDownloadTap* tap,
                                                          TDownloader::TBusyTurn busy) {
  HttpClient& http = downloads_.Http();
  const TPassOptions& options = pass_.Options();
  TBackoff backoff(options.RetryPause, kLongestCutWait, kLongestCutWait * kCutRetries);
  for (int retry = 0;; ++retry) {
    pass_.Checkpoint();
    const HttpClient::Request request = part.RequestFor(url);
    bool opened = false;
    bool usable = false;
    std::string misfit;
    const auto open = [&] {
      opened = true;
      const HttpClient::Answer& answer = http.LastAnswer();
      usable = answer.status >= 200 && answer.status < 300;
      if (!usable) return;
      try {
        part.Open(answer, url);
      } catch (const EAnswerDoesNotFit& error) {
        usable = false;
        misfit = error.what();
        return;
      }
      if (tap) tap->Opened(answer.status == 206 ? answer.rangeStart : 0);
    };
    const auto write = [&](const char* data, std::size_t size) {
      if (!usable) return;
      part.Write(data, size);
      if (tap) tap->Received(data, size);
    };
    // A cancel, or a file that cannot be written, leaves what arrived.
    const HttpClient::Outcome outcome =
        downloads_.Transfer(request, open, write, true, maxBytes, [&] { part.Close(); }, busy);
    if (downloads_.CutByPause()) {
      --retry;  // no failure: the rest is asked for once the pass goes on
      continue;
    }
    const long status = http.LastStatus();
    if (outcome == HttpClient::Outcome::Complete && usable) return TPartOutcome::Complete;
    if (downloads_.TurnedAway()) {
      cause = downloads_.LastError();
      return busy == TDownloader::TBusyTurn::Leave ? TPartOutcome::Busy : TPartOutcome::Failed;
    }
    if (outcome == HttpClient::Outcome::BadUrl) {
      // The entry's own name, not the server: the other entries go on.
      cause = downloads_.LastError();
      return TPartOutcome::Failed;
    }
    if (!misfit.empty() || status == 416) {
      // What is held does not go on into what the server has: from the start.
      part.Discard();
      cause = misfit.empty() ? Tr("the server refused to send the rest of the file from byte {byte}",
                                  {{"byte", std::to_string(request.from)}})
                             : misfit;
    } else if (outcome == HttpClient::Outcome::NotOpened) {
      // Unreachable, or a body refused as too long, which is not kept.
      if (opened) part.Discard();
      cause = downloads_.LastError();
      return TPartOutcome::Unreachable;
    } else if (!usable) {
      cause = Tr("the server answered with HTTP status {status}", {{"status", std::to_string(status)}});
      return TPartOutcome::Failed;
    } else {
      cause = downloads_.LastError();  // cut off: the next try asks for the rest
      // A server that answers, then sends nothing, is not waited for again
      // while another may send the file.
      if (http.LastStalled() && servers_.Count() > 1) return TPartOutcome::Stalled;
    }
    const std::optional<std::chrono::milliseconds> wait = backoff.Next();
    if (retry == kCutRetries || !wait) return TPartOutcome::Failed;
    pass_.WaitBeforeRetry(*wait);
  }
}

}  // namespace orv
