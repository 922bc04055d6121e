#include "support/platform/HttpClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "i18n/Texts.h"
#include "support/RatePacer.h"
#include "support/platform/HttpHeaders.h"
#include "support/platform/posix/ConnectionCutter.h"
#include "support/platform/posix/CurlOptions.h"

namespace orv {

namespace {

void InitialiseCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
      throw std::runtime_error(Tr("The HTTP library could not be initialised"));
  });
}

// How often a wait for the speed limit looks whether it was cancelled.
constexpr auto kCancelPoll = std::chrono::milliseconds(50);

// State of one Get, reached from the C callbacks. Exceptions must not cross
// libcurl's frames, so they are parked here and rethrown after the transfer.
struct Transfer {
  CURL* curl;
  const HttpClient::OpenedHandler& onOpened;
  const HttpClient::BodyHandler& onBody;
  const std::atomic<bool>* cancelled;
  HttpClient::Answer& answer;
  TRatePacer pacer;
  platform::TAnswerHeaders headers;
  bool opened = false;
  std::exception_ptr error;

  // The answer is told before its first body byte.
  void Open() {
    if (!opened) {
      opened = true;
      long status = 0;
      curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
      answer = headers.Answer(status);
      onOpened();
    }
  }

  // libcurl's own receive limit runs ahead of it by the socket's buffers,
  // a quarter more over a few megabytes on loopback, so the limit is held
  // here too. The wait is cut short by a cancel; libcurl's progress call
  // then ends the transfer.
  void HoldToLimit(std::size_t bytes) {
    const auto until = TRatePacer::Clock::now() + pacer.Received(bytes, TRatePacer::Clock::now());
    while (TRatePacer::Clock::now() < until && !(cancelled && *cancelled))
      std::this_thread::sleep_for(std::min<TRatePacer::Clock::duration>(until - TRatePacer::Clock::now(), kCancelPoll));
  }
};

size_t WriteBody(char* data, size_t size, size_t count, void* userdata) {
  auto& transfer = *static_cast<Transfer*>(userdata);
  const size_t bytes = size * count;
  try {
    transfer.Open();
    transfer.onBody(data, bytes);
    transfer.HoldToLimit(bytes);
    return bytes;
  } catch (...) {
    transfer.error = std::current_exception();
    return 0;  // tells libcurl to abort
  }
}

size_t ReadHeader(char* data, size_t size, size_t count, void* userdata) {
  static_cast<Transfer*>(userdata)->headers.Add(std::string_view(data, size * count));
  return size * count;
}

// The request's own header lines, for the length of one transfer.
class TRequestHeaders {
 public:
  TRequestHeaders(CURL* curl, const HttpClient::Request& request) : curl_(curl) {
    for (const std::string& line : platform::RequestHeaderLines(request)) {
      curl_slist* longer = curl_slist_append(list_, line.c_str());
      if (!longer) throw std::runtime_error(Tr("Out of memory for the request's header lines"));
      list_ = longer;
    }
    curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, list_);
  }
  ~TRequestHeaders() {
    curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, nullptr);
    curl_slist_free_all(list_);
  }
  TRequestHeaders(const TRequestHeaders&) = delete;
  TRequestHeaders& operator=(const TRequestHeaders&) = delete;

 private:
  CURL* curl_;
  curl_slist* list_ = nullptr;
};

// Called by libcurl several times a second, also while nothing arrives.
int CheckCancelled(void* userdata, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const std::atomic<bool>* cancelled = static_cast<Transfer*>(userdata)->cancelled;
  return cancelled && cancelled->load() ? 1 : 0;
}


}  // namespace

struct HttpClient::Handle {
  // Gone after the handle, which closes its connection through it.
  std::unique_ptr<platform::TConnectionCutter> cutter;
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl{nullptr, curl_easy_cleanup};
  char errorBuffer[CURL_ERROR_SIZE] = {};
};

HttpClient::HttpClient() : HttpClient(Options{}) {}

HttpClient::HttpClient(Options options)
    : handle_(std::make_unique<Handle>()), cancelled_(options.cancelled), maxBytesPerSecond_(options.maxBytesPerSecond) {
  InitialiseCurlOnce();
  handle_->curl.reset(curl_easy_init());
  if (!handle_->curl) throw std::runtime_error(Tr("The HTTP library could not create a connection handle"));
  CURL* curl = handle_->curl.get();
  platform::SetTransferRules(curl, options);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, handle_->errorBuffer);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteBody);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, ReadHeader);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, CheckCancelled);
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_MAX_RECV_SPEED_LARGE, static_cast<curl_off_t>(options.maxBytesPerSecond));
  handle_->cutter = std::make_unique<platform::TConnectionCutter>(curl);
}

HttpClient::~HttpClient() = default;

HttpClient::Outcome HttpClient::Get(const Request& request, const OpenedHandler& onOpened,
                                    const BodyHandler& onBody) {
  CURL* curl = handle_->curl.get();
  Transfer transfer{curl, onOpened, onBody, cancelled_, answer_, TRatePacer(maxBytesPerSecond_, TRatePacer::Clock::now()),
                    {}, false, nullptr};
  handle_->errorBuffer[0] = '\0';
  answer_ = Answer();
  lastStalled_ = false;
  if (cancelled_ && *cancelled_) {
    lastError_ = Tr("the transfer was cancelled");
    return Outcome::NotOpened;
  }
  curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
  // The range goes as a header line of our own: libcurl's resume would fail
  // a server that sends the whole file, which is to be taken instead.
  CURLcode code = CURLE_OK;
  {
    const TRequestHeaders headers(curl, request);
    const platform::TConnectionCutter::TWatch watch(*handle_->cutter, cancelled_);
    code = curl_easy_perform(curl);
  }
  if (transfer.error) std::rethrow_exception(transfer.error);

  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  if (status > 0) transfer.Open();  // an empty body still opened the URL
  if (code == CURLE_OK) return Outcome::Complete;

  // A cancel may also end the transfer by shutting its connection down.
  const bool cancelled = code == CURLE_ABORTED_BY_CALLBACK || (cancelled_ && *cancelled_);
  lastError_ = cancelled                                  ? Tr("the transfer was cancelled")
               : handle_->errorBuffer[0] ? std::string(handle_->errorBuffer)
                                         : std::string(curl_easy_strerror(code));
  if (code == CURLE_URL_MALFORMAT || code == CURLE_UNSUPPORTED_PROTOCOL) return Outcome::BadUrl;
  lastStalled_ = transfer.opened && code == CURLE_OPERATION_TIMEDOUT;
  return transfer.opened ? Outcome::Interrupted : Outcome::NotOpened;
}

}  // namespace orv
