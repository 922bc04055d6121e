/*
 * Builds the failure details dialog from the skin layout: three labels, two read-only multi-line
 * edits for the causes and the log path, a Copy button and a close cross. ShowDetails fills the
 * edits, keeps the text Copy will use, and centres the box over the main window. The cross, Escape
 * through PreTranslate and WM_CLOSE all hide the box without destroying it, so it can be shown
 * again for the next failure. The edits' background comes from one brush that lasts as long as the
 * box.
 */
#include "ui/win/FailureDetailsBox.h"

#include <cstring>
#include <vector>

#include "support/Misc.h"
#include "support/platform/win/WideText.h"
#include "ui/behaviour/DialogLayout.h"
#include "ui/win/Fonts.h"
#include "ui/win/LayoutControls.h"

namespace orv::win {

namespace {

using namespace dialoglayout;

HWND MakeText(HWND parent, const RECT& place) {
  HWND text = CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_READONLY |
                              ES_AUTOVSCROLL, place.left, place.top, place.right - place.left,
                              place.bottom - place.top, parent, nullptr, GetModuleHandleW(nullptr), nullptr);
  SendMessageW(text, WM_SETFONT, reinterpret_cast<WPARAM>(LayoutFont()), FALSE);
  return text;
}

std::string WindowText(HWND window) {
  // The buffer holds the length plus the terminator; the count GetWindowTextW returns, not the
  // buffer size, bounds the result, so no trailing nulls reach Narrow.
  std::vector<wchar_t> text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1);
  const int length = GetWindowTextW(window, text.data(), static_cast<int>(text.size()));
  return platform::Narrow(std::wstring_view(text.data(), static_cast<std::size_t>(length)));
}

// An edit control breaks lines at CR LF only.
std::wstring EditText(const std::string& text) { return platform::Widen(ReplaceText(text, "\n", "\r\n")); }

}  // namespace

// cross_ receives crossPictures_, which is declared before it and so is already built when cross_
// is constructed.
TFailureDetailsBox::TFailureDetailsBox(HWND mainWindow)
    : TSkinWindow(L"DIALOG", mainWindow, L"FailureDetails"),
      mainWindow_(mainWindow),
      textBackground_(CreateSolidBrush(Colour(kCheckBackground))),
      title_(Handle(), Skin(), kDetailsTitle),
      heading_(Handle(), Skin(), kDetailsHeading),
      logHeading_(Handle(), Skin(), kLogHeading),
      causes_(MakeText(Handle(), Rect(kCausesText))),
      logPath_(MakeText(Handle(), Rect(kLogPathText))),
      copy_(Handle(), Rect(kCopyButton.place), Skin(), kCopyButton.text.Shown(), [this] { Copy(); }),
      cross_(Handle(), Skin(), kDetailsCross, crossPictures_) {
  // The cross only hides the box, keeping its controls for the next ShowDetails.
  cross_.OnClick = [this] { Hide(); };
}

TFailureDetailsBox::~TFailureDetailsBox() { DeleteObject(textBackground_); }

void TFailureDetailsBox::ShowDetails(const FailureDetails& details, const FailureContext& context) {
  SetWindowTextW(causes_, EditText(details.Causes()).c_str());
  SetWindowTextW(logPath_, EditText(context.logPath).c_str());
  // Copy puts copyText_ on the clipboard, not what the edits show.
  copyText_ = details.CopyText(context);
  RECT main;
  GetWindowRect(mainWindow_, &main);
  // Centres the box on the main window's screen rectangle: with the main window at left 100, 600
  // wide, and the box 300 wide, left is 100 + (600 - 300) / 2 = 250. A box wider than the main
  // window lands left of it.
  SetWindowPos(Handle(), HWND_TOP, main.left + (main.right - main.left - Width()) / 2,
               main.top + (main.bottom - main.top - Height()) / 2, 0, 0, SWP_NOSIZE);
  ShowWindow(Handle(), SW_SHOW);
  SetForegroundWindow(Handle());
  SetFocus(Handle());
}

bool TFailureDetailsBox::PreTranslate(const MSG& message) {
  // Only an Escape key-down counts, and only while the box is visible.
  if (message.message != WM_KEYDOWN || message.wParam != VK_ESCAPE || !IsWindowVisible(Handle())) return false;
  // An Escape aimed at a window outside the box, such as the main window, is left for that
  // window's own handling.
  if (message.hwnd != Handle() && !IsChild(Handle(), message.hwnd)) return false;
  Hide();
  return true;
}

std::string TFailureDetailsBox::Causes() const { return ReplaceText(WindowText(causes_), "\r\n", "\n"); }
std::string TFailureDetailsBox::LogPath() const { return WindowText(logPath_); }

void TFailureDetailsBox::Copy() const {
  const std::wstring text = EditText(copyText_);
  if (!OpenClipboard(Handle())) return;
  EmptyClipboard();
  // CF_UNICODETEXT needs its terminating null, so the size covers one more wide character: 10
  // characters take 22 bytes.
  const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
  if (HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes)) {
    std::memcpy(GlobalLock(memory), text.c_str(), bytes);
    GlobalUnlock(memory);
    // The clipboard owns the memory once it takes it.
    if (!SetClipboardData(CF_UNICODETEXT, memory)) GlobalFree(memory);
  }
  CloseClipboard();
}

LRESULT TFailureDetailsBox::Message(UINT message, WPARAM wParam, LPARAM lParam) {
  // Read-only edits ask with WM_CTLCOLORSTATIC and editable ones with WM_CTLCOLOREDIT; both get
  // the text colour and background here. The returned brush paints what the text leaves, so it is
  // made once and deleted only in the destructor.
  if (message == WM_CTLCOLORSTATIC || message == WM_CTLCOLOREDIT) {
    HDC dc = reinterpret_cast<HDC>(wParam);
    SetTextColor(dc, Colour(kTextColour));
    SetBkColor(dc, Colour(kCheckBackground));
    return reinterpret_cast<LRESULT>(textBackground_);
  }
  if (message == WM_CLOSE) {
    // Closing only hides, so the box and its text survive until the next ShowDetails.
    Hide();
    return 0;
  }
  return TSkinWindow::Message(message, wParam, lParam);
}

}  // namespace orv::win
