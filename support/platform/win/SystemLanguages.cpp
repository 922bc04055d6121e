/*
 * Lists the user's preferred UI language tags in UTF-8. It asks Windows for the ordered preference
 * list first, and falls back to the one default UI language when that list gives nothing.
 */
#include "support/platform/SystemLanguages.h"

#include <windows.h>

#include <cwchar>

#include "support/platform/win/WideText.h"

namespace orv::platform {

std::vector<std::string> SystemLanguageTags() {
  std::vector<std::string> tags;
  ULONG count = 0;
  ULONG size = 0;
  // With a null buffer the call only sizes: it reports in size the wide characters needed,
  // terminators included.
  if (GetUserPreferredUILanguages(MUI_LANGUAGE_NAME, &count, nullptr, &size) && size > 0) {
    std::wstring list(size, L'\0');
    if (GetUserPreferredUILanguages(MUI_LANGUAGE_NAME, &count, list.data(), &size)) {
      // Names separated by NULs, the list ended by two.
      for (const wchar_t* name = list.c_str(); *name != L'\0'; name += std::wcslen(name) + 1) tags.push_back(Narrow(name));
    }
  }
  if (tags.empty()) {
    wchar_t name[LOCALE_NAME_MAX_LENGTH];
    if (LCIDToLocaleName(MAKELCID(GetUserDefaultUILanguage(), SORT_DEFAULT), name, LOCALE_NAME_MAX_LENGTH, 0) > 0)
      tags.push_back(Narrow(name));
  }
  return tags;
}

}  // namespace orv::platform
