/*
 * Gives the web view a page that routes every navigation and new-window request through
 * NewsNavigation. Only the Stay route lets the page load; the system-browser route hands the
 * address to OpenInSystemBrowser. The view loads the news address under a single-shot timer, feeds
 * load results and the timeout to NewsAvailability, and passes each area it decides to OnNewsArea.
 */
#include "ui/qt/NewsView.h"

#include <QtGui/QContextMenuEvent>
#include <QtWebEngineCore/QWebEngineDownloadRequest>
#include <QtWebEngineCore/QWebEngineLoadingInfo>
#include <QtWebEngineCore/QWebEngineNewWindowRequest>
#include <QtWebEngineCore/QWebEnginePage>
#include <QtWebEngineCore/QWebEngineProfile>
#include <QtWidgets/QMenu>

#include "i18n/Texts.h"
#include "ui/qt/SystemBrowser.h"
#include "ui/behaviour/NewsNavigation.h"

namespace orv {

namespace {

NewsRequest RequestOf(QWebEnginePage::NavigationType type) {
  // Only clicked links are told apart; typed addresses, reloads and redirects all count as Other.
  return type == QWebEnginePage::NavigationTypeLinkClicked ? NewsRequest::LinkClick : NewsRequest::Other;
}

// Follows the news navigation rule for every navigation of the view.
class TNewsPage : public QWebEnginePage {
 public:
  TNewsPage(const std::string& newsUrl, QObject* parent) : QWebEnginePage(parent), navigation_(newsUrl) {
    // Unhandled, the request opens no window.
    connect(this, &QWebEnginePage::newWindowRequested, this, [this](QWebEngineNewWindowRequest& request) {
      Follow(request.requestedUrl(), NewsRequest::NewWindow);
    });
    // The handler sits on the profile, so it cancels every download the profile raises, not only
    // this page's.
    connect(profile(), &QWebEngineProfile::downloadRequested, this,
            [](QWebEngineDownloadRequest* download) { download->cancel(); });
  }

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool) override {
    return Follow(url, RequestOf(type));
  }

 private:
  bool Follow(const QUrl& url, NewsRequest request) const {
    // The rule sees the address in its fully percent-encoded form.
    const NewsRoute route = navigation_.Route(url.toString(QUrl::FullyEncoded).toStdString(), request);
    if (route == NewsRoute::SystemBrowser) OpenInSystemBrowser(url);
    // A route to the system browser also refuses the navigation, so the view stays on its page.
    return route == NewsRoute::Stay;
  }

  NewsNavigation navigation_;
};

}  // namespace

TNewsView::TNewsView(const std::string& newsUrl, QWidget* parent)
    : QWebEngineView(parent), newsUrl_(QString::fromStdString(newsUrl)), menu_(new QMenu(this)) {
  setPage(new TNewsPage(newsUrl, this));
  QAction* reload = pageAction(QWebEnginePage::Reload);
  reload->setText(QString::fromStdString(Tr("Reload")));
  menu_->addAction(reload);
  connect(page(), &QWebEnginePage::loadingChanged, this,
          [this](const QWebEngineLoadingInfo& loading) { LoadingChanged(loading); });
  timeout_.setSingleShot(true);
  timeout_.setInterval(kNewsPageTimeout);
  connect(&timeout_, &QTimer::timeout, this, [this] {
    // The timer fires once. When the timeout makes the area Unavailable, the load is stopped; the
    // area is reported either way.
    if (availability_.TimedOut() == NewsArea::Unavailable) stop();
    Show(availability_.Shown());
  });
}

void TNewsView::LoadNews() {
  setUrl(newsUrl_);
  timeout_.start();
}

void TNewsView::LoadingChanged(const QWebEngineLoadingInfo& loading) {
  const bool succeeded = loading.status() == QWebEngineLoadingInfo::LoadSucceededStatus;
  // Only a finished load, good or failed, stops the timer; other status changes are ignored.
  if (!succeeded && loading.status() != QWebEngineLoadingInfo::LoadFailedStatus) return;
  timeout_.stop();
  // An HTTP failure passes its code, such as 404. A failure in another domain, or a success,
  // passes 0.
  const int httpStatus =
      loading.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain ? loading.errorCode() : 0;
  Show(availability_.LoadFinished(succeeded, httpStatus));
}

void TNewsView::Show(NewsArea area) {
  if (OnNewsArea) OnNewsArea(area);
}

void TNewsView::contextMenuEvent(QContextMenuEvent* event) { menu_->popup(event->globalPos()); }

}  // namespace orv
