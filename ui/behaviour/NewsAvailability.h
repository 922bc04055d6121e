#pragma once
// What the news area shows: nothing but the skin before the news page has
// come, then the page, or the skin's own short notice when the page cannot
// be had, never the web engine's error page.
#include <chrono>

#include "i18n/Texts.h"

namespace orv {

inline constexpr TText kNewsUnavailableText{"News are not available right now"};
// A news server that answers this slowly is taken as down.
inline constexpr std::chrono::seconds kNewsPageTimeout{10};

enum class NewsArea { Skin, Page, Unavailable };

class NewsAvailability {
 public:
  // A load of the view's main page ended; httpStatus is 0 when none is known
  // (a page from the engine's cache, for example).
  NewsArea LoadFinished(bool succeeded, int httpStatus);
  // kNewsPageTimeout has passed since the news page was asked for.
  NewsArea TimedOut();
  NewsArea Shown() const { return shown_; }

 private:
  NewsArea shown_ = NewsArea::Skin;
};

}  // namespace orv
