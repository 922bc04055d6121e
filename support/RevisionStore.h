#pragma once
// The last applied revision of the update list, kept per user under the
// product title, group "Updater", value "Revision"; -1 when none is stored.
#include <cstdint>
#include <string>

#include "support/platform/SettingsStore.h"

namespace orv {

class RevisionStore {
 public:
  explicit RevisionStore(const std::string& productTitle) : store_(productTitle) {}

  // -1 when nothing is stored or the stored text is not a whole number.
  std::int32_t Read() const;
  void Write(std::int32_t revision);

  const std::filesystem::path& Location() const { return store_.Location(); }

 private:
  SettingsStore store_;
};

}  // namespace orv
