/*
 * Gives ECancelled its translated message and fills the placeholders of translated system-error
 * causes.
 */
#include "support/Exception.h"

#include <cstring>

#include "i18n/Texts.h"

namespace orv {

ECancelled::ECancelled() : Exception(Tr("Update cancelled")) {}

std::string DescribeSystemError(const std::string& cause, const std::string& path, int errnum) {
  return FillPlaceholders(cause, {{"file", path}, {"reason", std::strerror(errnum)}});
}

}  // namespace orv
