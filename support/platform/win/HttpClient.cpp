// The HTTP layer through WinInet, the system's Internet client: its proxy
// settings apply, nothing is taken from or put into its cache, and our own
// time rules cut a transfer whose blocking calls would wait too long.
#include "support/platform/HttpClient.h"

#include <windows.h>
#include <wininet.h>

#include <algorithm>
#include <cwctype>
#include <optional>
#include <vector>

#include "support/platform/win/TransferWatch.h"
#include "support/platform/win/WideText.h"
#include "support/platform/win/WindowsError.h"

namespace orv {

namespace {

constexpr DWORD kReadSize = 64 * 1024;
constexpr DWORD kRequestFlags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_PRAGMA_NOCACHE |
                                INTERNET_FLAG_NO_COOKIES | INTERNET_FLAG_NO_UI | INTERNET_FLAG_KEEP_CONNECTION;

class TInternetHandle {
 public:
  explicit TInternetHandle(HINTERNET handle = nullptr) : handle_(handle) {}
  ~TInternetHandle() { Reset(); }
  TInternetHandle(const TInternetHandle&) = delete;
  TInternetHandle& operator=(const TInternetHandle&) = delete;
  HINTERNET get() const { return handle_; }
  void Reset(HINTERNET handle = nullptr) {
    if (handle_) InternetCloseHandle(handle_);
    handle_ = handle;
  }
  // For a handle that was closed elsewhere.
  void Forget() { handle_ = nullptr; }

 private:
  HINTERNET handle_;
};

// Moves the time rules along as WinInet reports each step of a request; the
// request's context is its watch.
void CALLBACK OnStatus(HINTERNET, DWORD_PTR context, DWORD status, void*, DWORD) {
  auto* watch = reinterpret_cast<platform::TTransferWatch*>(context);
  if (!watch) return;
  switch (status) {
    case INTERNET_STATUS_RESOLVING_NAME:
    case INTERNET_STATUS_CONNECTING_TO_SERVER:
      watch->Connecting();
      break;
    case INTERNET_STATUS_CONNECTED_TO_SERVER:
    case INTERNET_STATUS_REQUEST_SENT:
    case INTERNET_STATUS_RESPONSE_RECEIVED:
      watch->Waiting();
      break;
    default:
      break;
  }
}

bool IsHttpUrl(const std::string& url) {
  std::string scheme = url.substr(0, url.find(':'));
  std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
  return scheme == "http" || scheme == "https";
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

}  // namespace

struct HttpClient::Handle {
  Options options;
  // Reused by every request, so that WinInet keeps the connection; made
  // anew after a cancelled transfer closed it.
  TInternetHandle session;
};

HttpClient::HttpClient() : HttpClient(Options{}) {}

HttpClient::HttpClient(Options options) : handle_(std::make_unique<Handle>()) {
  handle_->options = std::move(options);
}

HttpClient::~HttpClient() = default;

HttpClient::Outcome HttpClient::Get(const std::string& url, const OpenedHandler& onOpened,
                                    const BodyHandler& onBody) {
  lastError_.clear();
  if (!IsHttpUrl(url)) {
    lastError_ = "Only http and https URLs are fetched, not \"" + url + "\"";
    return Outcome::NotOpened;
  }
  TInternetHandle& session = handle_->session;
  if (!session.get()) {
    session.Reset(InternetOpenW(platform::Widen(handle_->options.userAgent).c_str(), INTERNET_OPEN_TYPE_PRECONFIG,
                                nullptr, nullptr, 0));
    if (!session.get()) {
      lastError_ = "The Internet client cannot start: " + platform::WindowsErrorText(GetLastError());
      return Outcome::NotOpened;
    }
    InternetSetStatusCallbackW(session.get(), OnStatus);
  }

  // Cancelling closes the session, which ends whatever call is blocked on
  // it or on the request made from it.
  const HINTERNET sessionHandle = session.get();
  platform::TTransferWatch watch(std::chrono::seconds(handle_->options.connectTimeoutSeconds),
                                 std::chrono::seconds(handle_->options.stallTimeoutSeconds),
                                 [sessionHandle] { InternetCloseHandle(sessionHandle); });
  TInternetHandle request;
  const auto endWith = [&](Outcome outcome, DWORD error) {
    watch.Stop();
    if (!watch.Reason().empty()) {
      request.Forget();  // closed with the session
      session.Forget();
      lastError_ = watch.Reason();
      // A cut body can look complete to WinInet.
      return outcome == Outcome::NotOpened ? outcome : Outcome::Interrupted;
    }
    if (outcome != Outcome::Complete && lastError_.empty()) lastError_ = platform::WindowsErrorText(error);
    return outcome;
  };

  request.Reset(InternetOpenUrlW(sessionHandle, platform::Widen(url).c_str(), nullptr, 0, kRequestFlags,
                                 reinterpret_cast<DWORD_PTR>(&watch)));
  if (!request.get()) return endWith(Outcome::NotOpened, GetLastError());
  watch.Waiting();
  try {
    onOpened();
    const std::optional<std::uint64_t> length = AnnouncedLength(request.get());
    std::vector<char> buffer(kReadSize);
    std::uint64_t received = 0;
    for (;;) {
      DWORD count = 0;
      if (!InternetReadFile(request.get(), buffer.data(), kReadSize, &count))
        return endWith(Outcome::Interrupted, GetLastError());
      if (count == 0) break;
      watch.Received(count);
      received += count;
      onBody(buffer.data(), count);
    }
    // WinInet reports a connection that closed early as the body's end.
    if (length && received < *length) {
      lastError_ = "The connection closed after " + std::to_string(received) + " of " + std::to_string(*length) +
                   " bytes";
      return endWith(Outcome::Interrupted, ERROR_SUCCESS);
    }
  } catch (...) {
    endWith(Outcome::Interrupted, ERROR_SUCCESS);
    throw;
  }
  return endWith(Outcome::Complete, ERROR_SUCCESS);
}

}  // namespace orv
