#include "support/Exception.h"

#include <cstring>

namespace orv {

std::string DescribeSystemError(const std::string& what, const std::string& path, int errnum) {
  return what + " \"" + path + "\": " + std::strerror(errnum);
}

}  // namespace orv
