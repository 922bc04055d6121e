#pragma once
// The pseudo-language that shows, in any window, a text the catalogue does
// not reach (it stays plain English) and a place too small for a longer
// translation: every letter accented, and every text 40 % longer than its
// English, placeholders left as they are.
#include <string>
#include <string_view>

namespace orv::i18n {

inline constexpr const char* kPseudoLanguage = "qps";

std::string PseudoText(std::string_view english);

}  // namespace orv::i18n
