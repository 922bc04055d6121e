#pragma once
// The player's own browser, where the news view sends other sites.
#include <QtCore/QUrl>

#include <functional>

namespace orv {

void OpenInSystemBrowser(const QUrl& url);

// Tests take the addresses here instead of starting a browser; an empty
// function brings the browser back.
void SetSystemBrowserReceiver(std::function<void(const QUrl&)> receiver);

}  // namespace orv
