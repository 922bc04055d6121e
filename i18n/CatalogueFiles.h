#pragma once
// The catalogue's files as the build embedded them.
#include <span>
#include <string_view>

namespace orv::i18n {

struct TCatalogueFile {
  // The file's name without extension: "mendwright" for the English keys,
  // a language code ("ru", "pt_BR") for a translation.
  std::string_view name;
  std::string_view text;
};

std::span<const TCatalogueFile> CatalogueFiles();

}  // namespace orv::i18n
