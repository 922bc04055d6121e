#pragma once
// Where the news view lets a navigation go. The view shows the operator's
// news site and nothing else: the news page comes over plain HTTP, so
// anything injected on the way must not be able to dress the launcher up as
// another site (a fake login, say), nor reach the player's files.
#include <optional>
#include <string_view>

#include "ui/behaviour/UrlOrigin.h"

namespace orv {

enum class NewsRoute {
  Stay,           // load it in the news view
  SystemBrowser,  // open it in the player's own browser; the view stays where it was
  Refuse,         // nothing happens
};

enum class NewsRequest {
  LinkClick,  // the player clicked a link
  NewWindow,  // the page asked for a new window (window.open, target=_blank)
  Other,      // the first load, reloads, redirects, forms, script-driven loads
};

class NewsNavigation {
 public:
  explicit NewsNavigation(std::string_view newsUrl);

  // Same origin as the news URL stays; another http or https site opens in
  // the system browser when the player asked for it (a click, a new
  // window) and is refused otherwise, so a page cannot push the player's
  // browser around on its own; every other scheme is refused.
  NewsRoute Route(std::string_view url, NewsRequest request) const;

 private:
  std::optional<UrlOrigin> home_;
};

}  // namespace orv
