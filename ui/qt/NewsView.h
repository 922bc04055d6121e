#pragma once
// The news view: the operator's news site and nothing else. Links to other
// sites open in the player's browser, other schemes and downloads are
// refused, and its menu offers only Reload. It tells the window what the
// news area should show: the page, or the skin's notice when the page
// cannot be had in time.
#include <QtCore/QTimer>
#include <QtWebEngineWidgets/QWebEngineView>

#include <functional>
#include <string>

class QMenu;

#include "ui/behaviour/NewsAvailability.h"

namespace orv {

class TNewsView : public QWebEngineView {
 public:
  TNewsView(const std::string& newsUrl, QWidget* parent);

  // Loads the news page; the notice shows when it has not come within kNewsPageTimeout.
  void LoadNews();

  // Called when what the news area shows changes.
  std::function<void(NewsArea)> OnNewsArea;

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void LoadingChanged(const QWebEngineLoadingInfo& loading);
  void Show(NewsArea area);

  QUrl newsUrl_;
  QMenu* menu_;  // Reload, and nothing else
  NewsAvailability availability_;
  QTimer timeout_;
};

}  // namespace orv
