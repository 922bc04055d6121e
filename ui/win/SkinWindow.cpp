/*
 * Registers one window class and creates a hidden popup window sized to its skin picture. The
 * window is clipped to the region of the skin's kept pixels, and its messages are routed through a
 * static procedure to the TSkinWindow object that owns it. Painting copies the skin opaquely. A
 * press of any mouse button starts a drag that moves the window with the pointer until the button
 * is released or capture is lost. Messages it does not handle go to the virtual Message, which
 * derived windows override and which by default ends in DefWindowProcW.
 */
#include "ui/win/SkinWindow.h"

#include <vector>

#include "i18n/Texts.h"
#include "support/Exception.h"
#include "ui/behaviour/SkinShape.h"
#include "ui/win/WindowOwner.h"

namespace orv::win {

namespace {

constexpr const wchar_t* kClass = L"OrvSkinWindow";

// The static lambda runs once per process, with the procedure from the first call; later calls
// only throw again when that one registration failed.
void RegisterClassOnce(WNDPROC procedure) {
  static const bool registered = [procedure] {
    WNDCLASSW kind{};
    kind.lpfnWndProc = procedure;
    kind.hInstance = GetModuleHandleW(nullptr);
    kind.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
    kind.hIcon = LoadIconW(GetModuleHandleW(nullptr), L"MAINICON");
    kind.lpszClassName = kClass;
    return RegisterClassW(&kind) != 0;
  }();
  if (!registered) throw Exception(Tr("The launcher's windows cannot be registered with Windows"));
}

// The coordinates in lParam are signed 16-bit values, and the short cast keeps negatives: a
// captured pointer ten pixels left of the window gives X of -10.
int X(LPARAM lParam) { return static_cast<short>(LOWORD(lParam)); }
int Y(LPARAM lParam) { return static_cast<short>(HIWORD(lParam)); }

}  // namespace

// Each SkinRun is one horizontal stretch of kept pixels on row y, and it becomes a rectangle one
// pixel high: the run {left 3, right 10, y 5} becomes {3, 5, 10, 6}. The RGNDATA is built in a
// byte buffer holding the header followed by nCount rectangles. The caller owns the returned
// region.
HRGN SkinRegion(const TPicture& skin) {
  const std::vector<SkinRun> runs = SkinRuns(skin.Pixels(), skin.Width(), skin.Height());
  std::vector<char> data(sizeof(RGNDATAHEADER) + runs.size() * sizeof(RECT));
  auto* region = reinterpret_cast<RGNDATA*>(data.data());
  region->rdh.dwSize = sizeof(RGNDATAHEADER);
  region->rdh.iType = RDH_RECTANGLES;
  region->rdh.nCount = static_cast<DWORD>(runs.size());
  region->rdh.rcBound = {0, 0, skin.Width(), skin.Height()};
  auto* rects = reinterpret_cast<RECT*>(region->Buffer);
  for (std::size_t i = 0; i < runs.size(); ++i) rects[i] = {runs[i].left, runs[i].y, runs[i].right, runs[i].y + 1};
  return ExtCreateRegion(nullptr, static_cast<DWORD>(data.size()), region);
}

// Image1 is decoded in the member initialiser first, so its size can give the window's size. this
// is passed as the creation parameter for WindowOwner. Without WS_VISIBLE, the window starts
// hidden.
TSkinWindow::TSkinWindow(const wchar_t* skinName, HWND owner, const wchar_t* caption) : Image1(skinName) {
  RegisterClassOnce(&TSkinWindow::Procedure);
  handle_ = CreateWindowExW(0, kClass, caption, WS_POPUP | WS_CLIPCHILDREN | WS_MINIMIZEBOX | WS_SYSMENU,
                            CW_USEDEFAULT, CW_USEDEFAULT, Image1.Width(), Image1.Height(), owner, nullptr,
                            GetModuleHandleW(nullptr), this);
  if (!handle_) throw Exception(Tr("The launcher window cannot be created"));
  // The system owns the region from here on.
  SetWindowRgn(handle_, SkinRegion(Image1), TRUE);
}

// IsWindow skips the teardown when the window is already gone, as it is after TFMain::Close has
// destroyed it. The user data is zeroed before DestroyWindow.
TSkinWindow::~TSkinWindow() {
  if (IsWindow(handle_)) {
    SetWindowLongPtrW(handle_, GWLP_USERDATA, 0);
    DestroyWindow(handle_);
  }
}

// The skin covers the whole client area, so the background erase is skipped and the full picture
// is copied each time; BeginPaint limits the drawing to the invalid part.
void TSkinWindow::PaintSkin() {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(handle_, &paint);
  Image1.DrawPart(dc, 0, 0, Image1.Width(), Image1.Height());
  EndPaint(handle_, &paint);
}

void TSkinWindow::FormMouseDown(int X, int Y) {
  dragging_ = true;
  pressX_ = X;
  pressY_ = Y;
  // A fast drag does not lose the window.
  SetCapture(handle_);
}

// X and Y are client coordinates, and the window moves so that the pressed point stays under the
// pointer: pressed at (20, 10), pointer now at (25, 12), the window moves by (5, 2).
void TSkinWindow::FormMouseMove(int X, int Y) {
  if (!dragging_) return;
  RECT place;
  GetWindowRect(handle_, &place);
  SetWindowPos(handle_, nullptr, place.left + X - pressX_, place.top + Y - pressY_, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Also reached on WM_CAPTURECHANGED, which ReleaseCapture itself sends; by then GetCapture no
// longer returns this window, so release is not called a second time.
void TSkinWindow::FormMouseUp() {
  dragging_ = false;
  if (GetCapture() == handle_) ReleaseCapture();
}

LRESULT TSkinWindow::Message(UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(handle_, message, wParam, lParam);
}

LRESULT CALLBACK TSkinWindow::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* skinWindow = WindowOwner(window, message, lParam, &TSkinWindow::handle_);
  if (!skinWindow) return DefWindowProcW(window, message, wParam, lParam);
  switch (message) {
    // A nonzero return reports the background as erased; WM_PAINT covers all of it.
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      skinWindow->PaintSkin();
      return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
      skinWindow->FormMouseDown(X(lParam), Y(lParam));
      return 0;
    case WM_MOUSEMOVE:
      skinWindow->FormMouseMove(X(lParam), Y(lParam));
      return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
    case WM_CAPTURECHANGED:
      skinWindow->FormMouseUp();
      return 0;
    default:
      return skinWindow->Message(message, wParam, lParam);
  }
}

}  // namespace orv::win
