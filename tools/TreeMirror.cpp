#include "tools/TreeMirror.h"

#include <fstream>

#include "ListFieldRules.h"
#include "engine/SideList.h"
#include "UnpackedList.h"
#include "VersionStore.h"
#include "support/Misc.h"
#include "support/TempFolder.h"
#include "support/Utf8Path.h"
#include "support/platform/HttpClient.h"

namespace orv::tools {

namespace fs = std::filesystem;

namespace {

// Saves url's body as file; false when the server could not be reached or
// the transfer broke off.
bool Fetch(HttpClient& http, const std::string& url, const fs::path& file) {
  fs::create_directories(file.parent_path());
  std::ofstream out;
  const auto open = [&] { out.open(file, std::ios::binary | std::ios::trunc); };
  const auto write = [&](const char* data, std::size_t size) { out.write(data, static_cast<std::streamsize>(size)); };
  return http.Get(url, open, write) == HttpClient::Outcome::Complete && out.good();
}

void FetchSection(HttpClient& http, const std::string& baseUrl, const TListFile& list, const char* section,
                  const fs::path& folder) {
  for (const std::string& line : list.ReadSection(section)) {
    const TFieldList fields = SplitFields(line, "|");
    if (line == "FAIL" || fields.size() < 3) continue;
    const std::string path = ReplaceText(fields[2], "\\", "/");
    try {
      RequireListablePath(path);
    } catch (const ETreeError&) {
      continue;  // never written outside the folder; the check names the line
    }
    Fetch(http, baseUrl + path + ".bz2", folder / Utf8Path(path + ".bz2"));
  }
}

// The side list with its signature, every delta it names and the old
// version each starts from, so the check can apply them.
void FetchDeltas(HttpClient& http, const std::string& baseUrl, const fs::path& folder) {
  const std::string side(kSideListName);
  if (!Fetch(http, baseUrl + side, folder / side)) {
    fs::remove(folder / side);
    return;
  }
  if (!Fetch(http, baseUrl + side + ".sig", folder / (side + ".sig"))) fs::remove(folder / (side + ".sig"));
  std::optional<TSideList> list;
  try {
    list = TSideList::Read(TUnpackedList(folder / side).List());
  } catch (const std::exception&) {
    return;  // the check reports it
  }
  for (const TDelta& delta : list ? list->Deltas() : std::vector<TDelta>{}) {
    const std::string name = DeltaName(delta.oldSum, delta.newSum);
    const std::string kept = KeptVersionName(delta.oldSum);
    Fetch(http, baseUrl + name, folder / Utf8Path(name));
    Fetch(http, baseUrl + kept, folder / Utf8Path(kept));
  }
}

void Mirror(std::string baseUrl, const fs::path& folder);

}  // namespace

bool IsUrl(const std::string& text) { return text.rfind("http://", 0) == 0 || text.rfind("https://", 0) == 0; }

TMirroredTree::TMirroredTree(std::string baseUrl) {
  folder_ = MakeTempFolder("patch-tree-");
  try {
    Mirror(std::move(baseUrl), folder_);
  } catch (...) {
    RemoveDirTree(folder_);
    throw;
  }
}

TMirroredTree::~TMirroredTree() { RemoveDirTree(folder_); }

namespace {

void Mirror(std::string baseUrl, const fs::path& folder) {
  if (baseUrl.back() != '/') baseUrl += '/';
  HttpClient http;
  if (!Fetch(http, baseUrl + "files.lst.bz2", folder / "files.lst.bz2"))
    throw Exception("Cannot fetch " + baseUrl + "files.lst.bz2: " + http.LastError());
  if (!Fetch(http, baseUrl + "files.lst.bz2.sig", folder / "files.lst.bz2.sig")) fs::remove(folder / "files.lst.bz2.sig");
  const TUnpackedList list(folder / "files.lst.bz2");
  for (const char* section : {"self", "files_critical", "files_normal"})
    FetchSection(http, baseUrl, list.List(), section, folder);
  FetchDeltas(http, baseUrl, folder);
}

}  // namespace

}  // namespace orv::tools
