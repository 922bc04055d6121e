#pragma once
// The connection of one libcurl handle, shut down from another thread as
// soon as a cancel flag turns true. libcurl looks at the flag only when
// its connection wakes it, which a server that throttles its sending may
// not do for most of a second; a connection shut down wakes it at once.
#include <curl/curl.h>

#include <atomic>
#include <mutex>
#include <thread>

namespace orv::platform {

class TConnectionCutter {
 public:
  // Opens and closes the handle's sockets itself from now on, to know them.
  explicit TConnectionCutter(CURL* curl);
  TConnectionCutter(const TConnectionCutter&) = delete;
  TConnectionCutter& operator=(const TConnectionCutter&) = delete;

  // While it lives (one transfer), the connection is shut down once
  // *cancelled turns true.
  class TWatch {
   public:
    TWatch(TConnectionCutter& cutter, const std::atomic<bool>* cancelled);
    ~TWatch();
    TWatch(const TWatch&) = delete;
    TWatch& operator=(const TWatch&) = delete;

   private:
    std::atomic<bool> ended_{false};
    std::thread watcher_;
  };

 private:
  static curl_socket_t Open(void* cutter, curlsocktype purpose, curl_sockaddr* address);
  static int Close(void* cutter, curl_socket_t socket);
  void Cut();

  std::mutex mutex_;
  curl_socket_t socket_ = CURL_SOCKET_BAD;  // the connection's, while open
};

}  // namespace orv::platform
