#include "surface_window.h"

#include "controls.h"
#include "errors.h"
#include "handles.h"
#include "text.h"

namespace gui {

namespace {

constexpr wchar_t kSurfaceClass[] = L"gui.Surface";
// Posted once per run of changes; handled when the loop gets back here.
constexpr UINT kAnnounceMessage = WM_APP + 1;

}  // namespace

ATOM SurfaceWindow::WindowClass() {
  static const ATOM atom = [] {
    WNDCLASSEXW windowClass{};
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hCursor = acquire::LoadCursorW(nullptr, IDC_ARROW);
    windowClass.lpszClassName = kSurfaceClass;
    return RegisterWindowClass(windowClass);
  }();
  return atom;
}

SurfaceWindow::SurfaceWindow(TImage& shown, HWND parent) : image(shown) {
  CreateArgs args;
  args.windowClass = WindowClass();
  args.style = WS_CHILD | WS_VISIBLE;
  args.x = image.Left();
  args.y = image.Top();
  args.width = image.Width();
  args.height = image.Height();
  args.parent = parent;
  CreateHandle(args);
}

SurfaceWindow::~SurfaceWindow() {
  if (provider) {
    DisconnectLiveText(Handle());
    provider->Release();
  }
}

void SurfaceWindow::SurfaceChanged() {
  InvalidateRect(Handle(), nullptr, FALSE);
  if (!announcementPending) announcementPending = PostMessageW(Handle(), kAnnounceMessage, 0, 0) != FALSE;
}

std::wstring SurfaceWindow::ShownText() const { return Widen(image.Canvas().Text()); }

LRESULT SurfaceWindow::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT:
      OnPaint();
      return 0;
    case WM_ERASEBKGND:
      return 1;  // the surface covers every pixel
    case WM_GETOBJECT:
      if (const LRESULT answer = OnGetObject(wParam, lParam)) return answer;
      break;
    case kAnnounceMessage:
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
  image.PaintSurface(paint.Get(), 0, 0);
}

LRESULT SurfaceWindow::OnGetObject(WPARAM wParam, LPARAM lParam) {
  return AnswerLiveTextObject(Handle(), wParam, lParam, AsksFor(lParam, kUiaRootObjectId) ? Provider() : nullptr);
}

void SurfaceWindow::Announce() {
  std::wstring text = ShownText();
  if (text == announced) return;
  announced = std::move(text);
  AnnounceLiveText(Handle(), Provider(), announced, Widen(image.Name()));
}

IRawElementProviderSimple* SurfaceWindow::Provider() {
  if (!provider) provider = NewLiveTextProvider(Handle());
  return provider;
}

}  // namespace gui
