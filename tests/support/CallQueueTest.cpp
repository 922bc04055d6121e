#include "support/CallQueue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/Exception.h"

namespace orv {
namespace {

// Runs worker on its own thread while this thread serves its calls.
template <typename Worker>
void Serve(CallQueue& queue, Worker worker) {
  std::thread thread([&] {
    worker();
    queue.Finish();
  });
  queue.Serve();
  thread.join();
}

TEST(CallQueueTest, CallsRunOnTheOwnerThreadInTheOrderHandedOver) {
  CallQueue queue;
  std::vector<int> order;
  const std::thread::id owner = std::this_thread::get_id();
  bool allOnOwner = true;
  Serve(queue, [&] {
    for (int i = 0; i < 1000; ++i) {
      auto call = [&, i] {
        allOnOwner = allOnOwner && std::this_thread::get_id() == owner;
        order.push_back(i);
      };
      if (i % 3 == 0) queue.Synchronize(call); else queue.Post(call);
    }
  });
  ASSERT_EQ(order.size(), 1000u);
  for (int i = 0; i < 1000; ++i) EXPECT_EQ(order[static_cast<size_t>(i)], i);
  EXPECT_TRUE(allOnOwner);
}

TEST(CallQueueTest, ErrorsComeBackToTheWorkerAndStopLaterCalls) {
  CallQueue queue;
  std::vector<std::string> ran;
  std::string waitedError, postedError;
  Serve(queue, [&] {
    try {
      queue.Synchronize([] { throw std::runtime_error("waited"); });
    } catch (const std::runtime_error& e) {
      waitedError = e.what();
    }
    // The failure surfaces at whichever later call learns of it first.
    try {
      queue.Post([] { throw std::runtime_error("posted"); });
      queue.Post([&] { ran.push_back("after the failure"); });
      queue.Synchronize([&] { ran.push_back("waited after the failure"); });
    } catch (const std::runtime_error& e) {
      postedError = e.what();
    }
    queue.Synchronize([&] { ran.push_back("once the worker knows"); });
  });
  EXPECT_EQ(waitedError, "waited");
  EXPECT_EQ(postedError, "posted");
  EXPECT_EQ(ran, std::vector<std::string>{"once the worker knows"});
}

// A display that moves on by itself while the worker is quiet.
TEST(CallQueueTest, TheIdleCallRunsOnTheOwnerWhileNoCallComes) {
  CallQueue queue;
  const std::thread::id owner = std::this_thread::get_id();
  int idle = 0;
  bool onOwner = true;
  int calls = 0;
  std::thread worker([&] {
    queue.Post([&] { ++calls; });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    queue.Synchronize([&] { ++calls; });
    queue.Finish();
  });
  queue.Serve(
      [&] {
        ++idle;
        onOwner = onOwner && std::this_thread::get_id() == owner;
      },
      std::chrono::milliseconds(20));
  worker.join();
  EXPECT_EQ(calls, 2);
  EXPECT_GE(idle, 2);
  EXPECT_TRUE(onOwner);
}

// A window's thread: its event loop is woken, once for the calls waiting,
// and runs them when it gets to it. A check of many files posts a status
// per file while the window may be busy: the worker then waits, so no
// status is lost, and the loop never holds more than a wake or two.
TEST(CallQueueTest, AnEventLoopOwnerGetsEveryCallOfALongCheckWithAFewWakes) {
  std::atomic<int> wakes{0};
  CallQueue queue([&] {
    ++wakes;
    return true;
  });
  constexpr int kFiles = 20000;
  std::vector<int> statuses;
  bool ended = false;
  std::atomic<bool> workerDone{false};
  std::thread worker([&] {
    for (int file = 0; file < kFiles; ++file) queue.Post([&statuses, file] { statuses.push_back(file); });
    queue.Synchronize([&] { ended = true; });
    workerDone = true;
  });
  // Busy: the worker fills the queue meanwhile and has to wait.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_LE(wakes.load(), 1);
  int mostPending = 0;
  while (!workerDone) {
    const int pending = wakes.exchange(0);
    mostPending = std::max(mostPending, pending);
    if (pending > 0) queue.RunWaiting(); else std::this_thread::yield();
  }
  worker.join();
  ASSERT_EQ(statuses.size(), static_cast<std::size_t>(kFiles));
  for (int file = 0; file < kFiles; ++file) ASSERT_EQ(statuses[static_cast<std::size_t>(file)], file);
  EXPECT_TRUE(ended);
  EXPECT_LE(mostPending, 2);
}

TEST(CallQueueTest, AnEventLoopThatIsGoneFailsTheCallInsteadOfLosingIt) {
  CallQueue queue([] { return false; });
  for (int attempt = 0; attempt < 2; ++attempt) {
    try {
      if (attempt == 0) queue.Post([] {}); else queue.Synchronize([] {});
      ADD_FAILURE() << "no error raised";
    } catch (const Exception& e) {
      EXPECT_STREQ(e.what(), "The window that shows this work has closed");
    }
  }
}

}  // namespace
}  // namespace orv
