// Bytes between two threads through a bounded pipe: in order, with a
// writer that waits for room, and either side able to give up.
#include "support/BytePipe.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "fixtures/RandomBytes.h"

namespace orv {
namespace {

using namespace std::chrono_literals;

TEST(BytePipe, CarriesEveryByteInOrderThroughASmallQueue) {
  const std::string bytes = test::Incompressible(1 << 20, 9);
  TBytePipe pipe(10000);
  std::thread writer([&] {
    for (std::size_t at = 0; at < bytes.size(); at += 777)
      ASSERT_TRUE(pipe.Push(bytes.data() + at, std::min<std::size_t>(777, bytes.size() - at), 10s));
    pipe.Close();
  });
  std::string got;
  {
    TPipeInputStream input(pipe);
    std::string block(4096, '\0');
    for (std::int32_t count; (count = input.Read(block.data(), 4096)) > 0;) {
      got.append(block, 0, static_cast<std::size_t>(count));
      ASSERT_TRUE(count == 4096 || got.size() == bytes.size()) << "a short read before the end";
    }
    EXPECT_EQ(input.Position(), static_cast<std::int64_t>(bytes.size()));
  }
  writer.join();
  EXPECT_TRUE(got == bytes);
}

TEST(BytePipe, EitherSideGivesUp) {
  char byte = 0;
  {
    // The writer abandons: the reader's next read raises, also when it waits.
    TBytePipe pipe(100);
    ASSERT_TRUE(pipe.Push("abc", 3, 1s));
    std::thread writer([&] {
      std::this_thread::sleep_for(50ms);
      pipe.Abandon();
    });
    char buffer[10];
    EXPECT_EQ(pipe.Read(buffer, 10), 3u);
    EXPECT_THROW(pipe.Read(buffer, 10), EPipeAbandoned);
    writer.join();
  }
  {
    // The reader leaves: pushes are refused at once, also a waiting one.
    TBytePipe pipe(3);
    ASSERT_TRUE(pipe.Push("abc", 3, 1s));
    std::thread reader([&] {
      std::this_thread::sleep_for(50ms);
      pipe.Leave();
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(pipe.Push("d", 1, 30s));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
    reader.join();
  }
  {
    // No room in time: the pipe is abandoned, and the reader learns it.
    TBytePipe pipe(3);
    ASSERT_TRUE(pipe.Push("abc", 3, 1s));
    EXPECT_FALSE(pipe.Push("d", 1, 20ms));
    EXPECT_FALSE(pipe.Push("e", 1, 1s));
    EXPECT_THROW(pipe.Read(&byte, 1), EPipeAbandoned);
  }
  {
    // Closed: the bytes, then the end.
    TBytePipe pipe(10);
    ASSERT_TRUE(pipe.Push("ab", 2, 1s));
    pipe.Close();
    char buffer[10];
    EXPECT_EQ(pipe.Read(buffer, 10), 2u);
    EXPECT_EQ(pipe.Read(buffer, 10), 0u);
  }
}

}  // namespace
}  // namespace orv
