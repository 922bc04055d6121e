#include "support/RevisionStore.h"

#include "support/WholeNumber.h"

namespace orv {

namespace {
constexpr const char* kGroup = "Updater";
constexpr const char* kKey = "Revision";
}  // namespace

std::int32_t RevisionStore::Read() const {
  const std::optional<std::string> text = store_.Read(kGroup, kKey);
  if (!text) return -1;
  return ParseWholeNumber(*text).value_or(-1);
}

void RevisionStore::Write(std::int32_t revision) { store_.Write(kGroup, kKey, std::to_string(revision)); }

}  // namespace orv
