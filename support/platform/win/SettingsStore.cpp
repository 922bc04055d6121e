// The per-user store in the registry: HKEY_CURRENT_USER\Software\<product
// title>\<group>, one value per key. A number is kept as a REG_DWORD, except
// where the value already exists as text (REG_SZ), which stays text.
#include "support/platform/SettingsStore.h"

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "i18n/Texts.h"
#include "support/Exception.h"
#include "support/WholeNumber.h"
#include "support/platform/win/WideText.h"
#include "support/platform/win/WindowsError.h"

namespace orv {

namespace {

// The constructor puts this before path_ and ProductKey strips it off again, so both must use the
// same text.
constexpr const wchar_t* kRoot = L"HKEY_CURRENT_USER";

// The key below HKEY_CURRENT_USER that Location() names.
std::wstring ProductKey(const std::filesystem::path& location) {
  // The +1 drops the backslash after the root: "HKEY_CURRENT_USER\Software\Game" gives
  // "Software\Game".
  return location.native().substr(std::wstring_view(kRoot).size() + 1);
}

// Builds the full key and value name that appears in error messages.
std::string Describe(const std::wstring& key, const std::string& value) {
  return std::string("HKEY_CURRENT_USER\\") + platform::Narrow(key) + "\\" + value;
}

[[noreturn]] void Raise(const std::string& what, const std::wstring& key, const std::string& value, LSTATUS error) {
  throw EInOutError(platform::DescribeWindowsError(what, Describe(key, value), static_cast<unsigned long>(error)));
}

// Owns one open key and closes it once; copying is deleted so no two objects close the same key. A
// failed open throws from the constructor, so the destructor never runs on it.
class TRegistryKey {
 public:
  // Opens the key, creating it when it is missing.
  explicit TRegistryKey(const std::wstring& name) {
    const LSTATUS status = RegCreateKeyExW(HKEY_CURRENT_USER, name.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                           KEY_ALL_ACCESS, nullptr, &key_, nullptr);
    if (status != ERROR_SUCCESS) Raise(Tr("Cannot open the registry key \"{file}\": {reason}"), name, "", status);
  }
  ~TRegistryKey() { RegCloseKey(key_); }
  TRegistryKey(const TRegistryKey&) = delete;
  TRegistryKey& operator=(const TRegistryKey&) = delete;
  HKEY get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

}  // namespace

// path_ is HKEY_CURRENT_USER\Software\<product title>, which ProductKey turns back into a key
// below HKEY_CURRENT_USER.
SettingsStore::SettingsStore(const std::string& productTitle)
    : path_(std::wstring(kRoot) + L"\\Software\\" + platform::Widen(productTitle)) {}

std::optional<std::string> SettingsStore::Read(const std::string& group, const std::string& key) const {
  // The product's key is made on reading too, as the launcher always has.
  const TRegistryKey product(ProductKey(path_));
  const std::wstring subkey = platform::Widen(group);
  const std::wstring name = platform::Widen(key);
  DWORD type = 0;
  DWORD size = 0;
  // With no buffer, this call only reports the type and the size in bytes; a missing group or
  // value means no setting.
  LSTATUS status = RegGetValueW(product.get(), subkey.c_str(), name.c_str(), RRF_RT_ANY | RRF_NOEXPAND, &type,
                                nullptr, &size);
  if (status == ERROR_FILE_NOT_FOUND || status == ERROR_PATH_NOT_FOUND) return std::nullopt;
  if (status != ERROR_SUCCESS)
    Raise(Tr("Cannot read the registry value \"{file}\": {reason}"), ProductKey(path_) + L"\\" + subkey, key, status);
  // One wide character beyond the reported size leaves room for a terminator after the text.
  std::vector<std::uint8_t> data(size + sizeof(wchar_t));
  status = RegGetValueW(product.get(), subkey.c_str(), name.c_str(), RRF_RT_ANY | RRF_NOEXPAND, &type, data.data(),
                        &size);
  if (status != ERROR_SUCCESS)
    Raise(Tr("Cannot read the registry value \"{file}\": {reason}"), ProductKey(path_) + L"\\" + subkey, key, status);
  // The number is read as signed, so 0xFFFFFFFF gives "-1", which is what Write stored for -1.
  if (type == REG_DWORD && size == sizeof(DWORD)) {
    DWORD number = 0;
    std::memcpy(&number, data.data(), sizeof number);
    return std::to_string(static_cast<std::int32_t>(number));
  }
  if (type == REG_SZ || type == REG_EXPAND_SZ) {
    // size now holds the bytes actually returned; trailing zeros are dropped, so "5\0" gives "5".
    // RRF_NOEXPAND keeps REG_EXPAND_SZ text unexpanded.
    std::wstring text(reinterpret_cast<const wchar_t*>(data.data()), size / sizeof(wchar_t));
    while (!text.empty() && text.back() == L'\0') text.pop_back();
    return platform::Narrow(text);
  }
  // Any other type, binary or 64-bit for example, is refused instead of being guessed at.
  throw EInOutError(Tr("The registry value {value} is neither text nor a 32-bit number; delete it and the updater "
                       "writes it anew",
                       {{"value", Describe(ProductKey(path_) + L"\\" + subkey, key)}}));
}

void SettingsStore::Write(const std::string& group, const std::string& key, const std::string& value) {
  const TRegistryKey settings(ProductKey(path_) + L"\\" + platform::Widen(group));
  const std::wstring name = platform::Widen(key);
  DWORD existing = REG_NONE;
  // Only an existing REG_SZ value keeps numbers as text; a missing value or one of any other type
  // counts as not text.
  const bool keptAsText = RegQueryValueExW(settings.get(), name.c_str(), nullptr, &existing, nullptr, nullptr) ==
                              ERROR_SUCCESS &&
                          existing == REG_SZ;
  const std::optional<std::int32_t> number = ParseWholeNumber(value);
  LSTATUS status;
  if (number && !keptAsText) {
    // A negative number is stored as its bit pattern: -1 becomes 0xFFFFFFFF, which Read turns back
    // into "-1".
    const DWORD data = static_cast<DWORD>(*number);
    status = RegSetValueExW(settings.get(), name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data),
                            sizeof data);
  } else {
    const std::wstring text = platform::Widen(value);
    // The size includes the terminating zero: "ab" takes 6 bytes.
    status = RegSetValueExW(settings.get(), name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                            static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
  }
  if (status != ERROR_SUCCESS)
    Raise(Tr("Cannot write the registry value \"{file}\": {reason}"),
          ProductKey(path_) + L"\\" + platform::Widen(group), key, status);
}

void SettingsStore::Remove(const std::string& group, const std::string& key) {
  const std::wstring subkey = ProductKey(path_) + L"\\" + platform::Widen(group);
  HKEY settings = nullptr;
  // Unlike Read and Write, this never creates the key; a missing group holds nothing to remove.
  if (RegOpenKeyExW(HKEY_CURRENT_USER, subkey.c_str(), 0, KEY_SET_VALUE, &settings) != ERROR_SUCCESS) return;
  const LSTATUS status = RegDeleteValueW(settings, platform::Widen(key).c_str());
  RegCloseKey(settings);
  // A value that is already gone is not an error.
  if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND)
    Raise(Tr("Cannot remove the registry value \"{file}\": {reason}"), subkey, key, status);
}

}  // namespace orv
