#pragma once
// The HTTP layer: GET requests for the update pass, one reused connection
// for a whole pass, a request for the rest of a file where part of it is
// already here. Nothing of the transport leaks out.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace orv {

class HttpClient {
 public:
  struct Options {
    std::string userAgent = "OrvClientUpdater";
    long connectTimeoutSeconds = 30;
    // A transfer that moves fewer than stallFloorBytesPerSecond bytes a
    // second for this long is cut as stalled: a server that trickles holds
    // a pass no longer than one that sends nothing.
    long stallTimeoutSeconds = 30;
    std::int64_t stallFloorBytesPerSecond = 1024;
    // The download speed limit, in bytes per second; 0 for none.
    std::int64_t maxBytesPerSecond = 0;
    // When set and true, the transfer under way, and every later one, ends
    // within a fraction of a second as NotOpened or Interrupted, with
    // LastError saying it was cancelled. Set from any thread, or from a
    // signal handler; it must outlive the client.
    const std::atomic<bool>* cancelled = nullptr;
  };

  enum class Outcome {
    NotOpened,    // no answer from the server: unreachable, refused, unresolved
    Complete,     // the whole body arrived
    Interrupted,  // an answer came, then the transfer broke off or stalled
    BadUrl,       // the URL cannot be asked for (malformed, or not http/https): nothing was sent
  };

  // A GET, and what it asks beyond the body.
  struct Request {
    std::string url;
    // Only the body from this byte on (Range); 0: the whole body.
    std::int64_t from = 0;
    // With from: the validator of the answer the first bytes came with
    // (If-Range), so that a file changed since is sent whole instead.
    std::string ifRange;
    // Caches on the way must ask the server afresh (Cache-Control: no-cache).
    bool fresh = false;
    // The validators of a copy already held (If-None-Match, If-Modified-Since):
    // a server whose file is still that one answers 304 without a body.
    std::string ifNoneMatch;
    std::string ifModifiedSince;
  };

  // What the server answered, known when onOpened runs.
  struct Answer {
    long status = 0;               // after redirects; 0 when no answer came
    std::int64_t rangeStart = -1;  // where a partial body (206) starts in the file; -1 for a whole body
    std::string validator;         // a strong ETag, else Last-Modified; empty when neither can be sent back
    std::string etag;              // the ETag, weak or strong, when it can be sent back
    std::string lastModified;      // the Last-Modified date, when it can be sent back
    std::string date;              // when the server sent the answer (Date), when it told
    // How many seconds a busy server (503, 429) asks to be left alone
    // (Retry-After, in seconds or as a date); -1 when it did not say.
    std::int64_t retryAfterSeconds = -1;
  };

  using OpenedHandler = std::function<void()>;
  using BodyHandler = std::function<void(const char* data, std::size_t size)>;

  HttpClient();
  explicit HttpClient(Options options);
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // Fetches url. onOpened runs once, when the server has answered and before
  // any body byte; onBody receives the body as it arrives. The HTTP status is
  // not judged: an error page is a body like any other. An exception thrown
  // by a handler aborts the transfer and is rethrown here.
  Outcome Get(const Request& request, const OpenedHandler& onOpened, const BodyHandler& onBody);
  Outcome Get(const std::string& url, const OpenedHandler& onOpened, const BodyHandler& onBody) {
    Request request;
    request.url = url;
    return Get(request, onOpened, onBody);
  }

  // The transport's explanation of the last NotOpened or Interrupted outcome.
  const std::string& LastError() const { return lastError_; }
  // Whether the last transfer was Interrupted by the stall rule: the server
  // answered, then sent less than the stall floor for stallTimeoutSeconds.
  bool LastStalled() const { return lastStalled_; }
  // The last answer, from its onOpened on.
  const Answer& LastAnswer() const { return answer_; }
  // The HTTP status of the last answer (after redirects), 0 when none came.
  long LastStatus() const { return answer_.status; }
  // What cancels its transfers (Options::cancelled), for waits between them.
  const std::atomic<bool>* Cancelled() const { return cancelled_; }

 private:
  struct Handle;
  std::unique_ptr<Handle> handle_;
  std::string lastError_;
  bool lastStalled_ = false;
  Answer answer_;
  const std::atomic<bool>* cancelled_ = nullptr;
  std::int64_t maxBytesPerSecond_ = 0;
};

}  // namespace orv
