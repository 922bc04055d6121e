/*
 * Gives the byte-stream base its shared helpers and implements two streams: one over a string in
 * memory with its own position, and one over an open file descriptor through the platform's calls.
 * Callers use Read and Write for partial counts and ReadBuffer and WriteBuffer when the whole
 * count must move. The file stream retries interrupted system calls and raises EInOutError or
 * EWriteError with the file's name and the system's reason. Close, unlike the destructor, reports
 * a failed close.
 */
#include "support/Stream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "i18n/Texts.h"
#include "support/platform/FileDescriptor.h"

namespace orv {

using platform::OsClose;
using platform::OsRead;
using platform::OsSeek;
using platform::OsShareForReading;
using platform::OsTruncate;
using platform::OsWrite;

// ---------------------------------------------------------------- TStream

std::int32_t TStream::Seek(std::int32_t offset, std::uint16_t origin) {
  // The origin code is cast straight to TSeekOrigin, so 0, 1 and 2 mean beginning, current and
  // end; any other code reaches the override's fallback (the file stream raises, the memory stream
  // treats it as the end).
  return static_cast<std::int32_t>(Seek(std::int64_t{offset}, static_cast<TSeekOrigin>(origin)));
}

std::int64_t TStream::GetSize() {
  // The size is found by seeking to the end, and the position is then restored: at position 10 of
  // a 50-byte stream this returns 50 and leaves the position at 10.
  const std::int64_t position = Seek(std::int64_t{0}, TSeekOrigin::soCurrent);
  const std::int64_t size = Seek(std::int64_t{0}, TSeekOrigin::soEnd);
  Seek(position, TSeekOrigin::soBeginning);
  return size;
}

void TStream::ReadBuffer(void* buffer, std::int32_t count) {
  // A count of 0 never calls Read; any short count, even one at the end of the data, raises.
  if (count != 0 && Read(buffer, count) != count) throw EReadError(Tr("Stream read error"));
}

void TStream::WriteBuffer(const void* buffer, std::int32_t count) {
  if (count != 0 && Write(buffer, count) != count) throw EWriteError(Tr("Stream write error"));
}

// ---------------------------------------------------------- TMemoryStream

std::int32_t TMemoryStream::Read(void* buffer, std::int32_t count) {
  // The position may lie past the end after a Seek; reading there delivers nothing.
  if (count <= 0 || position_ >= bytes_.size()) return 0;
  // Only the bytes left are copied: with 10 bytes held, position 7 and count 5, three bytes come
  // back.
  const std::size_t n = std::min(static_cast<std::size_t>(count), bytes_.size() - position_);
  std::memcpy(buffer, bytes_.data() + position_, n);
  position_ += n;
  return static_cast<std::int32_t>(n);
}

std::int32_t TMemoryStream::Write(const void* buffer, std::int32_t count) {
  if (count <= 0) return 0;
  const auto n = static_cast<std::size_t>(count);
  // Writing past the end grows the string; after a seek beyond the end, resize fills the gap with
  // zero bytes.
  if (position_ + n > bytes_.size()) bytes_.resize(position_ + n);
  std::memcpy(bytes_.data() + position_, buffer, n);
  position_ += n;
  return count;
}

std::int64_t TMemoryStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  const std::int64_t base = origin == TSeekOrigin::soBeginning ? 0
                            : origin == TSeekOrigin::soCurrent ? static_cast<std::int64_t>(position_)
                                                               : static_cast<std::int64_t>(bytes_.size());
  // Only a target before the start is refused; one beyond the end is allowed.
  if (base + offset < 0) throw EInOutError("Cannot seek before the start of a memory stream");
  position_ = static_cast<std::size_t>(base + offset);
  return base + offset;
}

// ------------------------------------------------------------ TFileStream

TFileStream::TFileStream(const std::filesystem::path& path, TFileMode mode) : path_(path) {
  fd_ = platform::OsOpen(path_, mode == TFileMode::fmCreate);
  if (fd_ < 0) {
    // errno is saved at once, because building the message may overwrite it.
    const int err = errno;
    throw EInOutError(DescribeSystemError(mode == TFileMode::fmCreate ? Tr("Cannot create file \"{file}\": {reason}")
                                                                      : Tr("Cannot open file \"{file}\": {reason}"),
                                          path_.string(), err));
  }
}

TFileStream::TFileStream(int descriptor, const std::filesystem::path& name, TFileMode mode) : path_(name) {
  // In read mode the stream keeps the descriptor that OsShareForReading returns; a negative
  // result, or a negative descriptor passed in, raises below.
  fd_ = mode == TFileMode::fmOpenRead && descriptor >= 0 ? OsShareForReading(descriptor) : descriptor;
  if (fd_ < 0) {
    const int err = errno;
    throw EInOutError(DescribeSystemError(Tr("Cannot open file \"{file}\": {reason}"), path_.string(), err));
  }
}

TFileStream::~TFileStream() {
  if (fd_ >= 0) OsClose(fd_);  // quietly: Close() is the way to learn of a failure
}

std::int32_t TFileStream::Read(void* buffer, std::int32_t count) {
  if (count <= 0) return 0;
  auto* out = static_cast<unsigned char*>(buffer);
  std::int32_t done = 0;
  while (done < count) {
    // OsRead may deliver fewer bytes than asked, so the loop gathers until count, the end of the
    // file or an error.
    const long long n = OsRead(fd_, out + done, static_cast<std::size_t>(count - done));
    if (n > 0) {
      done += static_cast<std::int32_t>(n);
    } else if (n == 0) {
      // Only here does Read return fewer than count.
      break;  // end of file
    } else if (errno != EINTR) {
      const int err = errno;
      throw EInOutError(DescribeSystemError(Tr("Cannot read file \"{file}\": {reason}"), path_.string(), err));
    }
  }
  return done;
}

std::int32_t TFileStream::Write(const void* buffer, std::int32_t count) {
  if (count <= 0) return 0;
  const auto* in = static_cast<const unsigned char*>(buffer);
  std::int32_t done = 0;
  while (done < count) {
    // Writes are repeated until every byte is taken; EINTR retries without counting anything.
    const long long n = OsWrite(fd_, in + done, static_cast<std::size_t>(count - done));
    if (n > 0) {
      done += static_cast<std::int32_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0) {
      // Disk full, file size limit, I/O error, or a descriptor not open for
      // writing: the player must learn which file and why.
      const int err = errno;
      throw EWriteError(DescribeSystemError(Tr("Cannot write file \"{file}\": {reason}"), path_.string(), err));
    } else {
      // A write that takes zero bytes stops the loop; the short count makes WriteBuffer raise
      // "Stream write error".
      break;
    }
  }
  return done;
}

std::int64_t TFileStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  int whence;
  switch (origin) {
    case TSeekOrigin::soBeginning: whence = SEEK_SET; break;
    case TSeekOrigin::soCurrent: whence = SEEK_CUR; break;
    case TSeekOrigin::soEnd: whence = SEEK_END; break;
    default:
      // An origin outside the three values is reported as EINVAL without calling the system.
      throw EInOutError(DescribeSystemError(Tr("Cannot seek in file \"{file}\": {reason}"), path_.string(), EINVAL));
  }
  const std::int64_t result = OsSeek(fd_, offset, whence);
  if (result < 0) {
    const int err = errno;
    throw EInOutError(DescribeSystemError(Tr("Cannot seek in file \"{file}\": {reason}"), path_.string(), err));
  }
  return result;
}

std::int64_t TFileStream::GetSize() { return TStream::GetSize(); }

void TFileStream::SetSize(std::int64_t newSize) {
  // The position is saved first so that it can be clamped after a shrink: at position 100 with
  // newSize 40 it moves to 40, and growing the file leaves it unchanged.
  const std::int64_t position = Seek(std::int64_t{0}, TSeekOrigin::soCurrent);
  if (OsTruncate(fd_, newSize) != 0) {
    const int err = errno;
    throw EInOutError(DescribeSystemError(Tr("Cannot resize file \"{file}\": {reason}"), path_.string(), err));
  }
  if (position > newSize) Seek(newSize, TSeekOrigin::soBeginning);
}

void TFileStream::Close() {
  if (fd_ < 0) return;
  const int fd = fd_;
  // The descriptor is forgotten before OsClose runs, so neither the destructor nor a second Close
  // touches it again, even after a failed close.
  fd_ = -1;  // released whatever close answers
  if (OsClose(fd) != 0) {
    const int err = errno;
    throw EInOutError(DescribeSystemError(Tr("Cannot close file \"{file}\": {reason}"), path_.string(), err));
  }
}

}  // namespace orv
