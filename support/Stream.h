#pragma once
// A small byte-stream base, the shape the bzip2 stream and the unpacking
// loop are written against.
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>

#include "support/Exception.h"

namespace orv {

enum class TSeekOrigin : std::uint16_t { soBeginning = 0, soCurrent = 1, soEnd = 2 };

// ReadBuffer could not read the whole count ("Stream read error").
class EReadError : public Exception {
 public:
  using Exception::Exception;
};
// WriteBuffer could not write the whole count ("Stream write error"), or a
// file refused the bytes (its name and the system's reason).
class EWriteError : public EInOutError {
 public:
  using EInOutError::EInOutError;
};

class TStream {
 public:
  virtual ~TStream() = default;
  TStream() = default;
  TStream(const TStream&) = delete;
  TStream& operator=(const TStream&) = delete;

  // Returns the bytes delivered; fewer than count only at the end of the data.
  virtual std::int32_t Read(void* buffer, std::int32_t count) = 0;
  virtual std::int32_t Write(const void* buffer, std::int32_t count) = 0;
  virtual std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) = 0;
  // The 16-bit origin code form: 0 beginning, 1 current, 2 end.
  virtual std::int32_t Seek(std::int32_t offset, std::uint16_t origin);

  virtual std::int64_t GetSize();
  virtual void SetSize(std::int64_t /*newSize*/) {}

  std::int64_t Position() { return Seek(std::int64_t{0}, TSeekOrigin::soCurrent); }
  void SetPosition(std::int64_t position) { Seek(position, TSeekOrigin::soBeginning); }
  std::int64_t Size() { return GetSize(); }

  void ReadBuffer(void* buffer, std::int32_t count);         // EReadError "Stream read error"
  void WriteBuffer(const void* buffer, std::int32_t count);  // EWriteError "Stream write error"
};

// A stream over bytes held in memory: reads from its position, writes over
// and beyond it.
class TMemoryStream : public TStream {
 public:
  TMemoryStream() = default;
  explicit TMemoryStream(std::string bytes) : bytes_(std::move(bytes)) {}

  std::int32_t Read(void* buffer, std::int32_t count) override;
  std::int32_t Write(const void* buffer, std::int32_t count) override;
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
  using TStream::Seek;

  const std::string& Bytes() const { return bytes_; }
  std::string TakeBytes() { return std::move(bytes_); }

 private:
  std::string bytes_;
  std::size_t position_ = 0;
};

enum class TFileMode {
  fmOpenRead,   // existing file, read only; others may read but not write
  fmCreate,     // created anew (truncated), read and write
};

// A stream over one open file. Raises EInOutError when the file cannot be
// opened or created, naming the file and the system's reason.
class TFileStream : public TStream {
 public:
  TFileStream(const std::filesystem::path& path, TFileMode mode);
  // Takes over a descriptor the caller has just opened in the given mode
  // (the platform's C runtime descriptor); name is for messages. Applies the
  // same sharing rule as opening by path, and raises the same way.
  TFileStream(int descriptor, const std::filesystem::path& name, TFileMode mode);
  ~TFileStream() override;

  std::int32_t Read(void* buffer, std::int32_t count) override;
  // Raises EWriteError naming the file and the system's reason when the
  // system refuses the bytes (a full disk, the file size limit).
  std::int32_t Write(const void* buffer, std::int32_t count) override;
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
  using TStream::Seek;
  std::int64_t GetSize() override;
  void SetSize(std::int64_t newSize) override;

  const std::filesystem::path& FileName() const { return path_; }
  // The open descriptor, for layers that map or inspect the file.
  int Descriptor() const { return fd_; }
  // Flushes and closes now, raising on failure, so a caller can tell that
  // every byte reached the file before it renames it into place.
  void Close();

 private:
  std::filesystem::path path_;
  int fd_ = -1;
};

}  // namespace orv
