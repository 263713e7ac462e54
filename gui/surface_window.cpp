/*
 * Shows a drawing surface in a child window and tells screen readers its text. A change
 * invalidates the window at once, but the announcement goes through a posted message, so several
 * changes can end in one. During a command, the change is handed to Command instead, and
 * CommandCompleted later posts the message. Announce then compares the current text with the last
 * one announced.
 */
#include "surface_window.h"

#include <utility>

#include "command.h"
#include "errors.h"
#include "handles.h"
#include "private_messages.h"
#include "text.h"

namespace gui {

namespace {

constexpr wchar_t kSurfaceClass[] = L"gui.Surface";

}  // namespace

ATOM SurfaceWindow::WindowClass() {
  // Registered on the first call only; if registration throws, the static stays unset and the next
  // call tries again.
  static const ATOM atom = [] {
    WNDCLASSEXW windowClass{};
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hCursor = acquire::LoadCursorW(nullptr, IDC_ARROW);
    windowClass.lpszClassName = kSurfaceClass;
    return RegisterWindowClass(windowClass);
  }();
  return atom;
}

SurfaceWindow::SurfaceWindow(SurfaceSource& shown, HWND parent, const RECT& bounds) : source(shown) {
  CreateArgs args;
  args.windowClass = WindowClass();
  args.style = WS_CHILD | WS_VISIBLE;
  args.x = bounds.left;
  args.y = bounds.top;
  args.width = bounds.right - bounds.left;
  args.height = bounds.bottom - bounds.top;
  args.parent = parent;
  CreateHandle(args);
}

SurfaceWindow::~SurfaceWindow() { Command::Forget(*this); }

void SurfaceWindow::SurfaceChanged() {
  InvalidateRect(Handle(), nullptr, FALSE);
  if (Command::Running()) {
    Command::Drew(*this);
  } else {
    PostAnnouncement();
  }
}

void SurfaceWindow::CommandCompleted() noexcept {
  commandCompleted = true;
  PostAnnouncement();
}

void SurfaceWindow::PostAnnouncement() noexcept {
  // Stays false when posting fails, so a later change can post again.
  if (!announcementPending) announcementPending = PostMessageW(Handle(), kAnnounceSurfaceText, 0, 0) != FALSE;
}

std::wstring SurfaceWindow::ShownText() const {
  acquire::TextBuffer("SurfaceWindow::ShownText");
  return Widen(source.SurfaceText());
}

LRESULT SurfaceWindow::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT:
      OnPaint();
      return 0;
    case WM_ERASEBKGND:
      return 1;  // the surface covers every pixel
    case WM_GETOBJECT:
      // Zero means no answer of its own, and the message goes on to DefWindowProcW.
      if (const LRESULT answer = OnGetObject(wParam, lParam)) return answer;
      break;
    case kAnnounceSurfaceText:
      // Cleared before announcing, so a throw from Announce cannot block later posts.
      announcementPending = false;
      Announce();
      return 0;
    default:
      break;
  }
  return DefWindowProcW(Handle(), message, wParam, lParam);
}

void SurfaceWindow::OnPaint() {
  const PaintDc paint = BeginPaintDc(Handle());
  source.PaintSurface(paint.Get(), 0, 0);
}

LRESULT SurfaceWindow::OnGetObject(WPARAM wParam, LPARAM lParam) noexcept {
  // A failure (no memory for the provider) answers nothing, and shows the
  // user no report while a screen reader waits for its answer.
  try {
    return AnswerLiveTextObject(Handle(), wParam, lParam, *this,
                                AsksFor(lParam, kUiaRootObjectId) ? Provider() : nullptr);
  } catch (...) {
    return 0;
  }
}

void SurfaceWindow::Announce() {
  std::wstring text = ShownText();
  // Taken after ShownText, which may throw: the flag then survives for the next attempt. It forces
  // one announcement, even of "5" after "5".
  const bool always = std::exchange(commandCompleted, false);
  if (!always && text == announced) return;
  announced = std::move(text);
  AnnounceLiveText(Handle(), Provider());
}

IRawElementProviderSimple* SurfaceWindow::Provider() {
  if (!provider) provider.Reset(NewLiveTextProvider(Handle(), *this));
  return provider.Get();
}

}  // namespace gui
