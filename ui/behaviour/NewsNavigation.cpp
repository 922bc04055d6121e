/*
 * Checks run in order: a non-http(s) URL is refused and a new window always goes to the system
 * browser.
 */
#include "ui/behaviour/NewsNavigation.h"

namespace orv {

NewsNavigation::NewsNavigation(std::string_view newsUrl) : home_(HttpOrigin(newsUrl)) {}

NewsRoute NewsNavigation::Route(std::string_view url, NewsRequest request) const {
  const std::optional<UrlOrigin> origin = HttpOrigin(url);
  if (!origin) return NewsRoute::Refuse;
  if (request == NewsRequest::NewWindow) return NewsRoute::SystemBrowser;
  // With no usable home origin, nothing stays in the view.
  if (origin == home_) return NewsRoute::Stay;
  if (request == NewsRequest::LinkClick) return NewsRoute::SystemBrowser;
  return NewsRoute::Refuse;
}

}  // namespace orv
