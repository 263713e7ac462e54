#include "form.h"

#include "win32.h"

#include <algorithm>
#include <cassert>
#include <cctype>

#include "control_builder.h"
#include "layout_reader.h"
#include "private_messages.h"
#include "resource_data.h"
#include "text.h"

namespace gui {

namespace {

constexpr wchar_t kFormClass[] = L"gui.TForm";
constexpr DWORD kFormStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;

std::function<void(TForm&)>& CloseHandler() {
  static std::function<void(TForm&)> handler;
  return handler;
}

std::function<void(TForm&)>& MinimizeHandler() {
  static std::function<void(TForm&)> handler;
  return handler;
}

}  // namespace

void SetCloseHandler(std::function<void(TForm&)> handler) { CloseHandler() = std::move(handler); }

void SetMinimizeHandler(std::function<void(TForm&)> handler) { MinimizeHandler() = std::move(handler); }

ATOM TForm::WindowClass() {
  static const ATOM atom = [] {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW windowClass{};
    windowClass.hInstance = instance;
    windowClass.hCursor = acquire::LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = kFormClass;
    // The program's icon "MAINICON" is every form's icon: a form has none of
    // its own. A program without it gets the system's default. Shared, like
    // the application's icons of the same sizes: loaded once, never destroyed.
    windowClass.hIcon = acquire::LoadIconW(instance, L"MAINICON");
    windowClass.hIconSm =
        static_cast<HICON>(acquire::LoadImageW(instance, L"MAINICON", IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                               GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR | LR_SHARED));
    return RegisterWindowClass(windowClass);
  }();
  return atom;
}

namespace {

std::string UpperCase(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return result;
}

}  // namespace

bool RequireDerivedFormResource = false;

void InitializeWidgets() {
  INITCOMMONCONTROLSEX classes{};
  classes.dwSize = sizeof classes;
  classes.dwICC = ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES;
  Check(InitCommonControlsEx(&classes), "InitCommonControlsEx");
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  if (FAILED(com) && com != RPC_E_CHANGED_MODE) {
    throw Win32Error::FromHResult("CoInitializeEx", static_cast<DWORD>(com));
  }
}

bool PreTranslateMessage(MSG& message) {
  TForm* form = TForm::FromWindow(message.hwnd);
  if (!form) return false;
  bool used = false;
  Deliver([&] { used = form->PreTranslateMessage(message); });
  return used;
}

TForm::TForm() = default;

TForm::~TForm() {
  // The controls go first, while the form's window still stands; the lists
  // that lead to them are emptied before, so a notification their going
  // sends finds none of them.
  navigation = KeyboardNavigation();
  windowedControls.clear();
  paintedControls.clear();
  radioGroup.Clear();
  controls.clear();
}

TForm* TForm::FromWindow(HWND window) {
  if (!window) return nullptr;
  return dynamic_cast<TForm*>(BaseWindow::FromHandle(GetAncestor(window, GA_ROOT)));
}

void TForm::LoadLayoutResource(std::string_view className, const HandlerMap& handlers) {
  assert(!Handle() && "the layout of a form is loaded once");
  const std::string resourceName = UpperCase(className);
  const std::string_view text = FindResourceData(resourceName, MAKEINTRESOURCEW(10) /* RT_RCDATA */);
  if (text.empty() && RequireDerivedFormResource) {
    throw EResNotFound("Form resource " + std::string(className) +
                       " not found. For resourceless forms CreateNew constructor must be used."
                       " See the global variable RequireDerivedFormResource.");
  }
  // Without the resource and without the requirement the form stays empty.
  LoadLayoutFrom(text, className, handlers);
}

void TForm::LoadLayoutFrom(std::string_view text, std::string_view className, const HandlerMap& handlers) {
  assert(!Handle() && "the layout of a form is loaded once");
  const auto isHandler = [&](std::string_view name) { return handlers.find(name) != handlers.end(); };
  const auto bound = [&](const std::string& name) {
    return name.empty() ? TNotifyEvent{} : handlers.find(name)->second;
  };
  const FormLayout layout = text.empty() ? FormLayout{} : ReadLayout(text, className, isHandler);
  formLayoutLine = layout.Line;
  caption = layout.Caption;
  OnCreate = bound(layout.OnCreate);
  font = CreateMessageFont();
  // The layout's pixels are 96-DPI pixels; where the system reports another
  // resolution, the form and every control are laid out at it.
  const Scale scale = ScreenScale();

  // The layout places the client area; the frame goes around it.
  const int clientWidth = layout.ClientWidth ? layout.ClientWidth : layout.Width;
  const int clientHeight = layout.ClientHeight ? layout.ClientHeight : layout.Height;
  const int left = scale(layout.Left);
  const int top = scale(layout.Top);
  RECT frame{left, top, left + scale(clientWidth), top + scale(clientHeight)};
  Check(AdjustWindowRectEx(&frame, kFormStyle, FALSE, 0), "AdjustWindowRectEx");
  CreateArgs args;
  args.windowClass = WindowClass();
  args.title = Widen(caption);
  args.style = kFormStyle;
  args.x = frame.left;
  args.y = frame.top;
  args.width = frame.right - frame.left;
  args.height = frame.bottom - frame.top;
  CreateHandle(args);

  for (const ControlLayout& item : layout.Controls) {
    ControlArgs control;
    control.parent = Handle();
    control.font = font.Get();
    control.scale = scale;
    control.radioGroup = &radioGroup;
    control.layout = item;
    BuiltControl built = BuildControl(control, bound);
    controlLayoutLines.emplace(item.Name, item.Line);
    if (built.windowed) windowedControls.push_back(built.windowed);
    if (built.painted) paintedControls.push_back(built.painted);
    controls.push_back(std::move(built.control));
  }
  for (const ControlLayout& item : layout.Controls) {
    if (!item.FocusControl.empty()) TieLabel(item);
  }
  navigation = KeyboardNavigation(windowedControls);
}

void TForm::TieLabel(const ControlLayout& item) {
  auto* label = dynamic_cast<TLabel*>(FindControl(item.Name));
  auto* field = dynamic_cast<TEdit*>(FindControl(item.FocusControl));
  assert(label && "only a label names a field");
  if (!field) throw LayoutError(item.Line, "FocusControl names no TEdit of the form: '" + item.FocusControl + "'");
  field->SetAccessibleName(label->Caption());
}

TControl* TForm::FindControl(std::string_view name) const {
  for (const auto& control : controls) {
    if (control->Name() == name) return control.get();
  }
  return nullptr;
}

std::vector<const AccessibleElement*> TForm::AccessibleElements() const {
  std::vector<const AccessibleElement*> elements;
  for (const auto& control : controls) elements.push_back(control.get());
  return elements;
}

int TForm::LayoutLineOf(std::string_view name) const {
  const auto found = controlLayoutLines.find(name);
  return found == controlLayoutLines.end() ? formLayoutLine : found->second;
}

void TForm::DoCreate() {
  Deliver([&] {
    if (OnCreate) OnCreate(this);
  });
}

void TForm::Show() {
  for (const auto& control : controls) control->AdjustSize();
  // The activation that showing brings gives the focus straight to the first
  // tab stop (OnActivate), so the window is never seen with the focus on
  // itself. No UpdateWindow: the first paint comes from the message loop, so
  // whoever waits for a repaint knows the program has got there.
  if (!lastFocus) {
    if (const TWinControl* first = navigation.FirstTabStop()) lastFocus = first->Handle();
  }
  ShowWindow(Handle(), SW_SHOWNORMAL);
  SetForegroundWindow(Handle());
  if (!navigation.FocusedControl()) navigation.MoveFocus(nullptr, +1, true);
}

void TForm::Close() {
  if (const auto& handler = CloseHandler()) {
    handler(*this);
  } else {
    ShowWindow(Handle(), SW_HIDE);
  }
}

bool TForm::PreTranslateMessage(const MSG& message) { return navigation.HandleKey(message); }

LRESULT TForm::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT:
      OnPaint();
      return 0;
    case WM_COMMAND:
      if (lParam != 0) {
        OnCommand(wParam, reinterpret_cast<HWND>(lParam));
        return 0;
      }
      break;
    case WM_ACTIVATE:
      if (OnActivate(LOWORD(wParam) != WA_INACTIVE)) return 0;
      break;
    case WM_CLOSE:
      Close();
      return 0;
    case WM_SYSCOMMAND:
      if (OnSysCommand(wParam)) return 0;
      break;
    case WM_GETOBJECT:
      if (AsksFor(lParam, OBJID_CLIENT)) {
        if (const LRESULT answer = AnswerFormObject(Handle(), wParam, *this)) return answer;
      }
      break;
    case WM_WINDOWPOSCHANGED:
      OnWindowPosChanged();
      break;
    default:
      break;
  }
  return DefWindowProcW(Handle(), message, wParam, lParam);
}

bool TForm::OnSysCommand(WPARAM command) {
  if ((command & 0xFFF0) != SC_MINIMIZE) return false;
  const auto& handler = MinimizeHandler();
  if (!handler) return false;
  handler(*this);
  return true;
}

void TForm::OnWindowPosChanged() {
  // Minimised without the system command (ShowWindow from another program,
  // say): the form is minimised, and the minimise handler decides the rest
  // as for the command.
  const bool nowIconic = IsIconic(Handle()) != FALSE;
  const bool minimized = nowIconic && !iconic;
  iconic = nowIconic;
  if (!minimized) return;
  if (const auto& handler = MinimizeHandler()) handler(*this);
}

void TForm::OnPaint() {
  const PaintDc paint = BeginPaintDc(Handle());
  for (TGraphicControl* graphic : paintedControls) {
    const RECT bounds = graphic->BoundsRect();
    RECT overlap{};
    if (IntersectRect(&overlap, &bounds, &paint.Details().paint.rcPaint)) graphic->Paint(paint.Get());
  }
}

void TForm::OnCommand(WPARAM wParam, HWND control) {
  // Reflected to the control's own window, so that the control gets its
  // notifications on the same path as its messages.
  for (TWinControl* windowed : windowedControls) {
    if (windowed->Handle() == control) {
      SendMessageW(control, kReflectedCommand, wParam, reinterpret_cast<LPARAM>(control));
      return;
    }
  }
}

bool TForm::OnActivate(bool active) {
  if (!active) {
    const TWinControl* focused = navigation.FocusedControl();
    lastFocus = focused ? focused->Handle() : nullptr;
    return false;
  }
  // Back to the control that had the focus when the form was left (as after
  // a modal report); through the control, so a radio button is not chosen.
  for (TWinControl* windowed : windowedControls) {
    if (lastFocus && windowed->Handle() == lastFocus && windowed->CanFocus()) {
      windowed->SetFocus();
      return true;
    }
  }
  return false;
}

}  // namespace gui
