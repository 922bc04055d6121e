#pragma once
// An exclusive lock on a folder, held for the object's life, that keeps two
// updaters (threads or processes) from working one game folder at once. It
// leaves nothing in the folder: POSIX locks the folder's own handle;
// Windows holds a named mutex derived from the folder's path. The lock goes
// with the holder, also when the process is killed.
#include <cstdint>
#include <filesystem>
#include <memory>

namespace orv {

class FileLock {
 public:
  // Returns null when another holder has the folder; raises EInOutError
  // when the folder cannot be opened.
  static std::unique_ptr<FileLock> TryAcquire(const std::filesystem::path& folder);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  explicit FileLock(std::intptr_t handle) : handle_(handle) {}
  std::intptr_t handle_;
};

}  // namespace orv
