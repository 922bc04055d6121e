#pragma once
// The update list as its server sent it: the packed bytes its signature
// covers and, with a key built in, that signature. The step that changes
// the hosts file with administrator rights verifies these again itself.
#include <string>

namespace orv {

struct TPackedList {
  std::string bytes;
  std::string signature;  // empty without a key
};

}  // namespace orv
