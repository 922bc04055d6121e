#pragma once
// A packed update list unpacked to a temporary file, to be read through the
// updater's own list reader.
#include <filesystem>

#include "engine/LstFile.h"

namespace orv::tools {

class TUnpackedList {
 public:
  // Raises Exception when the packed list cannot be read or unpacked whole.
  explicit TUnpackedList(const std::filesystem::path& packedList);
  // Removes the temporary file.
  ~TUnpackedList();
  TUnpackedList(const TUnpackedList&) = delete;
  TUnpackedList& operator=(const TUnpackedList&) = delete;

  const TListFile& List() const { return list_; }
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
  TListFile list_;
};

}  // namespace orv::tools
