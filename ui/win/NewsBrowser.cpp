/*
 * Hosts the system's web browser control in an ATL host window to show the news page, and acts on
 * its events. TBrowserEvents receives the control's DWebBrowserEvents2 calls and hands them to
 * BrowserEvent. BrowserEvent asks navigation_ where each address may go, and availability_ what
 * the area should show; OnNewsArea hears the result. LoadNews starts a timeout timer on
 * timerOwner_, which a completion or an error kills, and otherwise Timer ends the wait.
 * PreTranslate, fed from the message loop, notes clicks and keys as user activation and keeps the
 * control's own menus and shortcuts from it.
 */
#include "ui/win/NewsBrowser.h"

#include <exdispid.h>
#include <ocidl.h>

#include "i18n/Texts.h"
#include "support/platform/win/WideText.h"
#include "ui/win/BrowserEmulation.h"
#include "ui/win/SystemBrowser.h"

namespace orv::win {

namespace {

using AtlAxWinInitFunction = BOOL(WINAPI*)();
using AtlAxGetControlFunction = HRESULT(WINAPI*)(HWND, IUnknown**);

// A function of a library loaded at run time.
template <class Function>
Function LibraryFunction(HMODULE library, const char* name) {
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(library, name)));
}

// The system's ATL host, which offers the "AtlAxWin" window class that
// creates a control from the ProgID in its window text.
HMODULE AtlHost() {
  // Loaded and initialised once, on first use; a missing library or a failed AtlAxWinInit gives
  // null for every later call as well.
  static const HMODULE atl = [] {
    HMODULE module = LoadLibraryW(L"atl.dll");
    auto init = module ? LibraryFunction<AtlAxWinInitFunction>(module, "AtlAxWinInit") : nullptr;
    return init && init() ? module : nullptr;
  }();
  return atl;
}

// The argument at index (counted from the first), unwrapped from a reference.
const VARIANT& Argument(const DISPPARAMS& params, unsigned index) {
  // DISPPARAMS holds its arguments in reverse order: with 7 arguments, index 0 is rgvarg[6] and
  // index 6 is rgvarg[0].
  const VARIANT& argument = params.rgvarg[params.cArgs - 1 - index];
  // A VT_BYREF|VT_VARIANT argument points to the real value; any other argument is used as it is.
  if (argument.vt == (VT_BYREF | VT_VARIANT) && argument.pvarVal) return *argument.pvarVal;
  return argument;
}

std::string Text(const VARIANT& value) {
  if (value.vt == VT_BSTR && value.bstrVal) return platform::Narrow(value.bstrVal);
  return {};
}

// Reads a 32-bit number held by value or by reference; any other type, or a null reference, reads
// as 0.
long Number(const VARIANT& value) {
  if (value.vt == VT_I4) return value.lVal;
  if (value.vt == (VT_BYREF | VT_I4) && value.plVal) return *value.plVal;
  return 0;
}

void Cancel(const DISPPARAMS& params, unsigned index) {
  // Indexed as in Argument; only a by-reference boolean can carry the answer back, so any other
  // form leaves the navigation going on.
  const VARIANT& argument = params.rgvarg[params.cArgs - 1 - index];
  if (argument.vt == (VT_BYREF | VT_BOOL) && argument.pboolVal) *argument.pboolVal = VARIANT_TRUE;
}

// The control's own shortcuts out of the news page: Ctrl+N (a new window),
// Ctrl+O and Ctrl+L (open any address), Ctrl+P (print), Ctrl+S (save to
// any folder).
bool IsControlShortcut(WPARAM key) {
  // GetKeyState is negative while the key is down, so with Ctrl up nothing counts as a shortcut.
  if (GetKeyState(VK_CONTROL) >= 0) return false;
  return key == 'N' || key == 'O' || key == 'L' || key == 'P' || key == 'S';
}

bool SameObject(IUnknown* a, IUnknown* b) {
  if (!a || !b) return false;
  IUnknown* first = nullptr;
  IUnknown* second = nullptr;
  // By COM identity, only the IUnknown pointers of one object's interfaces compare equal, so both
  // objects are asked for IUnknown first.
  a->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&first));
  b->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&second));
  const bool same = first && first == second;
  if (first) first->Release();
  if (second) second->Release();
  return same;
}

}  // namespace

// The control's events, handed to the view.
class TBrowserEvents final : public IDispatch {
 public:
  // Holds a plain pointer to the view; Detach clears it so that later events are dropped.
  explicit TBrowserEvents(TNewsBrowser& view) : view_(&view) {}
  void Detach() { view_ = nullptr; }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
    // The connection point asks the sink for DWebBrowserEvents2 when advised, so that interface is
    // answered too.
    if (id == IID_IUnknown || id == IID_IDispatch || id == DIID_DWebBrowserEvents2) {
      *object = static_cast<IDispatch*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    // Starts with one reference, held by the view and given up in its destructor; the connection
    // point takes its own while advised.
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                                   UINT*) override {
    // Returns S_OK whether or not a view still listens.
    if (view_ && params) view_->BrowserEvent(id, *params);
    return S_OK;
  }

 private:
  // Private, so only Release deletes the object.
  ~TBrowserEvents() = default;

  TNewsBrowser* view_;
  ULONG references_ = 1;
};

TNewsBrowser::TNewsBrowser(HWND parent, const RECT& place, const std::string& newsUrl, HWND timerOwner,
                           std::chrono::milliseconds timeout)
    : timerOwner_(timerOwner), newsUrl_(newsUrl), timeout_(timeout), navigation_(newsUrl) {
  // Without the ATL host no control is made; browser_ stays null and LoadNews shows the notice at
  // once.
  if (!AtlHost()) return;
  AskForNewestDocumentMode();  // read when the control's engine starts
  host_ = CreateWindowExW(0, L"AtlAxWin", L"Shell.Explorer.2", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, place.left,
                          place.top, place.right - place.left, place.bottom - place.top, parent, nullptr,
                          GetModuleHandleW(nullptr), nullptr);
  if (host_) Connect();
}

void TNewsBrowser::Connect() {
  auto getControl = LibraryFunction<AtlAxGetControlFunction>(AtlHost(), "AtlAxGetControl");
  IUnknown* control = nullptr;
  // Any failure leaves browser_ null, which the later methods check.
  if (!getControl || FAILED(getControl(host_, &control)) || !control) return;
  control->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(&browser_));
  // The control's reference is dropped once browser_ holds its own IWebBrowser2 reference.
  control->Release();
  if (!browser_) return;
  browser_->put_Silent(VARIANT_TRUE);  // no script error boxes over the launcher
  // A file or link dropped on the page would be opened by the control itself.
  browser_->put_RegisterAsDropTarget(VARIANT_FALSE);
  IConnectionPointContainer* container = nullptr;
  // Without a container no events are heard: the page still loads, but only the timeout brings a
  // result to OnNewsArea.
  if (FAILED(browser_->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container)))) return;
  IConnectionPoint* point = nullptr;
  if (SUCCEEDED(container->FindConnectionPoint(DIID_DWebBrowserEvents2, &point))) {
    events_ = new TBrowserEvents(*this);
    // A failed Advise leaves cookie_ at 0, so the destructor skips Unadvise but still releases
    // events_.
    if (FAILED(point->Advise(events_, &cookie_))) cookie_ = 0;
    point->Release();
  }
  container->Release();
}

TNewsBrowser::~TNewsBrowser() {
  // The timer goes first, so no timeout reaches a view that is being destroyed.
  KillTimer(timerOwner_, kTimeoutTimer);
  if (events_) {
    // Detached before unadvising, so an event delivered meanwhile finds no view.
    events_->Detach();
    IConnectionPointContainer* container = nullptr;
    if (cookie_ && browser_ &&
        SUCCEEDED(browser_->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container)))) {
      IConnectionPoint* point = nullptr;
      if (SUCCEEDED(container->FindConnectionPoint(DIID_DWebBrowserEvents2, &point))) {
        point->Unadvise(cookie_);
        point->Release();
      }
      container->Release();
    }
    // Drops the view's reference; the object is deleted once the connection point has let go as
    // well.
    events_->Release();
  }
  if (browser_) {
    browser_->Stop();
    browser_->Release();
  }
  // IsWindow is checked because the host, a child window, may already be gone with its parent.
  if (host_ && IsWindow(host_)) DestroyWindow(host_);
}

void TNewsBrowser::LoadNews() {
  if (!browser_) {
    // No control to show a page in: the notice at once.
    Show(availability_.LoadFinished(false, 0));
    return;
  }
  // The timer runs from before the request; a DocumentComplete or NavigateError kills it.
  SetTimer(timerOwner_, kTimeoutTimer, static_cast<UINT>(timeout_.count()), nullptr);
  // Empty VARIANTs for the flags, target frame, post data and headers.
  VARIANT none;
  VariantInit(&none);
  BSTR url = SysAllocString(platform::Widen(newsUrl_).c_str());
  browser_->Navigate(url, &none, &none, &none, &none);
  SysFreeString(url);
}

bool TNewsBrowser::Timer(UINT_PTR id) {
  if (id != kTimeoutTimer) return false;
  KillTimer(timerOwner_, kTimeoutTimer);
  // The load is stopped only when the timeout makes the area unavailable; otherwise the control
  // goes on loading under whatever Shown gives.
  if (availability_.TimedOut() == NewsArea::Unavailable && browser_) browser_->Stop();
  Show(availability_.Shown());
  return true;
}

bool TNewsBrowser::IsTopLevel(const VARIANT& frame) const {
  return frame.vt == VT_DISPATCH && SameObject(frame.pdispVal, browser_);
}

// True: the navigation goes on in the view.
bool TNewsBrowser::Follow(const std::string& url, NewsRequest request) const {
  // Any route but Stay cancels the navigation in the view; SystemBrowser also opens the address
  // outside.
  const NewsRoute route = navigation_.Route(url, request);
  if (route == NewsRoute::SystemBrowser) OpenInSystemBrowser(url);
  return route == NewsRoute::Stay;
}

void TNewsBrowser::BrowserEvent(DISPID id, DISPPARAMS& params) {
  switch (id) {
    case DISPID_BEFORENAVIGATE2: {  // (frame, URL, flags, target, post data, headers, cancel)
      if (params.cArgs < 7) return;
      const bool topLevel = IsTopLevel(Argument(params, 0));
      // A link click only in the top frame, and only when activation_.Consume accepts the current
      // time.
      const NewsRequest request =
          topLevel && activation_.Consume(UserActivation::Clock::now()) ? NewsRequest::LinkClick : NewsRequest::Other;
      if (!Follow(Text(Argument(params, 1)), request))
        Cancel(params, 6);
      else if (topLevel)
        loadFailed_ = false;
      return;
    }
    case DISPID_NEWWINDOW3:  // (new window, cancel, flags, opener's URL, URL)
      if (params.cArgs < 5) return;
      // Cancelled whatever the route: Follow is used here only to open the address in the system
      // browser when it is routed there.
      Cancel(params, 1);
      Follow(Text(Argument(params, 4)), NewsRequest::NewWindow);
      return;
    case DISPID_NEWWINDOW2:  // (new window, cancel): the view opens no window of its own
      if (params.cArgs >= 2) Cancel(params, 1);
      return;
    case DISPID_FILEDOWNLOAD:  // (active document, cancel): anything but a page is refused
      // A false first argument means the target is not a document the control shows, so its
      // download is cancelled.
      if (params.cArgs >= 2 && Argument(params, 0).vt == VT_BOOL && Argument(params, 0).boolVal == VARIANT_FALSE)
        Cancel(params, 1);
      return;
    case DISPID_NAVIGATEERROR:  // (frame, URL, target, status, cancel)
      if (params.cArgs < 5 || !IsTopLevel(Argument(params, 0))) return;
      // The control's own error page never shows: the skin's notice covers the area instead.
      Cancel(params, 4);
      // Keeps the top frame's DocumentComplete from reporting success until a new top-level
      // navigation clears it.
      loadFailed_ = true;
      KillTimer(timerOwner_, kTimeoutTimer);
      // The fourth argument is the status code handed to LoadFinished.
      Show(availability_.LoadFinished(false, static_cast<int>(Number(Argument(params, 3)))));
      return;
    case DISPID_DOCUMENTCOMPLETE:  // (frame, URL)
      if (params.cArgs < 2 || !IsTopLevel(Argument(params, 0)) || loadFailed_) return;
      KillTimer(timerOwner_, kTimeoutTimer);
      Show(availability_.LoadFinished(true, 0));
      return;
    default:
      return;
  }
}

bool TNewsBrowser::FromView(HWND window) const {
  // The control makes windows of its own inside host_, and IsChild counts any descendant, so their
  // messages count as the view's.
  return host_ && window && (window == host_ || IsChild(host_, window));
}

bool TNewsBrowser::PreTranslate(const MSG& message) {
  if (!FromView(message.hwnd)) return false;
  switch (message.message) {
    case WM_LBUTTONUP:
      // Returns false: the click still reaches the page and only marks activation.
      activation_.Touched(UserActivation::Clock::now());
      return false;
    case WM_KEYDOWN:
      if (message.wParam == VK_RETURN || message.wParam == VK_SPACE)
        activation_.Touched(UserActivation::Clock::now());
      // The menu key and Shift+F10 would open the control's own menu.
      return message.wParam == VK_APPS || (message.wParam == VK_F10 && GetKeyState(VK_SHIFT) < 0) ||
             IsControlShortcut(message.wParam);
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
      // Right presses are swallowed so the control never sees a right click; the release opens the
      // view's own menu instead.
      return true;
    case WM_RBUTTONUP: {
      // Cast through short so negative coordinates stay negative, then taken from the message's
      // own window to the screen.
      POINT where{static_cast<short>(LOWORD(message.lParam)), static_cast<short>(HIWORD(message.lParam))};
      ClientToScreen(message.hwnd, &where);
      ShowMenu(where);
      return true;
    }
    default:
      return false;
  }
}

void TNewsBrowser::ShowMenu(POINT where) {
  HMENU menu = CreatePopupMenu();
  constexpr UINT kReload = 1;
  AppendMenuW(menu, MF_STRING, kReload, platform::Widen(Tr("Reload")).c_str());
  // TPM_RETURNCMD returns the chosen id, 0 when none is chosen, instead of posting WM_COMMAND to
  // timerOwner_, which only owns the menu.
  const UINT chosen = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON, where.x, where.y, 0,
                                     timerOwner_, nullptr);
  DestroyMenu(menu);
  if (chosen == kReload && browser_) browser_->Refresh();
}

void TNewsBrowser::Show(NewsArea area) {
  // With no handler set, the result is dropped.
  if (OnNewsArea) OnNewsArea(area);
}

}  // namespace orv::win
