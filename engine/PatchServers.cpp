#include "engine/PatchServers.h"

#include "support/Exception.h"
#include "support/Misc.h"

namespace orv {

TPatchServers::TPatchServers(std::vector<std::string> baseUrls) : urls_(std::move(baseUrls)) {
  if (urls_.empty()) throw Exception("No patch URL is set: the updater needs at least one patch server");
  for (std::string& url : urls_) {
    if (url.empty() || url.back() != '/') url += '/';
  }
  unreachable_.assign(urls_.size(), false);
}

std::string TPatchServers::PackedUrl(std::size_t server, const std::string& listPath,
                                     const std::string& listedSum) const {
  const bool digest = listedSum.size() == 32 && listedSum.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
  return urls_.at(server) + ReplaceText(listPath, "\\", "/") + ".bz2" + (digest ? "?md5=" + listedSum : "");
}

}  // namespace orv
