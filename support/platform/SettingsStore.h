#pragma once
// The per-user settings store. On Linux an INI file in the XDG config folder
// laid out as Qt's QSettings lays out its native store
// (<config>/<product title>.conf, "[group]" then "key=value"), so that the
// command line and the launcher window read and write the same values.
#include <filesystem>
#include <optional>
#include <string>

namespace orv {

class SettingsStore {
 public:
  explicit SettingsStore(const std::string& productTitle);

  // Raises EInOutError for a value that is neither text nor a number (a
  // registry value of another type; on Linux a value QSettings marks as
  // another type with "@").
  std::optional<std::string> Read(const std::string& group, const std::string& key) const;
  // Replaces or adds the one value and keeps every other line as it was.
  // Raises EInOutError when the store cannot be written.
  void Write(const std::string& group, const std::string& key, const std::string& value);
  // Removes the one value when it is there. Raises EInOutError when the
  // store cannot be written.
  void Remove(const std::string& group, const std::string& key);

  const std::filesystem::path& Location() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace orv
