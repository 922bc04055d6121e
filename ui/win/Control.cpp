/*
 * Registers one window class for every skinned child control and routes each window's messages to
 * the TControl bound to it. Painting is taken over: background erasing is skipped, and each paint
 * draws the skin piece under the control and then the subclass's Paint, all off screen before one
 * copy to the screen. Every other message goes to the virtual Message, which by default gives it
 * to the system's handling.
 */
#include "ui/win/Control.h"

#include "i18n/Texts.h"
#include "support/Exception.h"
#include "ui/win/Picture.h"
#include "ui/win/WindowOwner.h"

namespace orv::win {

namespace {

constexpr const wchar_t* kClass = L"OrvControl";

void RegisterClassOnce(WNDPROC procedure) {
  // The static's initializer runs once per process, with the first procedure passed in; later
  // calls only recheck the stored result, so a failed registration throws on every later
  // construction too.
  static const bool registered = [procedure] {
    WNDCLASSW kind{};
    kind.style = CS_DBLCLKS;
    kind.lpfnWndProc = procedure;
    kind.hInstance = GetModuleHandleW(nullptr);
    kind.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
    kind.lpszClassName = kClass;
    return RegisterClassW(&kind) != 0;
  }();
  if (!registered) throw Exception(Tr("The launcher's controls cannot be registered with Windows"));
}

}  // namespace

TControl::TControl(HWND parent, const RECT& place, const TPicture& skin) : skin_(skin) {
  RegisterClassOnce(&TControl::Procedure);
  // The object goes as the creation parameter; Windows hands it to the procedure in the
  // CREATESTRUCT that lParam points to, where Procedure's WindowOwner call receives it.
  handle_ = CreateWindowExW(0, kClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, place.left, place.top,
                            place.right - place.left, place.bottom - place.top, parent, nullptr,
                            GetModuleHandleW(nullptr), this);
  if (!handle_) throw Exception(Tr("A control of the launcher window cannot be created"));
  // Later controls lie above earlier ones, as the layouts are written.
  SetWindowPos(handle_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

TControl::~TControl() {
  if (IsWindow(handle_)) {
    // Clearing the stored pointer first makes Of yield nullptr for this window while it is being
    // destroyed and afterwards.
    SetWindowLongPtrW(handle_, GWLP_USERDATA, 0);
    DestroyWindow(handle_);
  }
}

void TControl::MoveTo(int left, int top) {
  SetWindowPos(handle_, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  Repaint();
}

TControl* TControl::Of(HWND window) {
  wchar_t name[16] = {};
  // The class name is compared first, so another window's user data is never read as a TControl;
  // 16 characters hold kClass and its terminator.
  if (!GetClassNameW(window, name, 16) || lstrcmpW(name, kClass) != 0) return nullptr;
  return reinterpret_cast<TControl*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

LRESULT TControl::Message(UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(handle_, message, wParam, lParam);
}

// Drawn in memory first, so a label changing many times a second does not flicker.
void TControl::PaintOverSkin() {
  PAINTSTRUCT paint;
  HDC screen = BeginPaint(handle_, &paint);
  RECT area;
  GetClientRect(handle_, &area);
  POINT origin{0, 0};
  // origin becomes the control's top-left in the parent's client area, where the skin starts at
  // (0, 0); a control placed at (40, 100) hands DrawPart 40 and 100 with its own width and height.
  MapWindowPoints(handle_, GetParent(handle_), &origin, 1);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP canvas = CreateCompatibleBitmap(screen, area.right, area.bottom);
  HGDIOBJ old = SelectObject(memory, canvas);
  skin_.DrawPart(memory, origin.x, origin.y, area.right, area.bottom);
  Paint(memory, area);
  BitBlt(screen, 0, 0, area.right, area.bottom, memory, 0, 0, SRCCOPY);
  // The old bitmap is selected back before the canvas is deleted, because a bitmap still selected
  // into a DC cannot be deleted.
  SelectObject(memory, old);
  DeleteObject(canvas);
  DeleteDC(memory);
  EndPaint(handle_, &paint);
}

LRESULT CALLBACK TControl::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* control = WindowOwner(window, message, lParam, &TControl::handle_);
  if (!control) return DefWindowProcW(window, message, wParam, lParam);
  switch (message) {
    case WM_ERASEBKGND:
      // Returning nonzero reports the background as erased; PaintOverSkin covers the whole client
      // area, so skipping the erase avoids a blank flash before each paint.
      return 1;
    case WM_PAINT:
      control->PaintOverSkin();
      return 0;
    default:
      return control->Message(message, wParam, lParam);
  }
}

}  // namespace orv::win
