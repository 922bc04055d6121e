// The HTTP layer through WinInet, the system's Internet client: its proxy
// settings apply, and nothing is taken from or put into its cache.
//
// WinInet's calls block, and a blocked call is not reliably ended by closing
// its handle (Wine ignores that, and WinInet's own receive time-out as
// well). So each transfer runs on a thread of its own that hands the body
// over in blocks, and the caller waits for each block only as long as our
// time rules allow; a transfer given up is left to end on its own thread
// when its connection does.
#include "support/platform/HttpClient.h"

#include <windows.h>
#include <wininet.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "i18n/Texts.h"
#include "support/RatePacer.h"
#include "support/platform/HttpHeaders.h"
#include "support/platform/win/TransferDeadline.h"
#include "support/platform/win/WideText.h"
#include "support/platform/win/WindowsError.h"

namespace orv {

namespace {

constexpr DWORD kBlockSize = 64 * 1024;
// Blocks read ahead of the caller at most.
constexpr std::size_t kBlocksAhead = 4;
// How often a waiting caller looks whether it was cancelled.
constexpr auto kCancelCheck = std::chrono::milliseconds(100);
// WinInet's own cache is neither read nor written. Caches on the way are
// told to ask afresh only for requests that say so (Request::fresh, as a
// header line of ours): packed files, named by their sum, may come from them.
// Validators go as header lines of ours too: holding no copy of its own,
// WinInet then hands a 304 over as it came instead of a body of its cache.
constexpr DWORD kRequestFlags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_NO_COOKIES |
                                INTERNET_FLAG_NO_UI | INTERNET_FLAG_KEEP_CONNECTION;

// What one transfer's thread and its caller share; the thread keeps it
// alive as long as it runs.
class TTransfer {
 public:
  enum class State { Opening, Opened, Ended };

  explicit TTransfer(const HttpClient::Options& options)
      : deadline_(std::chrono::seconds(options.connectTimeoutSeconds),
                  std::chrono::seconds(options.stallTimeoutSeconds), options.stallFloorBytesPerSecond) {}

  // ---- on the transfer's thread
  void Connecting() { Update([this] { deadline_.Connecting(); }); }
  void Waiting() { Update([this] { deadline_.Waiting(); }); }
  void Opened(HttpClient::Answer answer) {
    Update([&] {
      deadline_.Waiting();
      state_ = State::Opened;
      opened_ = true;
      answer_ = std::move(answer);
    });
  }
  // False once the caller has given the transfer up.
  bool Deliver(std::vector<char> block) {
    std::unique_lock lock(mutex_);
    room_.wait(lock, [this] { return blocks_.size() < kBlocksAhead || abandoned_; });
    if (abandoned_) return false;
    deadline_.Received(block.size());
    blocks_.push_back(std::move(block));
    changed_.notify_all();
    return true;
  }
  void End(HttpClient::Outcome outcome, std::string error) {
    Update([&] {
      outcome_ = outcome;
      error_ = std::move(error);
      state_ = State::Ended;
    });
  }
  bool Abandoned() const {
    std::lock_guard lock(mutex_);
    return abandoned_;
  }
  // Handles the caller may close to cut a blocked call short; whoever takes
  // one from here closes it.
  std::atomic<HINTERNET> session{nullptr};
  std::atomic<HINTERNET> request{nullptr};

  // ---- on the caller's thread
  // Waits for the next step. Returns false when the time rules ran out or
  // the caller was cancelled.
  bool WaitForStep(State& state, std::optional<std::vector<char>>& block, const std::atomic<bool>* cancelled) {
    std::unique_lock lock(mutex_);
    for (;;) {
      if (!blocks_.empty()) {
        block = std::move(blocks_.front());
        blocks_.pop_front();
        room_.notify_all();
        state = State::Opened;
        return true;
      }
      if (state_ != state) {
        state = state_;
        return true;
      }
      if (cancelled && *cancelled) return false;
      const auto deadline = deadline_.Deadline();
      changed_.wait_until(lock, std::min(deadline, platform::TTransferDeadline::Clock::now() + kCancelCheck));
      if (platform::TTransferDeadline::Clock::now() >= deadline && blocks_.empty() && state_ == state) return false;
    }
  }
  std::string GiveUp() {
    {
      std::lock_guard lock(mutex_);
      abandoned_ = true;
      room_.notify_all();
    }
    Close(request);
    Close(session);
    std::lock_guard lock(mutex_);
    return deadline_.Reason();
  }
  // Whether the server answered, however the transfer went on.
  bool WasOpened() const {
    std::lock_guard lock(mutex_);
    return opened_;
  }
  HttpClient::Answer Answer() const {
    std::lock_guard lock(mutex_);
    return answer_;
  }
  HttpClient::Outcome Outcome() const {
    std::lock_guard lock(mutex_);
    return outcome_;
  }
  std::string Error() const {
    std::lock_guard lock(mutex_);
    return error_;
  }

  static void Close(std::atomic<HINTERNET>& handle) {
    if (HINTERNET taken = handle.exchange(nullptr)) InternetCloseHandle(taken);
  }

 private:
  template <typename Change>
  void Update(Change change) {
    std::lock_guard lock(mutex_);
    change();
    changed_.notify_all();
  }

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::condition_variable room_;
  platform::TTransferDeadline deadline_;
  State state_ = State::Opening;
  std::deque<std::vector<char>> blocks_;
  bool opened_ = false;
  HttpClient::Answer answer_;
  bool abandoned_ = false;
  HttpClient::Outcome outcome_ = HttpClient::Outcome::NotOpened;
  std::string error_;
};

// WinInet reports each step of a request; the request's context is its
// transfer.
void CALLBACK OnStatus(HINTERNET, DWORD_PTR context, DWORD status, void*, DWORD) {
  auto* transfer = reinterpret_cast<TTransfer*>(context);
  if (!transfer) return;
  switch (status) {
    case INTERNET_STATUS_RESOLVING_NAME:
    case INTERNET_STATUS_CONNECTING_TO_SERVER:
      transfer->Connecting();
      break;
    case INTERNET_STATUS_CONNECTED_TO_SERVER:
    case INTERNET_STATUS_REQUEST_SENT:
    case INTERNET_STATUS_RESPONSE_RECEIVED:
      transfer->Waiting();
      break;
    default:
      break;
  }
}

// The length the answer announces, when it announces one.
std::optional<std::uint64_t> AnnouncedLength(HINTERNET request) {
  wchar_t text[32] = {};
  DWORD size = sizeof text;
  if (!HttpQueryInfoW(request, HTTP_QUERY_CONTENT_LENGTH, text, &size, nullptr)) return std::nullopt;
  wchar_t* end = nullptr;
  const unsigned long long length = std::wcstoull(text, &end, 10);
  if (end == text) return std::nullopt;
  return length;
}

// One header of the answer as text; empty when it did not come.
std::string AnswerHeader(HINTERNET request, DWORD header) {
  char text[512] = {};
  DWORD size = sizeof text - 1;
  if (!HttpQueryInfoA(request, header, text, &size, nullptr)) return {};
  return std::string(text, size);
}

HttpClient::Answer AnswerOf(HINTERNET request) {
  DWORD status = 0;
  DWORD size = sizeof status;
  HttpQueryInfoW(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr);
  platform::TAnswerHeaders headers;
  headers.Add("Content-Range: " + AnswerHeader(request, HTTP_QUERY_CONTENT_RANGE));
  headers.Add("ETag: " + AnswerHeader(request, HTTP_QUERY_ETAG));
  headers.Add("Last-Modified: " + AnswerHeader(request, HTTP_QUERY_LAST_MODIFIED));
  headers.Add("Date: " + AnswerHeader(request, HTTP_QUERY_DATE));
  headers.Add("Retry-After: " + AnswerHeader(request, HTTP_QUERY_RETRY_AFTER));
  return headers.Answer(static_cast<long>(status));
}

// The request's own header lines, each ended by CR LF, as WinInet takes them.
std::wstring RequestHeaders(const HttpClient::Request& request) {
  std::string text;
  for (const std::string& line : platform::RequestHeaderLines(request)) text += line + "\r\n";
  return platform::Widen(text);
}

// The whole transfer, on its own thread.
void Transfer(const std::shared_ptr<TTransfer>& transfer, const std::wstring& agent, const std::wstring& url,
              const std::wstring& headers, std::int64_t maxBytesPerSecond) {
  using Outcome = HttpClient::Outcome;
  HINTERNET session = InternetOpenW(agent.c_str(), INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
  if (!session) {
    transfer->End(Outcome::NotOpened, Tr("The Internet client cannot start: {reason}",
                                         {{"reason", platform::WindowsErrorText(GetLastError())}}));
    return;
  }
  transfer->session = session;
  InternetSetStatusCallbackW(session, OnStatus);
  // The connect rule counts from here: starting the Internet client (its
  // libraries loaded on the first transfer) is no part of connecting.
  transfer->Connecting();
  HINTERNET request =
      InternetOpenUrlW(session, url.c_str(), headers.empty() ? nullptr : headers.c_str(),
                       static_cast<DWORD>(headers.size()), kRequestFlags, reinterpret_cast<DWORD_PTR>(transfer.get()));
  const DWORD openError = GetLastError();
  transfer->request = request;
  if (!request) {
    const bool badUrl = openError == ERROR_INTERNET_INVALID_URL || openError == ERROR_INTERNET_UNRECOGNIZED_SCHEME;
    transfer->End(badUrl ? Outcome::BadUrl : Outcome::NotOpened, platform::WindowsErrorText(openError));
  } else {
    transfer->Opened(AnswerOf(request));
    const std::optional<std::uint64_t> length = AnnouncedLength(request);
    std::uint64_t received = 0;
    // The speed limit holds back the reads: the server's sending waits on
    // the connection's window in turn.
    TRatePacer pacer(maxBytesPerSecond, TRatePacer::Clock::now());
    const auto readSize = static_cast<DWORD>(pacer.ReadSize(kBlockSize));
    for (;;) {
      std::vector<char> block(readSize);
      DWORD count = 0;
      if (!InternetReadFile(request, block.data(), readSize, &count)) {
        transfer->End(Outcome::Interrupted, platform::WindowsErrorText(GetLastError()));
        break;
      }
      if (count == 0) {
        // WinInet reports a connection that closed early as the body's end.
        if (length && received < *length) {
          transfer->End(Outcome::Interrupted,
                        Tr("The connection closed after {received} of {size} bytes",
                           {{"received", std::to_string(received)}, {"size", std::to_string(*length)}}));
        } else {
          transfer->End(Outcome::Complete, "");
        }
        break;
      }
      received += count;
      block.resize(count);
      if (!transfer->Deliver(std::move(block))) break;
      std::this_thread::sleep_for(pacer.Received(count, TRatePacer::Clock::now()));
      if (transfer->Abandoned()) break;
    }
  }
  TTransfer::Close(transfer->request);
  TTransfer::Close(transfer->session);
}

DWORD WINAPI RunTransferThread(void* parameter) {
  const std::unique_ptr<std::function<void()>> run(static_cast<std::function<void()>*>(parameter));
  (*run)();
  return 0;
}

// Runs a transfer on a system thread that nobody joins. Not std::thread's
// detach(): MinGW's thread library can fail it for a thread that has
// already ended (a refused connection ends at once), and a failed detach
// ends the whole process.
void StartTransferThread(std::function<void()> run) {
  auto owned = std::make_unique<std::function<void()>>(std::move(run));
  HANDLE thread = CreateThread(nullptr, 0, RunTransferThread, owned.get(), 0, nullptr);
  if (!thread) {
    throw std::runtime_error(
        Tr("A transfer cannot start: {reason}", {{"reason", platform::WindowsErrorText(GetLastError())}}));
  }
  owned.release();
  CloseHandle(thread);
}

// WinInet would send a URL's characters outside ASCII in the system's code
// page; the server names its files in UTF-8, so their bytes go escaped.
std::string EscapedUrl(const std::string& url) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string escaped;
  for (const char c : url) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte > 0x20 && byte < 0x7f) {
      escaped += c;
    } else {
      escaped += {'%', kHex[byte >> 4], kHex[byte & 15]};
    }
  }
  return escaped;
}

bool IsHttpUrl(const std::string& url) {
  std::string scheme = url.substr(0, url.find(':'));
  std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
  return scheme == "http" || scheme == "https";
}

}  // namespace

struct HttpClient::Handle {
  Options options;
};

HttpClient::HttpClient() : HttpClient(Options{}) {}

HttpClient::HttpClient(Options options)
    : handle_(std::make_unique<Handle>()), cancelled_(options.cancelled), maxBytesPerSecond_(options.maxBytesPerSecond) {
  handle_->options = std::move(options);
}

HttpClient::~HttpClient() = default;

HttpClient::Outcome HttpClient::Get(const Request& request, const OpenedHandler& onOpened,
                                    const BodyHandler& onBody) {
  const std::string& url = request.url;
  lastError_.clear();
  answer_ = Answer();
  lastStalled_ = false;
  if (cancelled_ && *cancelled_) {
    lastError_ = Tr("the transfer was cancelled");
    return Outcome::NotOpened;
  }
  if (!IsHttpUrl(url)) {
    lastError_ = Tr("Only http and https URLs are fetched, not \"{url}\"", {{"url", url}});
    return Outcome::BadUrl;
  }
  auto transfer = std::make_shared<TTransfer>(handle_->options);
  StartTransferThread([transfer, agent = platform::Widen(handle_->options.userAgent),
                       wideUrl = platform::Widen(EscapedUrl(url)), headers = RequestHeaders(request),
                       limit = maxBytesPerSecond_] { Transfer(transfer, agent, wideUrl, headers, limit); });

  TTransfer::State state = TTransfer::State::Opening;
  bool opened = false;
  try {
    for (;;) {
      std::optional<std::vector<char>> block;
      if (!transfer->WaitForStep(state, block, cancelled_)) {
        lastError_ = transfer->GiveUp();
        // Given up on the time rules: once answered, only the stall rule holds.
        lastStalled_ = opened && !(cancelled_ && *cancelled_);
        if (cancelled_ && *cancelled_) lastError_ = Tr("the transfer was cancelled");
        answer_ = transfer->Answer();
        return opened ? Outcome::Interrupted : Outcome::NotOpened;
      }
      if (!opened && transfer->WasOpened()) {
        opened = true;
        answer_ = transfer->Answer();
        onOpened();
      }
      if (block) onBody(block->data(), block->size());
      if (state == TTransfer::State::Ended && !block) break;
    }
  } catch (...) {
    transfer->GiveUp();
    throw;
  }
  lastError_ = transfer->Error();
  answer_ = transfer->Answer();
  return transfer->Outcome();
}

}  // namespace orv
