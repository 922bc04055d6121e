// Where the news view lets a navigation go, and what the news area shows.
#include <gtest/gtest.h>

#include "ui/behaviour/NewsAvailability.h"
#include "ui/behaviour/NewsNavigation.h"

namespace orv {
namespace {

TEST(UrlOriginTest, ReadsSchemeHostAndPortAsBrowsersCompareThem) {
  EXPECT_EQ(HttpOrigin("HTTP://News.Example.ORG/upd/news/"), (UrlOrigin{"http", "news.example.org", 80}));
  EXPECT_EQ(HttpOrigin("https://example.org?q"), (UrlOrigin{"https", "example.org", 443}));
  EXPECT_EQ(HttpOrigin("http://127.0.0.1:8642#x"), (UrlOrigin{"http", "127.0.0.1", 8642}));
  EXPECT_EQ(HttpOrigin("http://[::1]:81/"), (UrlOrigin{"http", "[::1]", 81}));
  // The host is what follows the user part, and ends at a backslash.
  EXPECT_EQ(HttpOrigin("http://127.0.0.1:8642@evil.example/"), (UrlOrigin{"http", "evil.example", 80}));
  EXPECT_EQ(HttpOrigin("http://evil.example\\@127.0.0.1:8642/"), (UrlOrigin{"http", "evil.example", 80}));
  for (const char* none : {"file:///etc/passwd", "javascript:alert(1)", "data:text/html,x", "mailto:a@b.c",
                           "http:/no-authority", "http:///path", "http://host:99999/", "http://host:8a/",
                           "http://[::1/", "http://[::1]x/", "no scheme at all"})
    EXPECT_FALSE(HttpOrigin(none)) << none;
}

TEST(NewsNavigationTest, KeepsTheNewsSiteSendsClickedSitesToTheBrowserAndRefusesTheRest) {
  const NewsNavigation news("http://news.example.org:8642/upd/news/index.html");
  using enum NewsRoute;
  using enum NewsRequest;
  const struct {
    const char* url;
    NewsRequest request;
    NewsRoute route;
  } cases[] = {
      {"http://news.example.org:8642/upd/news/index.html", Other, Stay},
      {"http://NEWS.example.org:8642/upd/news/patch-notes.html", LinkClick, Stay},
      {"http://news.example.org:8642/upd/news/x", NewWindow, SystemBrowser},
      {"http://news.example.org/upd/news/x", LinkClick, SystemBrowser},  // another port
      {"https://news.example.org:8642/", LinkClick, SystemBrowser},      // another scheme
      {"https://forum.example.org/", LinkClick, SystemBrowser},
      {"https://forum.example.org/", NewWindow, SystemBrowser},
      // A page must not push the player's browser around on its own.
      {"https://forum.example.org/", Other, Refuse},
      {"file:///home/player/.ssh/id_rsa", LinkClick, Refuse},
      {"file:///home/player/", NewWindow, Refuse},
      {"data:text/html,<form>password", LinkClick, Refuse},
      {"javascript:alert(1)", Other, Refuse},
      {"steam://run/1", LinkClick, Refuse},
      {"about:blank", Other, Refuse},
  };
  for (const auto& c : cases) EXPECT_EQ(news.Route(c.url, c.request), c.route) << c.url;
}

TEST(NewsAvailabilityTest, ShowsThePageOnlyWhenItCameAndTheNoticeOtherwise) {
  NewsAvailability area;
  EXPECT_EQ(area.Shown(), NewsArea::Skin);
  EXPECT_EQ(area.LoadFinished(true, 200), NewsArea::Page);
  EXPECT_EQ(area.TimedOut(), NewsArea::Page) << "a page that came in time stays";
  EXPECT_EQ(area.LoadFinished(true, 404), NewsArea::Unavailable);
  EXPECT_EQ(area.LoadFinished(true, 0), NewsArea::Page);
  EXPECT_EQ(area.LoadFinished(false, 0), NewsArea::Unavailable);

  NewsAvailability silent;
  EXPECT_EQ(silent.TimedOut(), NewsArea::Unavailable);
  EXPECT_EQ(NewsAvailability().LoadFinished(true, 500), NewsArea::Unavailable);
}

}  // namespace
}  // namespace orv
