#pragma once
// A whole file's bytes for reading: a read-only, shared memory map of it, or
// its pieces in order through a small buffer.
//
// The interface carries no platform types: the object keeps only the view's
// address and length, because both POSIX (munmap) and Windows
// (UnmapViewOfFile) can release a view from its address alone once the file
// and mapping handles have been closed: posix/MappedFile.cpp maps with
// open/fstat/mmap, win/MappedFile.cpp with CreateFileW/CreateFileMappingW/
// MapViewOfFile.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace orv::platform {

// Files up to kReadLimit are read into memory of the object's own instead
// of mapped: unmapping in a process with several threads costs every core a
// flush of its address cache, which for many small files outweighs the copy.
class TMappedFile {
 public:
  static constexpr std::size_t kReadLimit = std::size_t{1} << 20;

  // Maps the whole file read-only, sharing it with other readers and writers.
  // Never throws: on any failure (missing or unreadable file, not a regular
  // file, zero length, too large for the address space, map failure) the
  // object is empty; test with IsMapped().
  explicit TMappedFile(const std::filesystem::path& path) noexcept;
  // The same for a file the caller holds open (the platform's C runtime
  // descriptor), read from its start; the descriptor stays the caller's.
  explicit TMappedFile(int descriptor) noexcept;
  ~TMappedFile();

  TMappedFile(TMappedFile&& other) noexcept;
  TMappedFile& operator=(TMappedFile&& other) noexcept;
  TMappedFile(const TMappedFile&) = delete;
  TMappedFile& operator=(const TMappedFile&) = delete;

  bool IsMapped() const noexcept { return data_ != nullptr; }
  // The view: the file's bytes as they were sized when it was mapped. A file
  // that grows later is seen no further than this. (A file that another
  // process truncates while the view is read raises SIGBUS on POSIX; the
  // updater does not guard against that.)
  const std::uint8_t* Data() const noexcept { return data_; }
  std::size_t Size() const noexcept { return size_; }
  std::span<const std::uint8_t> Bytes() const noexcept { return {data_, size_}; }

 private:
  void Release() noexcept;
  void MapOpen(int fd) noexcept;
  void ReadWhole(int fd, std::size_t length) noexcept;

  std::vector<std::uint8_t> copy_;
  const std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
};

// For a caller that looks at each byte once, in order: hands the file's
// bytes, from its start, to take in pieces of a buffer of its own. Copying
// through a buffer that stays in the caller's caches beats a map, whose page
// faults and address-cache misses make a 1 GiB file take about 40 % longer
// on virtual machines. Gives true when all of the file, as long as it was at
// the start, was handed over (nothing, for an empty file); false, with some
// pieces perhaps handed over, for a file that cannot be opened, is not a
// regular file, fails a read or shrank meanwhile.
using TPieceTaker = std::function<void(std::span<const std::uint8_t>)>;
inline constexpr std::size_t kReadPieceSize = std::size_t{256} << 10;
bool ReadInPieces(const std::filesystem::path& path, const TPieceTaker& take) noexcept;
// The same for a file the caller holds open; the descriptor stays the
// caller's, and its position does not matter.
bool ReadInPieces(int descriptor, const TPieceTaker& take) noexcept;

// What each system provides for the reading above. The length of a regular
// file (on Windows, a file on disk); nothing for a folder, pipe or device.
std::optional<std::uint64_t> RegularFileLength(int descriptor) noexcept;
// Asks the system to start reading the file's head (up to a few MiB of
// length bytes) into its cache now, for a reader that comes to it soon;
// a hint only, which a system may ignore.
void ReadAheadSoon(int descriptor, std::uint64_t length) noexcept;
// Reads at an offset from the file's start, whatever the descriptor's
// position: the count read, 0 at the end of the file, or -1 on an error.
long long ReadAt(int descriptor, std::uint8_t* buffer, std::size_t count, std::uint64_t offset) noexcept;

}  // namespace orv::platform
