#pragma once
// The error classes every layer raises. Messages are meant for players and
// operators: they say what failed and on which file.
#include <stdexcept>
#include <string>

namespace orv {

class Exception : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A file or folder could not be opened, read, written or created.
class EInOutError : public Exception {
 public:
  using Exception::Exception;
};

// The player or the system asked the work to stop; not a failure.
class ECancelled : public Exception {
 public:
  ECancelled();
};

// Fills the placeholders {file} (path) and {reason} (strerror(errnum)) of
// a cause already in the player's language.
std::string DescribeSystemError(const std::string& cause, const std::string& path, int errnum);

}  // namespace orv
