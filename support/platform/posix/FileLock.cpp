#include "support/platform/FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "i18n/Texts.h"
#include "support/Exception.h"

namespace orv {

std::unique_ptr<FileLock> FileLock::TryAcquire(const std::filesystem::path& folder) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0)
    throw EInOutError(
        DescribeSystemError(Tr("Cannot open the folder to lock it \"{file}\": {reason}"), folder.string(), errno));
  // flock locks belong to the open file, so a second open in this same
  // process is refused as well as one in another process.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    close(fd);
    if (error == EWOULDBLOCK) return nullptr;
    throw EInOutError(DescribeSystemError(Tr("Cannot lock \"{file}\": {reason}"), folder.string(), error));
  }
  return std::unique_ptr<FileLock>(new FileLock(fd));
}

FileLock::~FileLock() { close(static_cast<int>(handle_)); }

}  // namespace orv
