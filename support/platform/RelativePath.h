#pragma once
// A "/"-separated path below an anchored folder, cut into its parts, alike
// for every system's TAnchoredFolder.
#include <string>
#include <vector>

namespace orv::platform {

struct TSplitPath {
  std::string folder;  // "" for the anchored folder itself
  std::string leaf;
};

// Every component, empty ones included ("a//b" gives "a", "", "b").
std::vector<std::string> PathComponents(const std::string& relative);
// The folder part and the last component.
TSplitPath SplitPath(const std::string& relative);

}  // namespace orv::platform
