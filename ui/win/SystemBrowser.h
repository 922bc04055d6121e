#pragma once
// The player's own browser, where the news view sends other sites.
#include <functional>
#include <string>

namespace orv::win {

void OpenInSystemBrowser(const std::string& url);

// Tests take the addresses here instead of starting a browser; an empty
// function brings the browser back.
void SetSystemBrowserReceiver(std::function<void(const std::string&)> receiver);

}  // namespace orv::win
