#include "support/platform/HttpClient.h"

#include <curl/curl.h>

#include <exception>
#include <mutex>
#include <stdexcept>

namespace orv {

namespace {

void InitialiseCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
      throw std::runtime_error("The HTTP library could not be initialised");
  });
}

// State of one Get, reached from the C callbacks. Exceptions must not cross
// libcurl's frames, so they are parked here and rethrown after the transfer.
struct Transfer {
  const HttpClient::OpenedHandler& onOpened;
  const HttpClient::BodyHandler& onBody;
  bool opened = false;
  std::exception_ptr error;

  void Open() {
    if (!opened) {
      opened = true;
      onOpened();
    }
  }
};

size_t WriteBody(char* data, size_t size, size_t count, void* userdata) {
  auto& transfer = *static_cast<Transfer*>(userdata);
  const size_t bytes = size * count;
  try {
    transfer.Open();
    transfer.onBody(data, bytes);
    return bytes;
  } catch (...) {
    transfer.error = std::current_exception();
    return 0;  // tells libcurl to abort
  }
}

}  // namespace

struct HttpClient::Handle {
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl{nullptr, curl_easy_cleanup};
  char errorBuffer[CURL_ERROR_SIZE] = {};
};

HttpClient::HttpClient() : HttpClient(Options{}) {}

HttpClient::HttpClient(Options options) : handle_(std::make_unique<Handle>()) {
  InitialiseCurlOnce();
  handle_->curl.reset(curl_easy_init());
  if (!handle_->curl) throw std::runtime_error("The HTTP library could not create a connection handle");
  CURL* curl = handle_->curl.get();
  curl_easy_setopt(curl, CURLOPT_USERAGENT, options.userAgent.c_str());
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, options.connectTimeoutSeconds);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, options.stallTimeoutSeconds);
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);  // the pass runs on a worker thread
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, handle_->errorBuffer);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteBody);
}

HttpClient::~HttpClient() = default;

HttpClient::Outcome HttpClient::Get(const std::string& url, const OpenedHandler& onOpened,
                                    const BodyHandler& onBody) {
  CURL* curl = handle_->curl.get();
  Transfer transfer{onOpened, onBody, false, nullptr};
  handle_->errorBuffer[0] = '\0';
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
  const CURLcode code = curl_easy_perform(curl);
  if (transfer.error) std::rethrow_exception(transfer.error);

  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  if (status > 0) transfer.Open();  // an empty body still opened the URL
  if (code == CURLE_OK) return Outcome::Complete;

  lastError_ = handle_->errorBuffer[0] ? handle_->errorBuffer : curl_easy_strerror(code);
  return transfer.opened ? Outcome::Interrupted : Outcome::NotOpened;
}

}  // namespace orv
