/*
 * Keeps the pass's patch-server base URLs with per-server reachability flags and an ordered
 * set-aside list, gives the order a file tries servers in, and builds an entry's packed-file URL.
 */
#include "engine/PatchServers.h"

#include <algorithm>

#include "i18n/Texts.h"
#include "support/Exception.h"
#include "support/Misc.h"
#include "support/UrlPath.h"

namespace orv {

TPatchServers::TPatchServers(std::vector<std::string> baseUrls) : urls_(std::move(baseUrls)) {
  if (urls_.empty()) throw Exception(Tr("No patch URL is set: the updater needs at least one patch server"));
  for (std::string& url : urls_) {
    if (url.empty() || url.back() != '/') url += '/';
  }
  unreachable_.assign(urls_.size(), false);
}

std::vector<std::size_t> TPatchServers::Order() const {
  std::vector<std::size_t> order;
  for (std::size_t attempt = 0; attempt < urls_.size(); ++attempt) {
    // Worked example: three servers, list server 1, server 2 set aside. The loop yields 1 and 0,
    // then 2 is appended, giving 1, 0, 2.
    const std::size_t server = (listServer_ + attempt) % urls_.size();
    if (std::find(setAside_.begin(), setAside_.end(), server) == setAside_.end()) order.push_back(server);
  }
  order.insert(order.end(), setAside_.begin(), setAside_.end());
  return order;
}

void TPatchServers::SetAside(std::size_t server) {
  // Erasing first keeps each server listed once and moves one set aside again to the end.
  std::erase(setAside_, server);
  setAside_.push_back(server);
}

std::string TPatchServers::PackedUrl(std::size_t server, const std::string& listPath,
                                     const std::string& listedSum) const {
  const bool digest = listedSum.size() == 32 && listedSum.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
  return urls_.at(server) + UrlPathText(ReplaceText(listPath, "\\", "/")) + ".bz2" + (digest ? "?md5=" + listedSum : "");
}

}  // namespace orv
