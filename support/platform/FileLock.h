#pragma once
// An exclusive lock on a file, held for the object's life, that keeps two
// updaters (threads or processes) from working one game folder at once.
#include <filesystem>
#include <memory>

namespace orv {

class FileLock {
 public:
  // Creates the lock file when needed. Returns null when another holder has
  // it; raises EInOutError when the file cannot be created.
  static std::unique_ptr<FileLock> TryAcquire(const std::filesystem::path& path);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  explicit FileLock(int handle) : handle_(handle) {}
  int handle_;
};

}  // namespace orv
