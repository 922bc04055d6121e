// List paths against the game folder: a path accepted by its text names a
// place below the folder, and writing it through the held folder never
// reaches outside, whatever links the folder holds.
#include <unistd.h>

#include <filesystem>
#include <string>

#include "FuzzInput.h"
#include "engine/ListPath.h"
#include "engine/WorkFolder.h"
#include "support/platform/AnchoredFolder.h"

namespace {

namespace fs = std::filesystem;
using orv::fuzz::Check;

// A game folder holding links that lead out, and the outside they lead to;
// made once per process.
struct Fixture {
  Fixture() {
    const fs::path base = fs::temp_directory_path() / ("orv-fuzz-path-" + std::to_string(getpid()));
    game = base / "game";
    outside = base / "outside";
    fs::create_directories(game / "data");
    fs::create_directories(outside);
    orv::platform::TAnchoredFolder(outside).CreateNew("secret")->WriteBuffer("s", 1);
    fs::create_directory_symlink(outside, game / "link");
    fs::create_directory_symlink(outside, game / "data" / "link");
    fs::create_symlink(outside / "secret", game / "file");
    fs::create_directory_symlink("..", game / "up");
    folder = std::make_unique<orv::platform::TAnchoredFolder>(game);
  }
  bool OutsideUntouched() const {
    std::size_t entries = 0;
    for (const auto& entry : fs::directory_iterator(outside)) entries += entry.path().filename() == "secret" ? 1 : 100;
    return entries == 1 && fs::file_size(outside / "secret") == 1;
  }
  fs::path game, outside;
  std::unique_ptr<orv::platform::TAnchoredFolder> folder;
};

bool IsPlain(const std::string& relative) {
  if (relative.empty() || relative.front() == '/' || relative.back() == '/') return false;
  if (relative.find_first_of(std::string("\\:\0", 3)) != std::string::npos) return false;
  for (std::size_t start = 0; start <= relative.size();) {
    const std::size_t end = std::min(relative.find('/', start), relative.size());
    const std::string part = relative.substr(start, end - start);
    if (part.empty() || part == "." || part == "..") return false;
    start = end + 1;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Fixture fixture;
  const std::string_view listPath(reinterpret_cast<const char*>(data), size);
  const std::optional<std::string> relative = orv::GameFolderPath(listPath);
  if (!relative) return 0;
  Check(IsPlain(*relative));
  Check(!orv::TWorkFolder::Holds(*relative));

  const std::string part = std::string(orv::TWorkFolder::kName) + "/fuzz.part";
  try {
    fixture.folder->MakeFolders(std::string(orv::TWorkFolder::kName));
    fixture.folder->CreateNew(part)->WriteBuffer("new", 3);
    const std::size_t slash = relative->rfind('/');
    if (slash != std::string::npos) fixture.folder->MakeFolders(relative->substr(0, slash));
    fixture.folder->Rename(part, *relative);
  } catch (const orv::EInOutError&) {
    // refused: a link, a name too long, a file where a folder should be
  }
  Check(fixture.OutsideUntouched());
  // Back to the fixture as made: only what this input added goes.
  const std::string first = relative->substr(0, relative->find('/'));
  if (first != "data" && first != "link" && first != "file" && first != "up") fixture.folder->RemoveTree(first);
  fixture.folder->RemoveTree(std::string(orv::TWorkFolder::kName));
  return 0;
}
