/*
 * Turns a Windows error code into UTF-8 message text. MessageOf asks FormatMessageW for the wide
 * text, consulting wininet.dll for the Internet client's code range, and strips trailing breaks,
 * spaces and full stops. WindowsErrorText narrows that text and falls back to a numbered phrase,
 * which DescribeWindowsError fills into a cause's placeholders.
 */
#include "support/platform/win/WindowsError.h"

#include <windows.h>

#include "i18n/Texts.h"
#include "support/platform/win/WideText.h"

namespace orv::platform {

namespace {

// The Internet client's own codes, whose texts live in its DLL.
constexpr unsigned long kFirstInternetError = 12000;
constexpr unsigned long kLastInternetError = 12999;

std::wstring MessageOf(unsigned long error) {
  DWORD flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_FROM_SYSTEM;
  HMODULE source = nullptr;
  if (error >= kFirstInternetError && error <= kLastInternetError) {
    source = GetModuleHandleW(L"wininet.dll");
    // Only a loaded wininet.dll is consulted; without it, only the system table is searched.
    if (source) flags |= FORMAT_MESSAGE_FROM_HMODULE;
  }
  wchar_t* buffer = nullptr;
  const DWORD length = FormatMessageW(flags, source, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring text(buffer ? buffer : L"", length);
  LocalFree(buffer);
  // For example, "Access is denied.\r\n" comes back as "Access is denied".
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ' || text.back() == L'.'))
    text.pop_back();
  return text;
}

}  // namespace

std::string WindowsErrorText(unsigned long error) {
  const std::string text = Narrow(MessageOf(error));
  // A code with no message, say 5, gives "system error 5".
  return text.empty() ? Tr("system error {code}", {{"code", std::to_string(error)}}) : text;
}

std::string DescribeWindowsError(const std::string& cause, const std::string& path, unsigned long error) {
  return FillPlaceholders(cause, {{"file", path}, {"reason", WindowsErrorText(error)}});
}

}  // namespace orv::platform
