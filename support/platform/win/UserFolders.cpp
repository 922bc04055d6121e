#include "support/platform/UserFolders.h"

#include <windows.h>
// After <windows.h>, which they build on.
#include <knownfolders.h>
#include <shlobj.h>

#include "i18n/Texts.h"
#include "support/Exception.h"

namespace orv::platform {

namespace fs = std::filesystem;

namespace {

// cause: the text shown when the system does not know the folder.
fs::path KnownFolder(const KNOWNFOLDERID& id, const std::string& cause) {
  wchar_t* path = nullptr;
  const HRESULT result = SHGetKnownFolderPath(id, KF_FLAG_CREATE, nullptr, &path);
  fs::path folder = SUCCEEDED(result) ? fs::path(path) : fs::path();
  CoTaskMemFree(path);
  if (folder.empty()) throw EInOutError(cause);
  return folder;
}

}  // namespace

// Settings roam with the user's profile; what only saves work stays on this
// machine.
fs::path UserConfigFolder() {
  return KnownFolder(FOLDERID_RoamingAppData, Tr("The user's application data folder is unknown"));
}
fs::path UserCacheFolder() {
  return KnownFolder(FOLDERID_LocalAppData, Tr("The user's local application data folder is unknown"));
}
fs::path UserStateFolder() { return UserCacheFolder(); }

}  // namespace orv::platform
