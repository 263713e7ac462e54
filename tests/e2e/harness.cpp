/*
 * Starts the program under test as its own process, drives it with injected keyboard and mouse
 * input, and checks it through window queries and screen pixels compared with pictures drawn here
 * by GDI. Input goes through Activate, SendInputs and Settle in that order, so a test reads state
 * after the program is back in its message loop. Timeouts are stretched by Deadline for slow runs.
 * Trouble in the harness itself is thrown as an exception, while mismatches become GoogleTest
 * results. The list of started process ids outlives each Program, and SetUp uses it to refuse a
 * desktop with leftover windows.
 */
#include "harness.h"

#include "tests/support/slowdown.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cwctype>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace e2e {

namespace {

// How long the harness waits for the program to get somewhere, before the
// run's slowdown (Deadline). Generous, because a loaded machine is slow;
// nothing here measures speed.
constexpr DWORD kStartTimeoutMs = 20000;
constexpr DWORD kSettleTimeoutMs = 10000;
constexpr DWORD kPanelTimeoutMs = 3000;
constexpr DWORD kPollMs = 10;

// An exception, because GoogleTest's fatal assertions work just in functions returning void, while
// most callers here are constructors or return a value.
[[noreturn]] void Fail(const std::string& what) { throw std::runtime_error(what); }

// Reads the calling thread's last error, so it must follow the failed call with no other system
// call between. An API that returns its status instead needs SetLastError first, as in
// ResolutionSetting.
[[noreturn]] void FailWin32(const std::string& what) {
  Fail(what + " failed (error " + std::to_string(GetLastError()) + ")");
}

// Cuts to tenths without rounding: 2350 ms gives 2 and 350 / 100 = 3, so "2.3 s".
std::string Seconds(DWORD ms) { return std::to_string(ms / 1000) + "." + std::to_string(ms % 1000 / 100) + " s"; }

// The buffer starts zeroed, so a window that has gone in the meantime gives an empty name instead
// of an error.
std::wstring ClassName(HWND window) {
  wchar_t name[256] = {};
  GetClassNameW(window, name, 256);
  return name;
}

// Window class names are case-insensitive in Windows, so the harness compares them that way. The
// length test comes first because std::equal reads as many characters of b as a has.
bool SameNoCase(std::wstring_view a, std::wstring_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](wchar_t x, wchar_t y) {
           return std::towlower(static_cast<wint_t>(x)) == std::towlower(static_cast<wint_t>(y));
         });
}

// Owners of the few handles used here.
struct ScreenDc {
  // A DC from GetDC is given back with ReleaseDC; the created one in MemoryDc needs DeleteDC. The
  // two must not be swapped.
  HDC dc = GetDC(nullptr);
  ~ScreenDc() { ReleaseDC(nullptr, dc); }
};

struct MemoryDc {
  HDC dc = CreateCompatibleDC(nullptr);
  ~MemoryDc() { DeleteDC(dc); }
};

// A top-down 32-bit DIB selected into a memory DC; the previous bitmap is
// restored before the DIB is deleted.
class DibSurface {
 public:
  DibSurface(int surfaceWidth, int surfaceHeight) : width(surfaceWidth), height(surfaceHeight) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    // The negative height puts the top row first in memory, so Read can copy the bits without
    // flipping them.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    bitmap = CreateDIBSection(memory.dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    // If this throws, the destructor below does not run, but the finished member `memory` still
    // deletes its DC.
    if (!bitmap) FailWin32("CreateDIBSection");
    previous = SelectObject(memory.dc, bitmap);
  }
  ~DibSurface() {
    SelectObject(memory.dc, previous);
    DeleteObject(bitmap);
  }
  // A copy would hold the same bitmap and DC and release them a second time.
  DibSurface(const DibSurface&) = delete;
  DibSurface& operator=(const DibSurface&) = delete;

  HDC Dc() const { return memory.dc; }

  Picture Read() const {
    // GDI may batch drawing calls. Without the flush, the bits could be read before the last of
    // them have been carried out.
    GdiFlush();
    Picture picture{width, height, {}};
    const auto* source = static_cast<const std::uint32_t*>(bits);
    // Rows of 32-bit pixels need no padding, so width * height values in one run are the whole
    // picture.
    picture.pixels.assign(source, source + static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    // The top byte of a BI_RGB pixel carries no colour and its content is not defined. Clearing it
    // lets two pictures be compared as plain numbers.
    for (auto& pixel : picture.pixels) pixel &= 0x00FFFFFFu;
    return picture;
  }

 private:
  int width;
  int height;
  // Destroyed after the destructor's body has run, so the DC still exists while the previous
  // bitmap is selected back.
  MemoryDc memory;
  void* bits = nullptr;  // owned by `bitmap`
  HBITMAP bitmap = nullptr;
  HGDIOBJ previous = nullptr;
};

// The name becomes part of a file name, so characters that separate paths are replaced: the suite
// "Ways/TaskBarButton" turns into "Ways_TaskBarButton". Outside a test it is "no-test".
std::string CurrentTestName() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "no-test";
  for (char& c : name) {
    if (c == '/' || c == '\\' || c == ':') c = '_';
  }
  return name;
}

// Six digits are a minimum, not a limit: the colour 0xFF prints as "0000FF", and an HRESULT prints
// with its full eight digits.
std::string Hex(std::uint32_t value) {
  char text[16];
  snprintf(text, sizeof text, "%06X", static_cast<unsigned>(value));
  return text;
}

// Designed names and places of the controls that are windows.
struct DesignedControl {
  const char* name;
  const wchar_t* className;
  // Push buttons and radio buttons share the class "Button", so the class name alone does not tell
  // them apart.
  bool radio;
  // Places are client coordinates at 96 dpi; Control scales them to the program's resolution
  // before comparing.
  int left;
  int top;
};

constexpr DesignedControl kControls[] = {
    {"Edit1", L"Edit", false, 104, 194},         {"Button1", L"Button", false, 16, 304},
    {"Edit2", L"Edit", false, 104, 235},         {"Edit3", L"Edit", false, 104, 264},
    {"Button2", L"Button", false, 237, 304},     {"Button3", L"Button", false, 159, 304},
    {"RadioButton1", L"Button", true, 237, 235}, {"RadioButton2", L"Button", true, 237, 261},
};

// The type in the low style bits is a number, not a set of flags, so it is masked out and compared
// whole. Testing single bits would accept other kinds of button.
bool IsRadio(HWND window) {
  const LONG_PTR type = GetWindowLongPtrW(window, GWL_STYLE) & BS_TYPEMASK;
  return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
}

// Enumeration callbacks are named functions: on i686 a lambda does not
// convert to the system's stdcall function pointer.
BOOL CALLBACK CollectChild(HWND child, LPARAM list) {
  reinterpret_cast<std::vector<HWND>*>(list)->push_back(child);
  // TRUE keeps the enumeration going; FALSE would end it after the first child.
  return TRUE;
}

// EnumChildWindows also goes into the children's own children. A caller that wants direct children
// compares GetParent, as Control and Seen do.
std::vector<HWND> ChildWindows(HWND parent) {
  std::vector<HWND> children;
  EnumChildWindows(parent, CollectChild, reinterpret_cast<LPARAM>(&children));
  return children;
}

struct ProcessWindowSearch {
  DWORD processId;
  std::vector<HWND> found;
};

BOOL CALLBACK CollectVisibleWindowOfProcess(HWND window, LPARAM data) {
  auto& s = *reinterpret_cast<ProcessWindowSearch*>(data);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner == s.processId && IsWindowVisible(window)) s.found.push_back(window);
  return TRUE;
}

// A window of zero size (the one that may carry the task-bar button) shows
// nothing the user could see or use.
bool HasArea(HWND window) {
  // A window destroyed since it was listed makes GetWindowRect fail and so counts as having no
  // area.
  RECT rect{};
  return GetWindowRect(window, &rect) && !IsRectEmpty(&rect);
}

// Gives the visible windows, owned ones included, in the system's order from the top of the
// desktop down. ActiveWindow and WaitForOtherWindow rely on that order when they take the first
// one.
std::vector<HWND> TopLevelWindowsOf(DWORD processId) {
  ProcessWindowSearch search{processId, {}};
  EnumWindows(CollectVisibleWindowOfProcess, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// One half of a key press; the caller sends a second input with `up` set, or the key stays down
// for the whole desktop.
INPUT KeyInput(WORD virtualKey, bool up) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = virtualKey;
  input.ki.wScan = static_cast<WORD>(MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC));
  switch (virtualKey) {
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
    case VK_HOME:
    case VK_END:
    case VK_INSERT:
    case VK_DELETE:
      // The flag marks the separate navigation keys. Without it the same virtual keys stand for
      // the numeric keypad, where Num Lock and Shift change the meaning.
      input.ki.dwFlags |= KEYEVENTF_EXTENDEDKEY;
      break;
    default:
      break;
  }
  if (up) input.ki.dwFlags |= KEYEVENTF_KEYUP;
  return input;
}

// What dx and dy mean depends on the flags: ClickAt passes MOUSEEVENTF_ABSOLUTE and normalised
// coordinates, not pixels.
INPUT MouseInput(DWORD flags, LONG dx = 0, LONG dy = 0) {
  INPUT input{};
  input.type = INPUT_MOUSE;
  input.mi.dx = dx;
  input.mi.dy = dy;
  input.mi.dwFlags = flags;
  return input;
}

}  // namespace

// Stretches a time limit by the run's slowdown factor, which is read once. A bad factor throws,
// and since the static is then not initialised, later calls read it again and throw too.
DWORD Deadline(DWORD ms) {
  static const DWORD slowdown = [] {
    const std::optional<unsigned long> factor = bmi_tests::Slowdown();
    if (!factor)
      Fail(std::string("BMI_E2E_SLOWDOWN is no whole factor from 1 to 100: \"") + std::getenv("BMI_E2E_SLOWDOWN") +
           "\"");
    return static_cast<DWORD>(*factor);
  }();
  // Caps the product below INFINITE, so it neither wraps round nor turns into an endless wait.
  // With factor 3 the bound is 1431655765, which times 3 is exactly INFINITE, hence >=; 20000 ms
  // simply becomes 60000.
  return ms >= INFINITE / slowdown ? INFINITE - 1 : ms * slowdown;
}

std::wstring Widen(std::string_view utf8) {
  // MultiByteToWideChar treats a length of zero as an error, so empty text is answered here. With
  // an explicit length, the count from the first call has no terminator in it, and the string gets
  // exactly the converted characters.
  if (utf8.empty()) return {};
  const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), length);
  return wide;
}

std::string Narrow(std::wstring_view utf16) {
  // Empty input returns early for the same reason as in Widen, and the conversion again runs
  // twice: first to measure, then to fill.
  if (utf16.empty()) return {};
  const int length =
      WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), narrow.data(), length, nullptr,
                      nullptr);
  return narrow;
}

namespace {

// The build names Unix paths when it runs on Linux; under Wine those files
// are on drive Z:.
std::filesystem::path WindowsPath(std::string_view buildPath) {
  std::wstring path = Widen(buildPath);
  // "/build/a.exe" becomes "Z:\build\a.exe", while a path with a drive, such as "C:/build/a.exe",
  // just gets its slashes turned.
  if (!path.empty() && path.front() == L'/') path = L"Z:" + path;
  std::replace(path.begin(), path.end(), L'/', L'\\');
  return path;
}

}  // namespace

std::filesystem::path ProgramPath() { return WindowsPath(BMI_E2E_PROGRAM); }

std::filesystem::path ProgramWithoutLayoutPath() { return WindowsPath(BMI_E2E_PROGRAM_WITHOUT_LAYOUT); }

std::filesystem::path ProgramWithFailingCreatePath() { return WindowsPath(BMI_E2E_PROGRAM_FAILING_CREATE); }

std::filesystem::path ProgramWithClassicLookPath() { return WindowsPath(BMI_E2E_PROGRAM_CLASSIC_LOOK); }

std::filesystem::path OutputDirectory() { return WindowsPath(BMI_E2E_OUTPUT_DIR); }

// ---------------------------------------------------------------------------
// Pictures

Picture CaptureScreen(const RECT& area) {
  // The area is in screen coordinates with right and bottom exclusive, so the width is the plain
  // difference.
  const int width = area.right - area.left;
  const int height = area.bottom - area.top;
  if (width <= 0 || height <= 0) Fail("CaptureScreen: empty area");
  ScreenDc screen;
  DibSurface surface(width, height);
  // CAPTUREBLT takes layered windows lying over the area into the picture as well, as the user
  // would see them.
  if (!BitBlt(surface.Dc(), 0, 0, width, height, screen.dc, area.left, area.top, SRCCOPY | CAPTUREBLT)) {
    FailWin32("BitBlt from the screen");
  }
  return surface.Read();
}

Picture RenderPanel(const std::vector<PanelText>& texts) { return RenderPanelAt(texts, ScreenDpi()); }

int ScreenDpi() {
  // Read once and kept: a ResolutionSetting made later affects programs started after it, not the
  // resolution the harness takes as its own.
  static const int dpi = [] {
    ScreenDc screen;
    return GetDeviceCaps(screen.dc, LOGPIXELSY);
  }();
  return dpi;
}

// MulDiv rounds to the nearest pixel instead of cutting off: 237 at 120 dpi is 296.25 and gives
// 296, 235 at 144 dpi is 352.5 and gives 353. Expected places must go through this function, or
// they can be one pixel off.
int AtDpi(int pixels, int dpi) { return MulDiv(pixels, dpi, 96); }

LOGFONTW MessageFontAt(int dpi) {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  if (dpi == ScreenDpi()) {
    if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
      FailWin32("SystemParametersInfoW(SPI_GETNONCLIENTMETRICS)");
    }
  } else {
    using ForDpi = BOOL(WINAPI*)(UINT, UINT, void*, UINT, UINT);
    // Looked up at run time, since a system without this function would refuse to load a test
    // program that imports it directly. The step through void (*)() keeps the compiler from
    // objecting to a cast between unrelated function types.
    const auto forDpi = reinterpret_cast<ForDpi>(
        reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "SystemParametersInfoForDpi")));
    if (!forDpi) Fail("this system has no SystemParametersInfoForDpi to give the message font at another resolution");
    if (!forDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, static_cast<UINT>(dpi))) {
      FailWin32("SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS)");
    }
  }
  LOGFONTW description = metrics.lfMessageFont;
  // Face and height stay as the system gives them; weight, slant, lines and character set are
  // fixed, so the user's settings for those do not reach the expected picture.
  description.lfWeight = FW_NORMAL;
  description.lfItalic = FALSE;
  description.lfUnderline = FALSE;
  description.lfStrikeOut = FALSE;
  description.lfCharSet = DEFAULT_CHARSET;
  return description;
}

Picture RenderPanelAt(const std::vector<PanelText>& texts, int dpi) {
  // The size is the distance between the scaled edges, not the scaled size, because PanelShows
  // captures between the same edges. A panel from 2 to 4 at 120 dpi has edges 3 and 5 and is 2
  // wide, though a width of 2 alone would scale to 3.
  const int width = AtDpi(kPanelLeft + kPanelWidth, dpi) - AtDpi(kPanelLeft, dpi);
  const int height = AtDpi(kPanelTop + kPanelHeight, dpi) - AtDpi(kPanelTop, dpi);
  DibSurface surface(width, height);
  const HDC dc = surface.Dc();
  RECT all{0, 0, width, height};
  // The text calls paint just their own cells, so the rest of the panel needs its white from here.
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));

  const LOGFONTW description = MessageFontAt(dpi);
  const HFONT font = CreateFontIndirectW(&description);
  if (!font) FailWin32("CreateFontIndirectW");
  const HGDIOBJ previousFont = SelectObject(dc, font);
  SetBkMode(dc, OPAQUE);
  SetBkColor(dc, RGB(255, 255, 255));
  SetTextColor(dc, RGB(0, 0, 0));
  for (const auto& text : texts) {
    const std::wstring wide = Widen(text.text);
    // Places are relative to the panel's corner, which is 0, 0 on this surface, and are given for
    // 96 dpi.
    TextOutW(dc, AtDpi(text.x, dpi), AtDpi(text.y, dpi), wide.c_str(), static_cast<int>(wide.size()));
  }
  // The font must leave the DC before it is deleted; a selected font is still in use.
  SelectObject(dc, previousFont);
  DeleteObject(font);
  return surface.Read();
}

namespace {

constexpr wchar_t kDesktopKey[] = L"Control Panel\\Desktop";
constexpr wchar_t kLogPixels[] = L"LogPixels";

}  // namespace

// Changes the user's resolution value in the registry for programs started while this object
// lives. If the old value cannot be read, `previous` stays empty, which the destructor takes as
// "there was none".
ResolutionSetting::ResolutionSetting(int dpi) {
  DWORD value = 0;
  DWORD size = sizeof value;
  if (RegGetValueW(HKEY_CURRENT_USER, kDesktopKey, kLogPixels, RRF_RT_REG_DWORD, nullptr, &value, &size) ==
      ERROR_SUCCESS) {
    previous = value;
  }
  const DWORD wanted = static_cast<DWORD>(dpi);
  const LSTATUS status = RegSetKeyValueW(HKEY_CURRENT_USER, kDesktopKey, kLogPixels, REG_DWORD, &wanted, sizeof wanted);
  if (status != ERROR_SUCCESS) {
    // The registry functions return their error and do not promise to set the last error, which is
    // where FailWin32 looks.
    SetLastError(static_cast<DWORD>(status));
    FailWin32("RegSetKeyValueW(LogPixels)");
  }
}

ResolutionSetting::~ResolutionSetting() {
  LSTATUS status = ERROR_SUCCESS;
  if (previous) {
    status = RegSetKeyValueW(HKEY_CURRENT_USER, kDesktopKey, kLogPixels, REG_DWORD, &*previous, sizeof *previous);
  } else {
    status = RegDeleteKeyValueW(HKEY_CURRENT_USER, kDesktopKey, kLogPixels);
  }
  // Where no value existed before, finding none to delete is already the wanted state.
  if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) {
    // Reported instead of thrown, because an exception leaving a destructor would end the whole
    // test run.
    ADD_FAILURE() << "the resolution setting could not be put back (error " << status
                  << "): the programs started after this test run at the wrong resolution";
  }
}

void SaveBmp(const Picture& picture, const std::filesystem::path& path) {
  BITMAPINFOHEADER header{};
  header.biSize = sizeof header;
  header.biWidth = picture.width;
  // Negative as in DibSurface: the pixels are stored from the top row down and are written in that
  // order.
  header.biHeight = -picture.height;
  header.biPlanes = 1;
  header.biBitCount = 32;
  header.biCompression = BI_RGB;
  const DWORD dataSize = static_cast<DWORD>(picture.pixels.size() * 4);
  BITMAPFILEHEADER file{};
  file.bfType = 0x4D42;
  // The pixels follow the two headers directly: 14 + 40 = 54 bytes from the start.
  file.bfOffBits = sizeof file + sizeof header;
  file.bfSize = file.bfOffBits + dataSize;
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(&file), sizeof file);
  out.write(reinterpret_cast<const char*>(&header), sizeof header);
  out.write(reinterpret_cast<const char*>(picture.pixels.data()), static_cast<std::streamsize>(dataSize));
  // A stream stays failed once it has failed, so a file that could not be opened or an earlier
  // failed write shows here too.
  if (!out) Fail("cannot write " + path.string());
}

// Writes through WIC as 24-bit colour. The picture must hold exactly width * height pixels, since
// the row buffer is sized from the dimensions but filled by the pixel count.
void SavePng(const Picture& picture, const std::filesystem::path& path) {
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  // S_FALSE, for COM already initialised on this thread, is a success too and needs its own
  // CoUninitialize. If COM runs here in another mode the call fails; COM is then usable but must
  // not be uninitialised here.
  const bool uninitialize = SUCCEEDED(com);
  IWICImagingFactory* factory = nullptr;
  IWICStream* stream = nullptr;
  IWICBitmapEncoder* encoder = nullptr;
  IWICBitmapFrameEncode* frame = nullptr;
  auto check = [](HRESULT result, const char* what) {
    if (FAILED(result)) {
      Fail(std::string("WIC: ") + what + " failed (" + Hex(static_cast<std::uint32_t>(result)) + ")");
    }
  };
  try {
    check(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&factory)),
          "CoCreateInstance");
    check(factory->CreateStream(&stream), "CreateStream");
    check(stream->InitializeFromFilename(path.wstring().c_str(), GENERIC_WRITE), "InitializeFromFilename");
    check(factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, &encoder), "CreateEncoder");
    check(encoder->Initialize(stream, WICBitmapEncoderNoCache), "Initialize");
    check(encoder->CreateNewFrame(&frame, nullptr), "CreateNewFrame");
    check(frame->Initialize(nullptr), "frame Initialize");
    check(frame->SetSize(static_cast<UINT>(picture.width), static_cast<UINT>(picture.height)), "SetSize");
    WICPixelFormatGUID format = GUID_WICPixelFormat24bppBGR;
    check(frame->SetPixelFormat(&format), "SetPixelFormat");
    // SetPixelFormat writes back the format the encoder will really use, which may differ from the
    // one asked for. The rows below are laid out for 24-bit BGR and would be misread in another
    // format.
    if (format != GUID_WICPixelFormat24bppBGR) Fail("WIC: the PNG encoder refuses 24-bit BGR");
    const UINT stride = static_cast<UINT>(picture.width) * 3;
    std::vector<BYTE> rows(static_cast<std::size_t>(stride) * static_cast<std::size_t>(picture.height));
    for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
      // A pixel is 0x00RRGGBB and the file wants blue first: 0x112233 is stored as 33, 22, 11.
      rows[i * 3 + 0] = static_cast<BYTE>(picture.pixels[i] & 0xFF);
      rows[i * 3 + 1] = static_cast<BYTE>((picture.pixels[i] >> 8) & 0xFF);
      rows[i * 3 + 2] = static_cast<BYTE>((picture.pixels[i] >> 16) & 0xFF);
    }
    check(frame->WritePixels(static_cast<UINT>(picture.height), stride, static_cast<UINT>(rows.size()), rows.data()),
          "WritePixels");
    // The frame has to be committed before the encoder, which then completes the file.
    check(frame->Commit(), "frame Commit");
    check(encoder->Commit(), "Commit");
  } catch (...) {
    // Pointers not reached yet are still null and are skipped. The interfaces are released before
    // CoUninitialize, which may unload the code behind them.
    if (frame) frame->Release();
    if (encoder) encoder->Release();
    if (stream) stream->Release();
    if (factory) factory->Release();
    if (uninitialize) CoUninitialize();
    throw;
  }
  frame->Release();
  encoder->Release();
  stream->Release();
  factory->Release();
  if (uninitialize) CoUninitialize();
}

::testing::AssertionResult SamePicture(const Picture& actual, const Picture& expected, const std::string& what) {
  std::ostringstream difference;
  // Sizes are compared first, so that At below is asked for places that exist in both pictures.
  if (actual.width != expected.width || actual.height != expected.height) {
    difference << "size " << actual.width << " x " << actual.height << ", expected " << expected.width << " x "
               << expected.height;
  } else {
    int count = 0;
    for (int y = 0; y < actual.height; ++y) {
      for (int x = 0; x < actual.width; ++x) {
        if (actual.At(x, y) != expected.At(x, y)) {
          // Rows are scanned from the top, so the place reported is the topmost differing pixel,
          // leftmost in its row; later ones are just counted.
          if (count == 0) {
            difference << "first difference at x " << x << ", y " << y << ": " << Hex(actual.At(x, y)) << ", expected "
                       << Hex(expected.At(x, y));
          }
          ++count;
        }
      }
    }
    if (count == 0) return ::testing::AssertionSuccess();
    difference << "; " << count << " pixels differ";
  }
  // Two comparisons in one test need different values of `what`, or the second failure overwrites
  // the pictures of the first.
  const std::string base = CurrentTestName() + "-" + what;
  const auto actualPath = OutputDirectory() / (base + "-actual.bmp");
  const auto expectedPath = OutputDirectory() / (base + "-expected.bmp");
  SaveBmp(actual, actualPath);
  SaveBmp(expected, expectedPath);
  return ::testing::AssertionFailure() << what << ": " << difference.str() << "\n  seen:     " << actualPath.string()
                                       << "\n  expected: " << expectedPath.string();
}

// ---------------------------------------------------------------------------
// The program

// The programs the harness has started in this process, whose windows must
// be gone before the next test starts its own.
std::vector<DWORD>& StartedPrograms() {
  // Created on first use, so no order of static initialisation matters. Ids stay in the list after
  // their process has ended.
  static std::vector<DWORD> started;
  return started;
}

// A dpi of 0 means the harness's own resolution. The value serves to compute where things should
// be; it does not itself make the program run at that resolution.
Program::Program(const LaunchOptions& options) : dpi(options.dpi ? options.dpi : ScreenDpi()) {
  std::filesystem::path program = options.program.empty() ? ProgramPath() : options.program;
  if (!options.fileName.empty()) {
    static std::atomic<int> counter{0};
    wchar_t temp[MAX_PATH] = {};
    if (!GetTempPathW(MAX_PATH, temp)) FailWin32("GetTempPathW");
    // The process id keeps parallel test runs apart and the counter keeps programs within one run
    // apart, as in "bmi-e2e-1234-1".
    copyFolder = std::filesystem::path(temp) /
                 (L"bmi-e2e-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++counter));
    std::filesystem::create_directories(copyFolder);
    const auto copy = copyFolder / options.fileName;
    if (!CopyFileW(program.wstring().c_str(), copy.wstring().c_str(), FALSE)) FailWin32("CopyFileW");
    program = copy;
  }
  // CreateProcessW may write into its command line, so this is a modifiable string. The quotes
  // keep a path with spaces together as one argument.
  std::wstring commandLine = L"\"" + program.wstring() + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  const std::wstring folder = program.parent_path().wstring();
  if (!CreateProcessW(program.wstring().c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      folder.c_str(), &startup, &processInfo)) {
    FailWin32("CreateProcessW " + Narrow(program.wstring()));
  }
  // Recorded before the wait below, which can throw, so that a later SetUp still looks for this
  // process's windows.
  StartedPrograms().push_back(processInfo.dwProcessId);
  // Without this wait, a test calls WaitForMainWindow itself before using what depends on the main
  // window.
  if (options.waitForMainWindow) {
    mainWindow = FindMainWindow(Deadline(kStartTimeoutMs));
    if (!mainWindow) {
      Fail("the program showed no main window within " + Seconds(Deadline(kStartTimeoutMs)) + "; " + Seen());
    }
    Settle();
  }
}

Program::~Program() {
  if (processInfo.hProcess) {
    // A program that outlives its test would meet the next one on the desktop.
    if (Running() && (!TerminateProcess(processInfo.hProcess, 1) ||
                      WaitForSingleObject(processInfo.hProcess, Deadline(kStartTimeoutMs)) != WAIT_OBJECT_0)) {
      const std::string what = "the harness could not end the program (process " +
                               std::to_string(processInfo.dwProcessId) + ", error " + std::to_string(GetLastError()) +
                               ")";
      std::fprintf(stderr, "%s\n", what.c_str());
      ADD_FAILURE() << what;
    }
    CloseHandle(processInfo.hThread);
    CloseHandle(processInfo.hProcess);
  }
  // Comes after the process has ended, because Windows does not delete the file of a running
  // program. The error_code overload keeps a failed removal from throwing out of the destructor.
  if (!copyFolder.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(copyFolder, ignored);
  }
}

// For programs started without the wait in the constructor. A missing window is returned as false
// here, where the constructor throws.
bool Program::WaitForMainWindow() {
  mainWindow = FindMainWindow(Deadline(kStartTimeoutMs));
  if (mainWindow) Settle();
  return mainWindow != nullptr;
}

// Expects a time already stretched by Deadline. The wait for idle and the search that follows each
// get the full time, so a call can take about twice timeoutMs.
HWND Program::FindMainWindow(DWORD timeoutMs) const {
  WaitForInputIdle(processInfo.hProcess, timeoutMs);
  const ULONGLONG deadline = GetTickCount64() + timeoutMs;
  do {
    for (HWND window : TopLevelWindowsOf(processInfo.dwProcessId)) {
      const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
      // WS_CAPTION consists of two bits, one of which a plain border also has, so both are
      // required. "#32770" is the system's dialog class: a message box shown at startup must not
      // pass for the main window.
      if ((style & WS_CAPTION) == WS_CAPTION && HasArea(window) && !SameNoCase(ClassName(window), L"#32770")) {
        return window;
      }
    }
    // A program that has ended will show no window, so there is no point in using up the time.
    if (!Running()) return nullptr;
    Sleep(kPollMs);
  } while (GetTickCount64() < deadline);
  return nullptr;
}

// Another process sees no control names, so a control is found by class, kind and designed place.
// "RadioButton1" at 120 dpi is the radio button at 296, 294, from 237, 235. A control moved by
// even one pixel is not found, and the exception lists what is there instead.
HWND Program::Control(std::string_view name) const {
  const DesignedControl* designed = nullptr;
  for (const auto& control : kControls) {
    if (name == control.name) designed = &control;
  }
  if (!designed) Fail("no control named " + std::string(name) + " in the harness's table");
  for (HWND child : ChildWindows(mainWindow)) {
    if (GetParent(child) != mainWindow || !SameNoCase(ClassName(child), designed->className)) continue;
    if (designed->className == std::wstring_view(L"Button") && IsRadio(child) != designed->radio) continue;
    const RECT rect = RectInClient(child);
    if (rect.left == AtDpi(designed->left, dpi) && rect.top == AtDpi(designed->top, dpi)) return child;
  }
  std::ostringstream children;
  for (HWND child : ChildWindows(mainWindow)) {
    const RECT rect = RectInClient(child);
    children << "\n  " << Narrow(ClassName(child)) << " \"" << Text(child) << "\" at " << rect.left << ", " << rect.top;
  }
  Fail("no " + std::string(name) + " at its designed place; the window's children:" + children.str());
}

std::string Program::Describe(HWND window) const {
  if (!window) return "(none)";
  for (const auto& control : kControls) {
    // Control throws when a control is not at its place. This text goes into failure messages, so
    // that is passed over and the next name is tried.
    try {
      if (Control(control.name) == window) return control.name;
    } catch (const std::exception&) {}
  }
  if (window == mainWindow) return "the main window";
  return Narrow(ClassName(window)) + " \"" + Text(window) + "\"";
}

// While another window such as the report is open, input is meant for it, not for the main window;
// the topmost one is taken.
HWND Program::ActiveWindow() const {
  const auto others = OtherWindows();
  return others.empty() ? mainWindow : others.front();
}

void Program::Activate() {
  const HWND target = ActiveWindow();
  if (GetForegroundWindow() == target) return;
  SetForegroundWindow(target);
  const ULONGLONG deadline = GetTickCount64() + Deadline(kSettleTimeoutMs);
  while (GetForegroundWindow() != target) {
    if (GetTickCount64() > deadline) Fail("the program's window did not come to the foreground");
    Sleep(kPollMs);
    // Asked again on each round, since the system may refuse a request or another window may take
    // the foreground in between.
    SetForegroundWindow(target);
  }
  Settle();
}

// One SendInput call keeps the events together, so no other input gets between a key and its
// modifiers. Fewer events accepted than given is an error, because a key could otherwise be left
// down.
void Program::SendInputs(std::vector<INPUT> inputs) {
  const UINT sent = SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
  if (sent != inputs.size()) FailWin32("SendInput");
}

// Modifiers go down before the key and come up after it: Tab with kShift sends Shift down, Tab
// down, Tab up, Shift up. `modifiers` is a set of Modifier bits, and 0 sends the bare key.
void Program::Key(WORD virtualKey, unsigned modifiers) {
  Activate();
  static constexpr std::pair<Modifier, WORD> kModifierKeys[] = {
      {kShift, VK_SHIFT}, {kControl, VK_CONTROL}, {kAlt, VK_MENU}};
  std::vector<INPUT> inputs;
  for (const auto& [modifier, key] : kModifierKeys) {
    if (modifiers & modifier) inputs.push_back(KeyInput(key, false));
  }
  inputs.push_back(KeyInput(virtualKey, false));
  inputs.push_back(KeyInput(virtualKey, true));
  for (const auto& [modifier, key] : kModifierKeys) {
    if (modifiers & modifier) inputs.push_back(KeyInput(key, true));
  }
  SendInputs(std::move(inputs));
  Settle();
}

// Sends characters instead of keys, so the keyboard layout does not matter. Each UTF-16 unit gives
// a press and a release: "70" makes four events, and a character outside the basic plane also
// makes four.
void Program::Type(std::string_view utf8) {
  Activate();
  std::vector<INPUT> inputs;
  for (wchar_t unit : Widen(utf8)) {
    for (bool up : {false, true}) {
      INPUT input{};
      input.type = INPUT_KEYBOARD;
      input.ki.wScan = static_cast<WORD>(unit);
      input.ki.dwFlags = KEYEVENTF_UNICODE | (up ? KEYEVENTF_KEYUP : 0);
      inputs.push_back(input);
    }
  }
  SendInputs(std::move(inputs));
  Settle();
}

// Aims at the centre in screen coordinates. The click goes to whatever window lies there, so the
// control must not be covered.
void Program::Click(HWND control) {
  RECT rect{};
  if (!GetWindowRect(control, &rect)) FailWin32("GetWindowRect");
  ClickAt({(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2});
}

void Program::ClickAt(POINT screen) {
  Activate();
  // The desktop over all monitors can start at negative coordinates; subtracting its corner gives
  // the offsets that normalising needs.
  const int left = GetSystemMetrics(SM_XVIRTUALSCREEN);
  const int top = GetSystemMetrics(SM_YVIRTUALSCREEN);
  const int width = GetSystemMetrics(SM_CXVIRTUALSCREEN);
  const int height = GetSystemMetrics(SM_CYVIRTUALSCREEN);
  // Normalised coordinates map back to pixels by n * size / 65536, rounded
  // down: the smallest n at or above the pixel's start hits it.
  const auto normal = [](int offset, int size) {
    // Rounds up: 100 on a width of 1920 gives 3414, and 3414 * 1920 / 65536 is 100.02, so pixel
    // 100; 3413 would land on 99. The product needs 64 bits, as offsets from 32768 on overflow 32.
    return static_cast<LONG>((static_cast<long long>(offset) * 65536 + size - 1) / size);
  };
  const LONG x = normal(screen.x - left, width);
  const LONG y = normal(screen.y - top, height);
  constexpr DWORD kAt = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_VIRTUALDESK;
  SendInputs({MouseInput(kAt, x, y)});
  // The pointer reaches its place asynchronously under Wine; the button
  // events below act where it is.
  POINT cursor{};
  const ULONGLONG deadline = GetTickCount64() + Deadline(kSettleTimeoutMs);
  while (GetCursorPos(&cursor) && (cursor.x != screen.x || cursor.y != screen.y) && GetTickCount64() < deadline) {
    Sleep(kPollMs);
  }
  if (cursor.x != screen.x || cursor.y != screen.y) {
    Fail("the mouse went to " + std::to_string(cursor.x) + ", " + std::to_string(cursor.y) + " instead of " +
         std::to_string(screen.x) + ", " + std::to_string(screen.y));
  }
  // The buttons carry the place too: a late pointer motion reported by the
  // X server can otherwise move the pointer between the events.
  SendInputs({MouseInput(kAt | MOUSEEVENTF_LEFTDOWN, x, y), MouseInput(kAt | MOUSEEVENTF_LEFTUP, x, y)});
  Settle();
}

// Waits until the program has dealt with what was sent to it. WaitForInputIdle helps just until
// the program first becomes idle after starting, so one pixel is then marked for repainting.
// Windows hands out paint messages when the queue holds nothing more urgent, so once the pixel is
// repainted, earlier input has been taken from the queue.
void Program::Settle() {
  WaitForInputIdle(processInfo.hProcess, Deadline(kSettleTimeoutMs));
  // A hidden or minimised window is not repainted: nothing to wait for.
  if (!mainWindow || !IsWindow(mainWindow) || !Running()) return;
  if (!IsWindowVisible(mainWindow) || IsIconic(mainWindow)) return;
  RECT client{};
  GetClientRect(mainWindow, &client);
  if (client.right <= 0 || client.bottom <= 0) return;
  // The client area's bottom-right pixel is background in the window as laid
  // out; repainting it shows nothing new.
  RECT spot{client.right - 1, client.bottom - 1, client.right, client.bottom};
  InvalidateRect(mainWindow, &spot, FALSE);
  const ULONGLONG deadline = GetTickCount64() + Deadline(kSettleTimeoutMs);
  while (GetUpdateRect(mainWindow, nullptr, FALSE)) {
    // The input before this call may have closed the program, which is not an error here; tests
    // check Running or WaitForExit for that.
    if (!Running() || !IsWindow(mainWindow)) return;
    if (GetTickCount64() > deadline) Fail("the program did not get back to its message loop");
    Sleep(kPollMs);
  }
}

// GetFocus answers just for the caller's own thread, so the focus is read from the state of the
// program's first thread. Null means that thread has no focused window.
HWND Program::Focus() const {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  if (!GetGUIThreadInfo(processInfo.dwThreadId, &info)) FailWin32("GetGUIThreadInfo");
  return info.hwndFocus;
}

std::string Program::Text(HWND window) const {
  // WM_GETTEXT, not GetWindowText: for another process's window that gives
  // the caption stored with the window, not what the user typed into a field.
  DWORD_PTR length = 0;
  // Sent with a timeout, so a program that hangs fails the test instead of hanging it too.
  if (!SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, Deadline(kSettleTimeoutMs), &length)) {
    FailWin32("WM_GETTEXTLENGTH");
  }
  // WM_GETTEXT counts the terminator in the size it is given: for "abc" the length is 3, the
  // buffer 4, and 3 characters come back.
  std::wstring text(length + 1, L'\0');
  DWORD_PTR copied = 0;
  if (!SendMessageTimeoutW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()), SMTO_ABORTIFHUNG,
                           Deadline(kSettleTimeoutMs), &copied)) {
    FailWin32("WM_GETTEXT");
  }
  // The text may change between the two messages; the smaller count cuts off the terminator and
  // unused space.
  text.resize(std::min<std::size_t>(copied, length));
  return Narrow(text);
}

bool Program::Checked(HWND button) const { return SendMessageW(button, BM_GETCHECK, 0, 0) == BST_CHECKED; }

Selection Program::SelectionOf(HWND edit) const {
  // The answer packs the start into the low word and the end into the high word: 0x00030001 is a
  // selection from 1 to 3. Positions must therefore fit in 16 bits.
  const DWORD range = static_cast<DWORD>(SendMessageW(edit, EM_GETSEL, 0, 0));
  return {static_cast<int>(LOWORD(range)), static_cast<int>(HIWORD(range))};
}

RECT Program::ClientOnScreen() const {
  RECT client{};
  if (!GetClientRect(mainWindow, &client)) FailWin32("GetClientRect");
  POINT origin{0, 0};
  ClientToScreen(mainWindow, &origin);
  OffsetRect(&client, origin.x, origin.y);
  return client;
}

RECT Program::RectInClient(HWND control) const {
  RECT rect{};
  if (!GetWindowRect(control, &rect)) FailWin32("GetWindowRect");
  // The rectangle is passed as two points, its corners, and both are moved from the screen to the
  // main window's client area.
  MapWindowPoints(nullptr, mainWindow, reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

::testing::AssertionResult Program::PanelShows(const Picture& expected, const std::string& what) {
  // Captures repeatedly until the screen matches, since pixels may appear later than the program's
  // repaint. A wrong panel uses up the whole time, and its last capture is what SamePicture
  // reports and saves. `expected` must be drawn at this program's dpi, or the sizes differ.
  Settle();
  const RECT client = ClientOnScreen();
  const RECT panel{client.left + AtDpi(kPanelLeft, dpi), client.top + AtDpi(kPanelTop, dpi),
                   client.left + AtDpi(kPanelLeft + kPanelWidth, dpi),
                   client.top + AtDpi(kPanelTop + kPanelHeight, dpi)};
  const ULONGLONG deadline = GetTickCount64() + Deadline(kPanelTimeoutMs);
  Picture seen = CaptureScreen(panel);
  while (seen.pixels != expected.pixels && GetTickCount64() < deadline) {
    Sleep(kPollMs * 5);
    seen = CaptureScreen(panel);
  }
  return SamePicture(seen, expected, what);
}

std::vector<HWND> Program::OtherWindows() const {
  std::vector<HWND> others = TopLevelWindowsOf(processInfo.dwProcessId);
  std::erase_if(others, [&](HWND window) { return window == mainWindow || !HasArea(window); });
  return others;
}

// Stretches the time itself, unlike FindMainWindow, so callers pass the plain value; one already
// put through Deadline would be stretched twice. Null means that no window came or that the
// program ended.
HWND Program::WaitForOtherWindow(DWORD timeoutMs) const {
  const ULONGLONG deadline = GetTickCount64() + Deadline(timeoutMs);
  do {
    const auto others = OtherWindows();
    if (!others.empty()) return others.front();
    if (!Running()) return nullptr;
    Sleep(kPollMs);
  } while (GetTickCount64() < deadline);
  return nullptr;
}

HWND Program::WaitForReport(DWORD timeoutMs) const {
  if (HWND report = WaitForOtherWindow(timeoutMs)) return report;
  Fail("no report within " + Seconds(Deadline(timeoutMs)) + "; " + Seen());
}

::testing::AssertionResult Program::ReportCloses(HWND report, DWORD timeoutMs) {
  const ULONGLONG deadline = GetTickCount64() + Deadline(timeoutMs);
  // A report also vanishes when the program ends, so success does not prove that the program still
  // runs.
  while (IsWindow(report)) {
    if (GetTickCount64() > deadline) {
      return ::testing::AssertionFailure()
             << "the report is still there after " << Seconds(Deadline(timeoutMs)) << "; " << Seen();
    }
    Sleep(kPollMs);
  }
  // The report hides before its dialog loop ends, and that loop still
  // repaints the program's windows; it is destroyed after the loop. What the
  // program does after that (windows enabled, focus back) is done by the time
  // its own loop repaints.
  Settle();
  return ::testing::AssertionSuccess();
}

// The wanted child is recognised by the words "Press OK". If none has them, the test is marked as
// failed and goes on with an empty text.
std::string Program::ReportedText(HWND report) const {
  const auto children = ChildTexts(report);
  for (const auto& [className, text] : children) {
    if (text.find("Press OK") != std::string::npos) return text;
  }
  std::string all;
  for (const auto& [className, text] : children) all += "\n  " + className + ": " + text;
  ADD_FAILURE() << "no text with the instructions in the report; its children:" << all;
  return {};
}

std::string Program::Seen() const {
  std::ostringstream seen;
  // A time of 0 just asks whether the program has ended; Deadline leaves 0 at 0.
  if (const auto code = WaitForExit(0)) {
    seen << "the program has ended with exit code " << *code;
    return seen.str();
  }
  seen << "the program runs and shows:";
  const auto windows = TopLevelWindowsOf(processInfo.dwProcessId);
  if (windows.empty()) seen << " no window";
  for (HWND window : windows) {
    seen << "\n  " << (window == mainWindow ? "the main window" : Narrow(ClassName(window))) << " \"" << Text(window)
         << "\"" << (HasArea(window) ? "" : " (no size)") << (IsWindowEnabled(window) ? "" : " (disabled)");
    for (HWND child : ChildWindows(window)) {
      if (GetParent(child) == window) seen << "\n    " << Narrow(ClassName(child)) << " \"" << Text(child) << "\"";
    }
  }
  return seen.str();
}

std::vector<HWND> Program::TaskBarWindows() const {
  std::vector<HWND> buttons = TopLevelWindowsOf(processInfo.dwProcessId);
  std::erase_if(buttons, [](HWND window) {
    const LONG_PTR exStyle = GetWindowLongPtrW(window, GWL_EXSTYLE);
    if (!IsWindowVisible(window)) return true;
    // Checked before the owner, because this style gives even an owned window a button.
    if (exStyle & WS_EX_APPWINDOW) return false;
    return GetWindow(window, GW_OWNER) != nullptr || (exStyle & WS_EX_TOOLWINDOW) != 0;
  });
  return buttons;
}

HWND Program::ChildButton(HWND window, std::string_view caption) const {
  for (HWND child : ChildWindows(window)) {
    if (!SameNoCase(ClassName(child), L"Button")) continue;
    std::string text = Text(child);
    // Removes the mark of the access key, so "&Save" is found as "Save"; `caption` must be given
    // without it.
    std::erase(text, '&');
    if (text == caption) return child;
  }
  return nullptr;
}

std::vector<std::pair<std::string, std::string>> Program::ChildTexts(HWND window) const {
  std::vector<std::pair<std::string, std::string>> texts;
  for (HWND child : ChildWindows(window)) texts.emplace_back(Narrow(ClassName(child)), Text(child));
  return texts;
}

// Waiting for no time at all reads the state: a process handle is signalled once the process has
// ended, and until then the wait times out.
bool Program::Running() const { return WaitForSingleObject(processInfo.hProcess, 0) == WAIT_TIMEOUT; }

std::optional<DWORD> Program::WaitForExit(DWORD timeoutMs) const {
  // The exit code is read after the end has been seen, since a running process would give the
  // placeholder STILL_ACTIVE.
  if (WaitForSingleObject(processInfo.hProcess, Deadline(timeoutMs)) != WAIT_OBJECT_0) return std::nullopt;
  DWORD code = 0;
  if (!GetExitCodeProcess(processInfo.hProcess, &code)) FailWin32("GetExitCodeProcess");
  return code;
}

void ProgramTest::SetUp() {
  // Every test starts from a clean desk: a window of a program an earlier
  // test started fails this one before it starts its own.
  std::string left;
  for (DWORD processId : StartedPrograms()) {
    for (HWND window : TopLevelWindowsOf(processId)) {
      wchar_t caption[256] = {};
      GetWindowTextW(window, caption, 256);  // the stored caption: sends the program no message
      left += "\n  process " + std::to_string(processId) + ": " + Narrow(ClassName(window)) + " \"" + Narrow(caption) +
              "\"";
    }
  }
  // A fatal failure in SetUp makes GoogleTest skip the test body, so the test does not go on
  // without a program.
  if (!left.empty()) GTEST_FAIL() << "windows left from an earlier test:" << left;
  program = std::make_unique<Program>(Options());
}

// ---------------------------------------------------------------------------
// Helpers shared by the tests

HWND OpenReport(Program& program) {
  // Edit3 gets letters where Edit2 gets digits; Button1 then brings up the report. The exception
  // from WaitForReport tells the caller what was on the screen if none comes.
  for (auto [field, text] : {std::pair{"Edit1", "Peter"}, {"Edit2", "70"}, {"Edit3", "abc"}}) {
    program.Click(program.Control(field));
    program.Type(text);
  }
  program.Click(program.Control("RadioButton1"));
  program.Click(program.Control("Button1"));
  return program.WaitForReport();
}

// The window lives on a thread of its own with its own message loop, so it keeps answering the
// system while the test thread waits. The constructor returns once that thread has stored either a
// window or an error.
OtherProgramWindow::OtherProgramWindow()
    : thread([state = state] {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = DefWindowProcW;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"BmiE2eOtherProgram";
        // The class stays registered for the life of the process, so for a second object this call
        // fails and CreateWindowExW uses the existing class.
        RegisterClassW(&windowClass);
        HWND created =
            CreateWindowExW(0, windowClass.lpszClassName, L"another program", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 600,
                            400, 300, 200, nullptr, nullptr, windowClass.hInstance, nullptr);
        // Stored before the window, which is what releases the constructor: the destructor needs
        // the id to reach this thread.
        state->threadId = GetCurrentThreadId();
        if (!created) {
          const DWORD error = GetLastError();
          // An error of 0 would look like "nothing yet" to the waiting constructor, so another
          // code stands in for it.
          state->error = error ? error : ERROR_INVALID_WINDOW_HANDLE;
          return;
        }
        state->window = created;
        MSG message;
        // GetMessageW returns 0 for WM_QUIT and -1 for an error; both end the loop.
        while (GetMessageW(&message, nullptr, 0, 0) > 0) {
          if (message.message == WM_APP) break;
          TranslateMessage(&message);
          DispatchMessageW(&message);
        }
        // A window can be destroyed just by the thread that made it, which is why the destructor
        // posts a message instead of doing it itself.
        DestroyWindow(created);
      }) {
  const ULONGLONG deadline = GetTickCount64() + Deadline(kStartTimeoutMs);
  while (!state->window.load() && !state->error.load() && GetTickCount64() < deadline) Sleep(kPollMs);
  if (state->window.load()) return;
  if (const DWORD error = state->error.load()) {
    // The thread is returning by now. Throwing with it still joinable would end the test run, as
    // std::thread's destructor calls std::terminate.
    thread.join();
    Fail("another program's window could not be made: CreateWindowExW failed (error " + std::to_string(error) + ")");
  }
  // The thread still waits in CreateWindowExW; it keeps the state alive.
  thread.detach();
  Fail("another program's window was not made within " + Seconds(Deadline(kStartTimeoutMs)));
}

OtherProgramWindow::~OtherProgramWindow() {
  PostThreadMessageW(state->threadId.load(), WM_APP, 0, 0);
  // Waits until the window is gone, so it does not stay on the desktop for the next test.
  thread.join();
}

}  // namespace e2e
