#include "tools/UnpackedList.h"

#include <random>

#include "support/Stream.h"
#include "tools/PackedFile.h"

namespace orv::tools {

namespace fs = std::filesystem;

namespace {

fs::path TemporaryListPath() {
  std::random_device random;
  return fs::temp_directory_path() /
         ("patch-tree-" + std::to_string(random()) + "-" + std::to_string(random()) + ".lst");
}

fs::path Unpacked(const fs::path& packedList, const fs::path& target) {
  try {
    TFileStream output(target, TFileMode::fmCreate);
    UnpackFile(packedList, [&](const char* data, std::size_t size) {
      output.WriteBuffer(data, static_cast<std::int32_t>(size));
    });
    output.Close();
  } catch (const std::exception& error) {
    std::error_code ignored;
    fs::remove(target, ignored);
    throw Exception("The update list \"" + packedList.string() + "\" cannot be unpacked: " + error.what());
  }
  return target;
}

}  // namespace

TUnpackedList::TUnpackedList(const fs::path& packedList)
    : path_(Unpacked(packedList, TemporaryListPath())), list_(path_.string()) {}

TUnpackedList::~TUnpackedList() {
  std::error_code ignored;
  fs::remove(path_, ignored);
}

}  // namespace orv::tools
