#include "support/platform/UserFolders.h"

#include <windows.h>
// After <windows.h>, which they build on.
#include <knownfolders.h>
#include <shlobj.h>

#include "support/Exception.h"

namespace orv::platform {

namespace fs = std::filesystem;

namespace {

fs::path KnownFolder(const KNOWNFOLDERID& id, const char* name) {
  wchar_t* path = nullptr;
  const HRESULT result = SHGetKnownFolderPath(id, KF_FLAG_CREATE, nullptr, &path);
  fs::path folder = SUCCEEDED(result) ? fs::path(path) : fs::path();
  CoTaskMemFree(path);
  if (folder.empty()) throw EInOutError(std::string("The user's ") + name + " folder is unknown");
  return folder;
}

}  // namespace

// Settings roam with the user's profile; what only saves work stays on this
// machine.
fs::path UserConfigFolder() { return KnownFolder(FOLDERID_RoamingAppData, "application data"); }
fs::path UserCacheFolder() { return KnownFolder(FOLDERID_LocalAppData, "local application data"); }
fs::path UserStateFolder() { return UserCacheFolder(); }

}  // namespace orv::platform
