// Windows implementation of HttpTransfers: a few threads, each with a
// WinInet client of its own whose connection stays open between requests.
#include "support/platform/HttpTransfers.h"

#include "i18n/Texts.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace orv::platform {

namespace {

using TQueued = HttpTransfers::TQueued;


}  // namespace

struct HttpTransfers::TImpl {
  HttpClient::Options options;
  std::mutex mutex;
  std::condition_variable queuedOrEnding;
  std::deque<TQueued> queued;  // guarded by mutex
  bool ending = false;         // guarded by mutex
  // What the clients watch: the caller's flag, or the group's end.
  std::atomic<bool> stopped{false};
  std::atomic<bool> ended{false};
  std::thread watch;
  std::vector<std::thread> threads;

  // True only while the caller's own cancel flag is set; a missing flag never halts.
  bool Halted() const { return options.cancelled && options.cancelled->load(); }

  // Mirrors the caller's flag into the clients' one, which the group's end
  // raises for good.
  void Watch() {
    // Polls every 10 ms, so a raised or cleared caller flag reaches the clients within about that
    // time; once ended is set the loop stops and stopped stays true.
    while (!ended) {
      stopped = Halted();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    stopped = true;
  }

  // Each thread keeps its own client, whose cancel flag is stopped rather than the caller's flag,
  // so the group's end also cuts its transfer short.
  void Serve() {
    HttpClient::Options own = options;
    own.cancelled = &stopped;
    std::unique_ptr<HttpClient> client;
    for (;;) {
      TQueued job;
      {
        std::unique_lock lock(mutex);
        queuedOrEnding.wait(lock, [this] { return ending || !queued.empty(); });
        // Returns even with jobs still queued; the destructor has already taken those and reports
        // them itself.
        if (ending) return;
        job = std::move(queued.front());
        queued.pop_front();
      }
      // A halted job is reported without starting, and the client is dropped so no idle connection
      // stays open.
      if (Halted() || stopped) {
        client.reset();  // its connection is closed
        Tell(job.handlers, Cancelled(false));
        continue;
      }
      // Made only when first needed, then kept across jobs so its connection can be reused.
      if (!client) client = std::make_unique<HttpClient>(own);
      Run(*client, job);
      if (Halted()) client.reset();
    }
  }

  void Run(HttpClient& client, const TQueued& job) {
    HttpTransfers::Ending ending;
    try {
      ending.outcome = client.Get(
          job.request,
          [&] {
            if (job.handlers.onOpened) job.handlers.onOpened(client.LastAnswer());
          },
          [&](const char* data, std::size_t size) {
            // Throwing here makes Get give the transfer up and rethrow, so the exception ends in
            // the catch below.
            if (stopped || Halted()) throw std::runtime_error(Tr("the transfer was cancelled"));  // no byte is taken once halted
            job.handlers.onBody(data, size);
          });
      if (ending.outcome != HttpClient::Outcome::Complete) ending.error = client.LastError();
      ending.stalled = client.LastStalled();
    } catch (const std::exception& error) {
      // A status above zero means the server had answered before the throw, so the transfer counts
      // as interrupted rather than never opened.
      ending.outcome = client.LastStatus() > 0 ? HttpClient::Outcome::Interrupted : HttpClient::Outcome::NotOpened;
      ending.error = error.what();
    }
    Tell(job.handlers, ending);
  }
};

HttpTransfers::HttpTransfers(const HttpClient::Options& options, std::size_t inFlight)
    : impl_(std::make_unique<TImpl>()) {
  impl_->options = options;
  // The threads hold a raw pointer to impl_, which stays valid because the destructor joins all of
  // them before impl_ is freed.
  impl_->watch = std::thread([impl = impl_.get()] { impl->Watch(); });
  for (std::size_t i = 0; i < (inFlight == 0 ? 1 : inFlight); ++i)
    impl_->threads.emplace_back([impl = impl_.get()] { impl->Serve(); });
}

HttpTransfers::~HttpTransfers() {
  std::deque<TQueued> left;
  {
    const std::lock_guard lock(impl_->mutex);
    impl_->ending = true;
    left.swap(impl_->queued);
  }
  // Makes Watch raise stopped for good, which cancels any transfer still running at its next
  // cancel check.
  impl_->ended = true;
  impl_->queuedOrEnding.notify_all();
  for (std::thread& thread : impl_->threads) thread.join();
  impl_->watch.join();
  // Jobs that never started are reported here, on the destroying thread and outside the lock.
  for (const TQueued& job : left) Tell(job.handlers, Cancelled(false));
}

void HttpTransfers::Start(const HttpClient::Request& request, Handlers handlers) {
  {
    const std::lock_guard lock(impl_->mutex);
    impl_->queued.push_back({request, std::move(handlers)});
  }
  impl_->queuedOrEnding.notify_one();
}

}  // namespace orv::platform
