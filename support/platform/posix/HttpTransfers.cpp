// POSIX implementation of HttpTransfers: libcurl's multi interface on one
// thread, connections kept alive between requests and shared by several
// requests at once where the server speaks HTTP/2.
#include "support/platform/HttpTransfers.h"

#include <curl/curl.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "i18n/Texts.h"
#include "support/platform/HttpHeaders.h"
#include "support/platform/posix/CurlOptions.h"

namespace orv::platform {

namespace {

// How long the thread sleeps at most while the connections are quiet: the
// delay before it sees a cancel.
constexpr int kPollMilliseconds = 10;
// 256 KiB, passed to each handle as CURLOPT_BUFFERSIZE so that each write callback can bring a
// larger piece of the body.
constexpr long kReceiveBuffer = 256L << 10;

using TQueued = HttpTransfers::TQueued;

// A failed socket() returns -1, which libcurl takes as the open failing.
curl_socket_t OpenSocket(void*, curlsocktype, curl_sockaddr* address) {
  // Not inherited by the game the launcher starts.
  return socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}

// One transfer under way, reached from libcurl's callbacks. Exceptions must
// not cross libcurl's frames: a handler's is kept as the transfer's error.
struct TRunning {
  TQueued job;
  // Copied from the options; when it is null, Halted is always false.
  const std::atomic<bool>* cancelled;
  // The lines outlive the handle that points at them.
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> lines{nullptr, curl_slist_free_all};
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl{nullptr, curl_easy_cleanup};
  // Collects the lines ReadHeader passes in; they become the answer on the first body byte or in
  // Finish.
  TAnswerHeaders headers;
  // Set before onOpened runs, so a throwing onOpened is never called a second time.
  bool opened = false;
  // Non-empty once a handler threw or a cancel refused the body; Finish then reports this text
  // instead of libcurl's code.
  std::string failure;
  char errorBuffer[CURL_ERROR_SIZE] = {};

  // onOpened may be absent; the status is read from the handle at the moment the first body byte
  // or the end arrives.
  void Open() {
    if (opened) return;
    opened = true;
    long status = 0;
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
    if (job.handlers.onOpened) job.handlers.onOpened(headers.Answer(status));
  }

  bool Halted() const { return cancelled && cancelled->load(); }
};

// Must run inside a catch block: it rethrows the exception in flight to read its message into
// failure.
void KeepFailure(TRunning& running) {
  try {
    throw;
  } catch (const std::exception& error) {
    running.failure = error.what();
  } catch (...) {
    running.failure = "the transfer's handler failed";
  }
}

size_t WriteBody(char* data, size_t size, size_t count, void* userdata) {
  auto& running = *static_cast<TRunning*>(userdata);
  // Checked before Open, so Finish picks Interrupted or NotOpened from whether an earlier body
  // byte had already opened the URL.
  if (running.Halted()) {
    running.failure = Tr("the transfer was cancelled");  // no byte is taken once halted
    return 0;
  }
  try {
    running.Open();
    running.job.handlers.onBody(data, size * count);
    return size * count;
  } catch (...) {
    KeepFailure(running);
    return 0;  // tells libcurl to abort
  }
}

// Returning the full length tells libcurl the line was taken; any other count would abort the
// transfer.
size_t ReadHeader(char* data, size_t size, size_t count, void* userdata) {
  static_cast<TRunning*>(userdata)->headers.Add(std::string_view(data, size * count));
  return size * count;
}

}  // namespace

// Start and the destructor hand work to Drive through queued and ending and wake it with
// curl_multi_wakeup; every other call on the group is made from Drive's thread once that thread
// runs.
struct HttpTransfers::TImpl {
  HttpClient::Options options;
  // At least 1; caps both the transfers running at once and the connections kept per host.
  std::size_t inFlight;
  std::mutex mutex;
  std::deque<TQueued> queued;  // guarded by mutex
  bool ending = false;         // guarded by mutex
  // Replaced, under mutex, to close every connection at once.
  std::unique_ptr<CURLM, decltype(&curl_multi_cleanup)> multi{nullptr, curl_multi_cleanup};
  std::vector<std::unique_ptr<TRunning>> running;  // the thread's own
  bool connected = false;                          // the thread's own
  std::thread thread;

  // Multiplexing lets an HTTP/2 server carry several transfers on one connection. Resetting the
  // pointer cleans up the previous group, which closes its connections.
  void NewMulti() {
    multi.reset(curl_multi_init());
    if (!multi) throw std::runtime_error(Tr("The HTTP library could not create a transfer group"));
    curl_multi_setopt(multi.get(), CURLMOPT_PIPELINING, CURLPIPE_MULTIPLEX);
    curl_multi_setopt(multi.get(), CURLMOPT_MAX_HOST_CONNECTIONS, static_cast<long>(inFlight));
    connected = false;
  }

  // A job that cannot be prepared is told NotOpened at once and never enters running.
  void Begin(TQueued job) {
    auto transfer = std::make_unique<TRunning>();
    transfer->job = std::move(job);
    transfer->cancelled = options.cancelled;
    try {
      Prepare(*transfer);
    } catch (const std::exception& error) {
      Tell(transfer->job.handlers, {HttpClient::Outcome::NotOpened, error.what(), false});
      return;
    }
    connected = true;
    running.push_back(std::move(transfer));
  }

  void Prepare(TRunning& transfer) {
    transfer.curl.reset(curl_easy_init());
    CURL* curl = transfer.curl.get();
    if (!curl) throw std::runtime_error(Tr("The HTTP library could not create a connection handle"));
    for (const std::string& line : RequestHeaderLines(transfer.job.request)) {
      curl_slist* longer = curl_slist_append(transfer.lines.get(), line.c_str());
      if (!longer) throw std::runtime_error(Tr("Out of memory for the request's header lines"));
      // curl_slist_append returns the same head, grown, so the old pointer is released rather than
      // freed; otherwise reset would free the list it is about to hold.
      static_cast<void>(transfer.lines.release());
      transfer.lines.reset(longer);
    }
    curl_easy_setopt(curl, CURLOPT_URL, transfer.job.request.url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, transfer.lines.get());
    SetTransferRules(curl, options);
    curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, kReceiveBuffer);
    curl_easy_setopt(curl, CURLOPT_OPENSOCKETFUNCTION, OpenSocket);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, transfer.errorBuffer);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteBody);
    // Stays valid because running holds each TRunning by unique_ptr, so moving the vector's
    // elements never moves the TRunning itself.
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, ReadHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
    // On failure the handle was never added, and Begin's unique_ptr frees it.
    if (curl_multi_add_handle(multi.get(), curl) != CURLM_OK)
      throw std::runtime_error(Tr("The HTTP library could not start a transfer"));
  }

  void Finish(CURL* curl, CURLcode code) {
    const auto found = std::find_if(running.begin(), running.end(),
                                    [curl](const std::unique_ptr<TRunning>& r) { return r->curl.get() == curl; });
    // A handle that is not in running is ignored.
    if (found == running.end()) return;
    const std::unique_ptr<TRunning> transfer = std::move(*found);
    running.erase(found);
    // Taken out of the group before the handle is freed when transfer goes out of scope at the end
    // of this call.
    curl_multi_remove_handle(multi.get(), curl);
    Ending ending;
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    // A status above zero means a response arrived, so onOpened is told even for an empty body,
    // unless a failure was already kept.
    if (status > 0 && transfer->failure.empty()) {
      try {
        transfer->Open();  // an empty body still opened the URL
      } catch (...) {
        KeepFailure(*transfer);
      }
    }
    // A kept failure wins: after a handler throws, WriteBody returns 0 and libcurl reports a write
    // error, but the handler's own message is what goes out.
    if (!transfer->failure.empty()) {
      ending.outcome = transfer->opened ? HttpClient::Outcome::Interrupted : HttpClient::Outcome::NotOpened;
      ending.error = transfer->failure;
    } else if (code == CURLE_OK) {
      ending.outcome = HttpClient::Outcome::Complete;
    } else {
      ending.error = transfer->errorBuffer[0] ? std::string(transfer->errorBuffer) : curl_easy_strerror(code);
      // For example, the low-speed rule firing partway through the body marks it stalled; a
      // time-out before any response stays NotOpened and is not stalled.
      ending.stalled = transfer->opened && code == CURLE_OPERATION_TIMEDOUT;
      const bool badUrl = code == CURLE_URL_MALFORMAT || code == CURLE_UNSUPPORTED_PROTOCOL;
      ending.outcome = badUrl              ? HttpClient::Outcome::BadUrl
                       : transfer->opened ? HttpClient::Outcome::Interrupted
                                          : HttpClient::Outcome::NotOpened;
    }
    Tell(transfer->job.handlers, ending);
  }

  // Ends every transfer under way as a cancel does, closing the connections.
  void EndRunning() {
    // Moved out first so running is empty while the handlers are told; the handles stay alive in
    // ended until this call returns.
    std::vector<std::unique_ptr<TRunning>> ended = std::move(running);
    running.clear();
    for (const std::unique_ptr<TRunning>& transfer : ended) curl_multi_remove_handle(multi.get(), transfer->curl.get());
    {
      const std::lock_guard lock(mutex);
      // Replaced under the mutex because Start and the destructor call curl_multi_wakeup on multi
      // from other threads.
      NewMulti();
    }
    // Handlers are told after the lock is released, so a handler that calls Start does not
    // deadlock on the mutex.
    for (const std::unique_ptr<TRunning>& transfer : ended)
      Tell(transfer->job.handlers, Cancelled(transfer->opened));
  }

  // Each pass takes queued jobs into free slots, starts them, lets libcurl move data, and reports
  // the transfers that ended. It then sleeps in curl_multi_poll until data arrives, the poll times
  // out or a wakeup comes.
  void Drive() {
    for (;;) {
      const bool halted = options.cancelled && options.cancelled->load();
      std::deque<TQueued> taken;
      bool stop = false;
      {
        const std::lock_guard lock(mutex);
        stop = ending;
        // On a stop or a halt the whole queue is taken so every job can be told Cancelled;
        // otherwise only enough to fill free slots, for example one job when inFlight is 4 and 3
        // are running.
        if (stop || halted) {
          taken.swap(queued);
        } else {
          while (running.size() + taken.size() < inFlight && !queued.empty()) {
            taken.push_back(std::move(queued.front()));
            queued.pop_front();
          }
        }
      }
      if (stop || halted) {
        // connected stays true after transfers finish, since their connections are kept alive; the
        // rebuild is skipped only when nothing has begun on the current group.
        if (connected) EndRunning();
        for (const TQueued& job : taken) Tell(job.handlers, Cancelled(false));
        // A halt without a stop keeps looping, so jobs started later are told Cancelled for as
        // long as the flag reads true.
        if (stop) return;
      } else {
        for (TQueued& job : taken) Begin(std::move(job));
      }
      int active = 0;
      curl_multi_perform(multi.get(), &active);
      int left = 0;
      while (CURLMsg* message = curl_multi_info_read(multi.get(), &left))
        if (message->msg == CURLMSG_DONE) Finish(message->easy_handle, message->data.result);
      curl_multi_poll(multi.get(), nullptr, 0, kPollMilliseconds, nullptr);
    }
  }
};

HttpTransfers::HttpTransfers(const HttpClient::Options& options, std::size_t inFlight)
    : impl_(std::make_unique<TImpl>()) {
  if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
    throw std::runtime_error(Tr("The HTTP library could not be initialised"));
  impl_->options = options;
  // Zero would leave Drive unable ever to take a job, so it becomes 1.
  impl_->inFlight = inFlight == 0 ? 1 : inFlight;
  impl_->NewMulti();
  // The thread holds a raw pointer, which stays valid because the destructor joins the thread
  // before impl_ goes.
  impl_->thread = std::thread([impl = impl_.get()] { impl->Drive(); });
}

HttpTransfers::~HttpTransfers() {
  {
    const std::lock_guard lock(impl_->mutex);
    impl_->ending = true;
    // Wakes a thread sleeping in curl_multi_poll so it sees ending at once; the call sits under
    // the lock because EndRunning may be replacing multi.
    curl_multi_wakeup(impl_->multi.get());
  }
  impl_->thread.join();
}

void HttpTransfers::Start(const HttpClient::Request& request, Handlers handlers) {
  const std::lock_guard lock(impl_->mutex);
  // The request is copied into the queue, so the caller's copy may go away once Start returns.
  impl_->queued.push_back({request, std::move(handlers)});
  curl_multi_wakeup(impl_->multi.get());
}

}  // namespace orv::platform
