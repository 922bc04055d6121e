#include "support/CallQueue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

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

}  // namespace
}  // namespace orv
