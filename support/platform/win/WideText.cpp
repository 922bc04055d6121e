#include "support/platform/win/WideText.h"

#include <windows.h>

#include <limits>
#include <stdexcept>

#include "i18n/Texts.h"

namespace orv::platform {

namespace {

int Length(std::size_t size) {
  if (size > static_cast<std::size_t>(std::numeric_limits<int>::max()))
    throw std::length_error(Tr("A text is too long for the system"));
  return static_cast<int>(size);
}

}  // namespace

// Invalid UTF-8 becomes U+FFFD rather than an error: a name that cannot be
// spelt then names no file, which every caller reports as missing.
std::wstring Widen(std::string_view utf8) {
  if (utf8.empty()) return {};
  const int size = Length(utf8.size());
  std::wstring wide(static_cast<std::size_t>(MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0)), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), static_cast<int>(wide.size()));
  return wide;
}

std::string Narrow(std::wstring_view utf16) {
  if (utf16.empty()) return {};
  const int size = Length(utf16.size());
  std::string narrow(
      static_cast<std::size_t>(WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, nullptr, 0, nullptr, nullptr)),
      '\0');
  WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, narrow.data(), static_cast<int>(narrow.size()), nullptr,
                      nullptr);
  return narrow;
}

}  // namespace orv::platform
