/*
 * Unpacks a packed update list into a temporary file and opens it with the updater's list reader,
 * and the destructor removes the file. Output past four times the updater's largest packed list
 * stops the unpack, and any failure removes the partial file.
 */
#include "tools/UnpackedList.h"

#include <random>

#include "BuildSettings.h"
#include "support/Stream.h"
#include "tools/PackedFile.h"

namespace orv::tools {

namespace fs = std::filesystem;

namespace {

// As the updater: a list may unpack to four times its largest packed size.
constexpr std::int64_t kLargestUnpackedList = settings::MaxListSize * 4;

fs::path TemporaryListPath() {
  std::random_device random;
  return fs::temp_directory_path() /
         ("patch-tree-" + std::to_string(random()) + "-" + std::to_string(random()) + ".lst");
}

// The size is checked before each chunk is written, so the file never passes the bound.
fs::path Unpacked(const fs::path& packedList, const fs::path& target) {
  try {
    TFileStream output(target, TFileMode::fmCreate);
    std::int64_t unpacked = 0;
    UnpackFile(packedList, [&](const char* data, std::size_t size) {
      unpacked += static_cast<std::int64_t>(size);
      if (unpacked > kLargestUnpackedList)
        throw Exception("it unpacks to more than " + std::to_string(kLargestUnpackedList) +
                        " bytes, more than the updater takes");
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

// path_ is declared before list_, so it is set before the list reader opens the file.
TUnpackedList::TUnpackedList(const fs::path& packedList)
    : path_(Unpacked(packedList, TemporaryListPath())), list_(path_.string()) {}

TUnpackedList::~TUnpackedList() {
  std::error_code ignored;
  fs::remove(path_, ignored);
}

}  // namespace orv::tools
