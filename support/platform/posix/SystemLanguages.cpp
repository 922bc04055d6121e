/*
 * Takes language tags from environment variables through a getenv lookup in which an unset
 * variable is nullopt, not empty text.
 */
#include "support/platform/SystemLanguages.h"

#include <cstdlib>

#include "i18n/LanguageChoice.h"

namespace orv::platform {

std::vector<std::string> SystemLanguageTags() {
  return i18n::EnvironmentLanguageTags([](const char* name) -> std::optional<std::string> {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  });
}

}  // namespace orv::platform
