#pragma once
// The news view: the system's WebBrowser control, hosted through the
// system's ATL host window, showing the operator's news site and nothing
// else. Links to other sites the player follows open in the player's own
// browser, other schemes, new windows and downloads are refused, and its
// menu offers only Reload. It tells the window what the news area should
// show: the page, or the skin's notice when the page cannot be had in time
// (no server, an HTTP error, no HTML engine in the system).
#include <windows.h>
// After <windows.h>, which it builds on.
#include <exdisp.h>

#include <chrono>
#include <functional>
#include <string>

#include "ui/behaviour/NewsAvailability.h"
#include "ui/behaviour/NewsNavigation.h"
#include "ui/behaviour/UserActivation.h"

namespace orv::win {

class TBrowserEvents;

class TNewsBrowser {
 public:
  // place: in parent's client area. timerOwner receives the time-out's
  // WM_TIMER, which it hands to Timer.
  TNewsBrowser(HWND parent, const RECT& place, const std::string& newsUrl, HWND timerOwner,
               std::chrono::milliseconds timeout = kNewsPageTimeout);
  ~TNewsBrowser();
  TNewsBrowser(const TNewsBrowser&) = delete;
  TNewsBrowser& operator=(const TNewsBrowser&) = delete;

  // Loads the news page; the notice shows when it has not come in time.
  void LoadNews();
  // Called when what the news area shows changes.
  std::function<void(NewsArea)> OnNewsArea;

  // From the window's message loop, before dispatching: takes the player's
  // clicks and keys on the page, and the context menu. True: the message
  // was the view's and must not be dispatched.
  bool PreTranslate(const MSG& message);
  // From timerOwner's WM_TIMER; false for another timer.
  bool Timer(UINT_PTR id);

  // One event of the control (DWebBrowserEvents2), as the control sends it.
  void BrowserEvent(DISPID id, DISPPARAMS& params);

  HWND Host() const { return host_; }
  // Nullptr when the system has no WebBrowser control to offer.
  IWebBrowser2* Browser() const { return browser_; }

 private:
  static constexpr UINT_PTR kTimeoutTimer = 0x4E57;

  void Connect();
  bool IsTopLevel(const VARIANT& frame) const;
  bool Follow(const std::string& url, NewsRequest request) const;
  bool FromView(HWND window) const;
  void ShowMenu(POINT where);
  void Show(NewsArea area);

  HWND host_ = nullptr;
  HWND timerOwner_;
  std::string newsUrl_;
  std::chrono::milliseconds timeout_;
  IWebBrowser2* browser_ = nullptr;
  TBrowserEvents* events_ = nullptr;
  DWORD cookie_ = 0;
  NewsNavigation navigation_;
  NewsAvailability availability_;
  UserActivation activation_;
  bool loadFailed_ = false;  // the top-level page in view failed; its error page is no success
};

}  // namespace orv::win
