#pragma once
// Which catalogue language the system's language settings ask for.
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace orv::i18n {

// The catalogue language of one language tag ("ru_RU.UTF-8", "pt-BR",
// "zh-Hans-CN", "C"): "en" for English, C and POSIX; none for a language the
// catalogue lacks. Portugal's Portuguese is not Brazil's: only "pt_BR" and
// a bare "pt" (Brazil's, as Unicode's locale data takes it) choose it.
std::optional<std::string> CatalogueLanguage(const std::string& tag);

// The first of the tags (most preferred first) that the catalogue has;
// "en" when it has none.
std::string ChooseLanguage(const std::vector<std::string>& tags);

// The tags a POSIX environment asks for, most preferred first: LANGUAGE's
// list, then the first set of LC_ALL, LC_MESSAGES and LANG. get returns the
// variable's value, or none when it is not set.
std::vector<std::string> EnvironmentLanguageTags(
    const std::function<std::optional<std::string>(const char*)>& get);

}  // namespace orv::i18n
