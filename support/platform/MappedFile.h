#pragma once
// A read-only, shared memory map of a whole file.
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

}  // namespace orv::platform
