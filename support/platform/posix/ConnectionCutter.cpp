/*
 * The constructor installs Open and Close as the handle's socket callbacks, so socket_ always
 * names the descriptor libcurl opened last, or CURL_SOCKET_BAD once it is closed. A TWatch placed
 * around one transfer starts a thread that polls the cancel flag and calls Cut. Cut shuts that
 * socket down under the same mutex that Close takes, so a shutdown can never land on a descriptor
 * that has already been closed and handed out again.
 */
#include "support/platform/posix/ConnectionCutter.h"

#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace orv::platform {

namespace {

// Bounds how late the watcher acts on a cancel, and how long a TWatch destructor may wait to join
// it.
constexpr auto kCancelPoll = std::chrono::milliseconds(10);

}  // namespace

TConnectionCutter::TConnectionCutter(CURL* curl) {
  curl_easy_setopt(curl, CURLOPT_OPENSOCKETFUNCTION, Open);
  curl_easy_setopt(curl, CURLOPT_OPENSOCKETDATA, this);
  curl_easy_setopt(curl, CURLOPT_CLOSESOCKETFUNCTION, Close);
  curl_easy_setopt(curl, CURLOPT_CLOSESOCKETDATA, this);
}

curl_socket_t TConnectionCutter::Open(void* cutter, curlsocktype, curl_sockaddr* address) {
  const curl_socket_t opened = socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
  if (opened == CURL_SOCKET_BAD) return opened;
  auto& self = *static_cast<TConnectionCutter*>(cutter);
  const std::lock_guard lock(self.mutex_);
  self.socket_ = opened;
  return opened;
}

int TConnectionCutter::Close(void* cutter, curl_socket_t socket) {
  auto& self = *static_cast<TConnectionCutter*>(cutter);
  const std::lock_guard lock(self.mutex_);
  // Only the tracked socket is forgotten, so closing an older socket leaves a newer tracked one in
  // place.
  if (self.socket_ == socket) self.socket_ = CURL_SOCKET_BAD;
  return close(socket);
}

// Shut down, not closed: the descriptor stays libcurl's to close.
void TConnectionCutter::Cut() {
  const std::lock_guard lock(mutex_);
  if (socket_ != CURL_SOCKET_BAD) shutdown(socket_, SHUT_RDWR);
}

TConnectionCutter::TWatch::TWatch(TConnectionCutter& cutter, const std::atomic<bool>* cancelled) {
  if (!cancelled) return;
  watcher_ = std::thread([this, &cutter, cancelled] {
    while (!ended_) {
      if (*cancelled) {
        cutter.Cut();
        return;
      }
      std::this_thread::sleep_for(kCancelPoll);
    }
  });
}

TConnectionCutter::TWatch::~TWatch() {
  ended_ = true;
  if (watcher_.joinable()) watcher_.join();
}

}  // namespace orv::platform
