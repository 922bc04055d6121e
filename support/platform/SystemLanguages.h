#pragma once
// The languages the user's system asks programs to speak.
#include <string>
#include <vector>

namespace orv::platform {

// Language tags, most preferred first: on Windows the user's UI languages
// ("ru-RU"), elsewhere LANGUAGE's list, then the first set of LC_ALL,
// LC_MESSAGES and LANG ("ru_RU.UTF-8"), read as they are, so a language
// works without its locale generated.
std::vector<std::string> SystemLanguageTags();

}  // namespace orv::platform
