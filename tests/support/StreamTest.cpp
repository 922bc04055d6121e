// TStream and TFileStream (the stream base the bzip2 stream and the unpacking
// loop are written against).
#include "support/Stream.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fixtures/TempDir.h"

namespace orv {
namespace {

using test::ReadFileBytes;
using test::TempDir;
using test::WriteFileBytes;

// Gives each offset its own byte, so a read from the wrong place shows up as a mismatch. For
// example, i=1 gives 131 and i=7 gives (917+1)&0xff = 150.
std::string Pattern(std::size_t size) {
  std::string s(size, '\0');
  for (std::size_t i = 0; i < size; ++i) s[i] = static_cast<char>((i * 131 + i / 7) & 0xff);
  return s;
}

TEST(StreamFileTest, OpeningAMissingFileRaisesNamingIt) {
  TempDir dir;
  const auto path = dir / "missing.bz2";
  try {
    TFileStream stream(path, TFileMode::fmOpenRead);
    FAIL() << "no exception";
  } catch (const EInOutError& e) {
    EXPECT_EQ(std::string(e.what()),
              "Cannot open file \"" + path.string() + "\": No such file or directory");
  }
}

TEST(StreamFileTest, CreatingInAMissingFolderRaisesNamingIt) {
  TempDir dir;
  const auto path = dir / "no-such-folder" / "out.bin";
  try {
    TFileStream stream(path, TFileMode::fmCreate);
    FAIL() << "no exception";
  } catch (const EInOutError& e) {
    EXPECT_EQ(std::string(e.what()),
              "Cannot create file \"" + path.string() + "\": No such file or directory");
  }
}

TEST(StreamFileTest, OpeningAFolderForReadingRaises) {
  TempDir dir;
  try {
    TFileStream stream(dir.path(), TFileMode::fmOpenRead);
    FAIL() << "no exception";
  } catch (const EInOutError& e) {
    EXPECT_EQ(std::string(e.what()),
              "Cannot open file \"" + dir.path().string() + "\": Is a directory");
  }
}

// One stream handles create, write, seek and read, and then a second stream reads the closed file
// back from the start.
TEST(StreamFileTest, CreateWriteSeekReadAndSize) {
  TempDir dir;
  const auto path = dir / "data.bin";
  const std::string data = Pattern(100000);
  {
    TFileStream stream(path, TFileMode::fmCreate);
    EXPECT_EQ(stream.FileName(), path);
    EXPECT_EQ(stream.Size(), 0);
    stream.WriteBuffer(data.data(), static_cast<std::int32_t>(data.size()));
    EXPECT_EQ(stream.Position(), 100000);
    EXPECT_EQ(stream.Size(), 100000);
    EXPECT_EQ(stream.Position(), 100000) << "Size must put the position back";

    EXPECT_EQ(stream.Seek(std::int64_t{10}, TSeekOrigin::soBeginning), 10);
    EXPECT_EQ(stream.Seek(std::int64_t{5}, TSeekOrigin::soCurrent), 15);
    // Seeking -100 from the end of 100000 bytes lands at 99900.
    EXPECT_EQ(stream.Seek(std::int64_t{-100}, TSeekOrigin::soEnd), 99900);
    // The 32-bit form forwards to the 64-bit one with the same origin codes.
    EXPECT_EQ(stream.Seek(std::int32_t{20}, std::uint16_t{0}), 20);
    EXPECT_EQ(stream.Seek(std::int32_t{-4}, std::uint16_t{1}), 16);
    EXPECT_EQ(stream.Seek(std::int32_t{-1}, std::uint16_t{2}), 99999);

    stream.SetPosition(1000);
    std::string back(500, '\0');
    EXPECT_EQ(stream.Read(back.data(), 500), 500);
    EXPECT_EQ(back, data.substr(1000, 500));

    stream.SetPosition(99990);
    std::string tail(64, '\0');
    // From 99990 only 10 bytes remain, so Read returns a count of 10 and does not raise. Once at
    // the end it returns 0.
    EXPECT_EQ(stream.Read(tail.data(), 64), 10) << "a read at the end returns what is left";
    EXPECT_EQ(tail.substr(0, 10), data.substr(99990));
    EXPECT_EQ(stream.Read(tail.data(), 64), 0);
    stream.Close();
  }
  // The bytes reach the file by the time the stream has closed and gone out of scope.
  EXPECT_EQ(ReadFileBytes(path), data);

  TFileStream reader(path, TFileMode::fmOpenRead);
  EXPECT_EQ(reader.Size(), 100000);
  EXPECT_EQ(reader.Position(), 0);
  std::string all(100000, '\0');
  reader.ReadBuffer(all.data(), 100000);
  EXPECT_EQ(all, data);
}

TEST(StreamFileTest, CreateTruncatesAnExistingFile) {
  TempDir dir;
  const auto path = dir / "old.bin";
  WriteFileBytes(path, std::string(5000, 'x'));
  {
    TFileStream stream(path, TFileMode::fmCreate);
    EXPECT_EQ(stream.Size(), 0);
    stream.WriteBuffer("new", 3);
  }
  EXPECT_EQ(ReadFileBytes(path), "new");
}

// Modes, devices, limits and locks of POSIX; tests/support/win/ holds what
// Windows does in their place.
#ifndef _WIN32
TEST(StreamFileTest, CreatedFileHasMode0644UnderUmask) {
  TempDir dir;
  // The file is created asking for 0644, and the umask removes bits from that. Under 022 the mode
  // stays 0644; under 027 it becomes 0644 & ~027 = 0640.
  const mode_t old = ::umask(022);
  { TFileStream stream(dir / "a", TFileMode::fmCreate); }
  ::umask(027);
  { TFileStream stream(dir / "b", TFileMode::fmCreate); }
  ::umask(old);
  struct stat st{};
  ASSERT_EQ(::stat((dir / "a").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  ASSERT_EQ(::stat((dir / "b").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}
#endif

TEST(StreamFileTest, ReadBufferShortRaisesReadError) {
  TempDir dir;
  const auto path = dir / "short.bin";
  WriteFileBytes(path, "12345");
  TFileStream stream(path, TFileMode::fmOpenRead);
  char buffer[16];
  stream.ReadBuffer(buffer, 0);  // nothing asked, nothing raised
  stream.ReadBuffer(buffer, 2);
  EXPECT_EQ(std::string(buffer, 2), "12");
  try {
    // After two bytes only three are left, so asking for four makes ReadBuffer raise. Unlike Read,
    // it takes no partial count. The message does not name the file.
    stream.ReadBuffer(buffer, 4);
    FAIL() << "no exception";
  } catch (const EReadError& e) {
    EXPECT_STREQ(e.what(), "Stream read error");
  }
  EXPECT_THROW(stream.ReadBuffer(buffer, 1), EReadError) << "at the end";
}

TEST(StreamFileTest, WritingToAReadOnlyStreamRaisesWriteErrorNamingTheFile) {
  TempDir dir;
  const auto path = dir / "ro.bin";
  WriteFileBytes(path, "abc");
  TFileStream stream(path, TFileMode::fmOpenRead);
  try {
    // The check only looks for the prefix, since the system's reason that follows may differ
    // between platforms.
    stream.WriteBuffer("x", 1);
    FAIL() << "no exception";
  } catch (const EWriteError& e) {
    EXPECT_NE(std::string(e.what()).find("Cannot write file \"" + path.string() + "\""), std::string::npos) << e.what();
  }
  stream.WriteBuffer("x", 0);  // nothing asked, nothing raised
  EXPECT_EQ(ReadFileBytes(path), "abc");
}

#ifndef _WIN32
// A full disk is told with the file's name and the system's reason, so the
// player learns what to free.
TEST(StreamFileTest, FullDeviceRaisesWriteErrorNamingTheFileAndTheReason) {
  // Every write to /dev/full fails with no space left, so the first write that reaches the device
  // raises.
  if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  TFileStream stream("/dev/full", TFileMode::fmCreate);
  const std::string data = Pattern(70000);
  try {
    stream.WriteBuffer(data.data(), 70000);
    FAIL() << "no exception";
  } catch (const EWriteError& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot write file \"/dev/full\": No space left on device");
  }
}

// Runs in a child process: the limit and the ignored SIGXFSZ must not leak
// into the other tests.
[[noreturn]] void WriteOverTheFileSizeLimit(const std::filesystem::path& path) {
  ::signal(SIGXFSZ, SIG_IGN);
  // SIGXFSZ is ignored so that a write past the 1000-byte limit fails with an error instead of
  // killing the process. A write that silently kept only part of the data would show up as exit
  // code 1.
  struct rlimit limit{};
  limit.rlim_cur = limit.rlim_max = 1000;
  ::setrlimit(RLIMIT_FSIZE, &limit);
  const std::string data = Pattern(4096);
  int code = 3;
  try {
    TFileStream stream(path, TFileMode::fmCreate);
    stream.WriteBuffer(data.data(), 4096);
    code = 1;  // no error: wrong
  } catch (const EWriteError& e) {
    // Exit code 0 only for the expected message. Code 2 means a write error with another reason,
    // and code 3 means some other exception.
    code = std::string(e.what()).ends_with(": File too large") ? 0 : 2;
  } catch (...) {
  }
  std::_Exit(code);
}

TEST(StreamFileTest, FileSizeLimitRaisesWriteErrorInsteadOfTruncating) {
  TempDir dir;
  // EXPECT_EXIT runs the function in a child process and passes only when that child exits with
  // code 0.
  EXPECT_EXIT(WriteOverTheFileSizeLimit(dir / "limited.bin"), ::testing::ExitedWithCode(0), "");
}
#endif

TEST(StreamFileTest, SetSizeTruncatesAndExtends) {
  TempDir dir;
  const auto path = dir / "sized.bin";
  TFileStream stream(path, TFileMode::fmCreate);
  stream.WriteBuffer("0123456789", 10);
  // The position was 10, past the new end of 4, so it moves to 4. Growing the file back to 8
  // leaves the position alone and fills the new bytes with zeros.
  stream.SetSize(4);
  EXPECT_EQ(stream.Size(), 4);
  EXPECT_EQ(stream.Position(), 4) << "a position past the new end moves to it";
  stream.SetSize(8);
  EXPECT_EQ(stream.Size(), 8);
  EXPECT_EQ(stream.Position(), 4);
  stream.Close();
  EXPECT_EQ(ReadFileBytes(path), std::string("0123\0\0\0\0", 8));
}

TEST(StreamFileTest, SeekBeforeTheStartRaisesNamingTheFile) {
  TempDir dir;
  const auto path = dir / "seek.bin";
  WriteFileBytes(path, "abc");
  TFileStream stream(path, TFileMode::fmOpenRead);
  try {
    // Position -1 does not exist, so the seek raises EInOutError, and its message carries the
    // path.
    stream.Seek(std::int64_t{-1}, TSeekOrigin::soBeginning);
    FAIL() << "no exception";
  } catch (const EInOutError& e) {
    EXPECT_NE(std::string(e.what()).find(path.string()), std::string::npos) << e.what();
  }
}

TEST(StreamFileTest, CloseTwiceAndThenDestroyIsQuiet) {
  TempDir dir;
  TFileStream stream(dir / "c.bin", TFileMode::fmCreate);
  stream.WriteBuffer("abc", 3);
  stream.Close();
  stream.Close();
  EXPECT_EQ(ReadFileBytes(dir / "c.bin"), "abc");
  // Closing twice is quiet, but a write after Close raises.
  EXPECT_THROW(stream.WriteBuffer("d", 1), EWriteError) << "a closed stream takes nothing";
}

#ifndef _WIN32
TEST(StreamFileTest, ReadingHoldsASharedLockThatKeepsLockingWritersOut) {
  TempDir dir;
  const auto path = dir / "locked.bin";
  WriteFileBytes(path, "abc");
  {
    TFileStream reader(path, TFileMode::fmOpenRead);
    TFileStream second(path, TFileMode::fmOpenRead);  // other readers are welcome
    // A descriptor of its own takes a lock apart from both streams, so flock sees it as another
    // holder.
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // Both readers hold shared locks, so a non-blocking exclusive request fails with EWOULDBLOCK
    // instead of waiting.
    EXPECT_NE(::flock(fd, LOCK_EX | LOCK_NB), 0) << "a writer asking for the file is kept out";
    EXPECT_EQ(errno, EWOULDBLOCK);
    ::close(fd);
  }
  // A writer that holds the file keeps readers out.
  const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
  // The reader raises instead of waiting while another holder keeps an exclusive lock; if it
  // waited, this line would hang.
  EXPECT_THROW((void)TFileStream(path, TFileMode::fmOpenRead), EInOutError);
  ::close(fd);
  // Closing the descriptor drops its exclusive lock, so the reader opens again.
  EXPECT_NO_THROW((void)TFileStream(path, TFileMode::fmOpenRead));
}

TEST(StreamFileTest, DescriptorIsNotInheritedByChildren) {
  TempDir dir;
  const auto path = dir / "cloexec.bin";
  TFileStream stream(path, TFileMode::fmCreate);
  // The descriptor is private to the stream; find it through /proc.
  bool found = false;
  // Each entry in /proc/self/fd is a link to what that descriptor has open. The error_code form of
  // read_symlink keeps an entry that cannot be read from throwing.
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    if (std::filesystem::read_symlink(entry.path(), ec) == path) {
      const int fd = std::stoi(entry.path().filename().string());
      // FD_CLOEXEC makes the system close the descriptor on exec, so a started program does not
      // inherit it.
      EXPECT_TRUE(::fcntl(fd, F_GETFD) & FD_CLOEXEC);
      found = true;
    }
  }
  EXPECT_TRUE(found);
}
#endif

}  // namespace
}  // namespace orv
