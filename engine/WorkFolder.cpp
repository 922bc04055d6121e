#include "engine/WorkFolder.h"

#include "support/Misc.h"

namespace orv {

bool TWorkFolder::Holds(std::string_view relative) {
  const std::string_view first = relative.substr(0, relative.find('/'));
  return SameTextIgnoringCase(first, kName);
}

TWorkFolder::TWorkFolder(const platform::TAnchoredFolder& folder) : folder_(folder) {
  folder_.RemoveTree(std::string(kName));
  folder_.MakeFolders(std::string(kName));
}

TWorkFolder::~TWorkFolder() {
  try {
    folder_.RemoveTree(std::string(kName));
  } catch (const std::exception&) {
    // emptied by the next pass
  }
}

std::string TWorkFolder::NewName(std::string_view suffix) {
  return std::string(kName) + "/" + std::to_string(++sequence_) + std::string(suffix);
}

}  // namespace orv
