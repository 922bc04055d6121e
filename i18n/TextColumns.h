#pragma once
// How much room a UTF-8 text takes on a terminal: a character a column,
// East Asian wide characters two.
#include <cstddef>
#include <string>
#include <string_view>

namespace orv::i18n {

// The number of characters (code points).
std::size_t CharacterCount(std::string_view text);
std::size_t TextColumns(std::string_view text);
// The longest start of text that takes at most columns, never cutting a character.
std::string CutToColumns(std::string_view text, std::size_t columns);

}  // namespace orv::i18n
