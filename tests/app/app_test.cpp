// The application object inside the test process: the separators re-read on
// a change of settings, the report's text and the plain report dialog.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "gui/win32.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <type_traits>
#include <vector>

#include "app/application.h"
#include "app/format_settings.h"
#include "app/report_dialog.h"
#include "app/runtime_start.h"
#include "base/base.h"
#include "bmi/failures.h"
#include "bmi/number_text.h"
#include "gui/errors.h"
#include "gui/form.h"
#include "gui/text.h"
#include "tests/support/slowdown.h"

namespace {

TEST(FailureReportText, FullStopAddedOnce) {
  const std::string tail = "\rPress OK to ignore and risk data corruption.\rPress Cancel to kill the program.";
  struct Row {
    const char* message;
    const char* start;
    const char* why;
  } rows[] = {
      {"\"abc\" is an invalid float", "\"abc\" is an invalid float.\r", "a full stop is added"},
      {"Division by zero", "Division by zero.\r", "arithmetic failure"},
      {"Ends in one.", "Ends in one.\r", "no second full stop"},
      {"", "\r", "an empty message stays empty: the text starts with the line breaks"},
      {"Trailing blank ", "Trailing blank .\r", "only a final full stop counts"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.why);
    EXPECT_EQ(app::FailureReportText(row.message), row.start + tail);
  }
}

// The report takes every failure of the program by one root class, whatever
// layer raised it.
static_assert(std::is_base_of_v<base::Exception, bmi::EConvertError>);
static_assert(std::is_base_of_v<base::Exception, bmi::EDivByZero>);
static_assert(std::is_base_of_v<base::Exception, gui::Win32Error>);
static_assert(std::is_base_of_v<base::Exception, gui::LayoutError>);
static_assert(std::is_base_of_v<base::Exception, gui::EResNotFound>);
static_assert(std::is_base_of_v<base::Exception, base::EInvalidOperation>);
static_assert(std::is_base_of_v<base::Exception, app::EAbort>);

// The messages that a layer composes from its parts, as the report shows
// them.
TEST(FailureMessages, ComposedByTheLayerThatFails) {
  const struct {
    const char* why;
    std::exception_ptr failure;
    const char* message;
  } rows[] = {
      {"a system call", std::make_exception_ptr(gui::Win32Error("GetDC", 6)), "GetDC failed (error 6)"},
      {"a layout", std::make_exception_ptr(gui::LayoutError(7, "unknown property 'X'")),
       "line 7: unknown property 'X'"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.why);
    try {
      std::rethrow_exception(row.failure);
    } catch (const base::Exception& failure) {
      EXPECT_EQ(failure.Message(), row.message);
      EXPECT_STREQ(failure.what(), row.message);
    }
  }
}

// What a test thread sees of this process's top-level windows, for the
// message of a test that did not find what it waited for.
BOOL CALLBACK DescribeWindowOfProcess(HWND window, LPARAM seen) {
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner != GetCurrentProcessId()) return TRUE;
  wchar_t className[64] = {};
  wchar_t title[128] = {};
  GetClassNameW(window, className, 64);
  GetWindowTextW(window, title, 128);
  *reinterpret_cast<std::string*>(seen) += "\n  " + gui::Narrow(className) + " \"" + gui::Narrow(title) + "\"" +
                                           (IsWindowVisible(window) ? " (visible)" : " (hidden)");
  return TRUE;
}

std::string WindowsOfThisProcess() {
  std::string seen;
  EnumWindows(DescribeWindowOfProcess, reinterpret_cast<LPARAM>(&seen));
  return seen.empty() ? std::string(" none") : seen;
}

bool IsDialogOfThisProcess(HWND window) {
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  wchar_t className[16] = {};
  GetClassNameW(window, className, 16);
  return owner == GetCurrentProcessId() && std::wstring_view(className) == L"#32770";
}

BOOL CALLBACK CancelDialogOfProcess(HWND window, LPARAM) {
  if (IsDialogOfThisProcess(window)) PostMessageW(window, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  return TRUE;
}

BOOL CALLBACK FindDialogOfProcess(HWND window, LPARAM found) {
  if (!IsDialogOfThisProcess(window)) return TRUE;
  *reinterpret_cast<bool*>(found) = true;
  return FALSE;
}

// Finds the plain report dialog from another thread, checks what it shows,
// then answers it as `answer` says. A dialog that does not come, or does not
// close when answered, is a failure at the deadline, with what was seen; the
// modal loop that waits for it is then ended with Cancel, and if even that
// does not end it the test program stops here rather than hang until CTest's
// time-out.
class DialogAnswerer {
 public:
  // Five seconds, times the run's slowdown.
  static inline const DWORD kDeadlineMs = [] {
    const std::optional<unsigned long> factor = bmi_tests::Slowdown();
    if (!factor) ADD_FAILURE() << "BMI_E2E_SLOWDOWN is no whole factor from 1 to 100";
    return static_cast<DWORD>(5000 * factor.value_or(1));
  }();

  DialogAnswerer(std::wstring title, std::function<void(HWND)> answer)
      : thread([this, title = std::move(title), answer = std::move(answer)] {
          // Found once shown: before that its controls may not exist yet.
          HWND found = WaitFor([&] {
            HWND window = FindWindowW(L"#32770", title.c_str());
            return window && IsWindowVisible(window) ? window : nullptr;
          });
          if (!found) {
            Unblock("no dialog titled \"" + gui::Narrow(title) + "\" within " + std::to_string(kDeadlineMs / 1000) +
                    " s; this process's windows:" + WindowsOfThisProcess());
            return;
          }
          dialog = found;
          wchar_t text[512] = {};
          GetDlgItemTextW(found, 101, text, 512);
          shownText = gui::Narrow(text);
          iconShown = SendDlgItemMessageW(found, 100, STM_GETICON, 0, 0) != 0;
          okIsDefault = (GetWindowLongPtrW(GetDlgItem(found, IDOK), GWL_STYLE) & 0x0F) == BS_DEFPUSHBUTTON;
          answer(found);
          if (!WaitFor([&] { return IsWindow(found) ? nullptr : found; })) {
            Unblock("the dialog stayed open " + std::to_string(kDeadlineMs / 1000) +
                    " s after its answer; this process's windows:" + WindowsOfThisProcess());
          }
        }) {}
  ~DialogAnswerer() { Join(); }

  void Join() {
    if (thread.joinable()) thread.join();
  }

  std::atomic<HWND> dialog{nullptr};
  std::string shownText;
  bool iconShown = false;
  bool okIsDefault = false;
  std::string failure;  // what went wrong, with what was seen; empty when all went well

 private:
  template <class Probe>
  static HWND WaitFor(Probe probe) {
    const ULONGLONG deadline = GetTickCount64() + kDeadlineMs;
    do {
      if (HWND found = probe()) return found;
      Sleep(10);
    } while (GetTickCount64() < deadline);
    return nullptr;
  }

  void Unblock(std::string what) {
    failure = std::move(what);
    EnumWindows(CancelDialogOfProcess, 0);
    // The waiting thread leaves the dialog's loop and joins this one; if it
    // does not, nothing else will end the wait.
    const ULONGLONG deadline = GetTickCount64() + kDeadlineMs;
    while (GetTickCount64() < deadline) {
      bool open = false;
      EnumWindows(FindDialogOfProcess, reinterpret_cast<LPARAM>(&open));
      if (!open) return;
      Sleep(10);
    }
    std::fprintf(stderr, "%s\nThe dialog did not close on Cancel either; the test program stops.\n", failure.c_str());
    std::fflush(stderr);
    TerminateProcess(GetCurrentProcess(), 1);
  }

  std::thread thread;
};

// The plain dialog in this process: its title, text, symbol and default
// button as asked. Every answer to it (and to the task dialog), given as a
// user gives it, and what each does to the program: the end-to-end table in
// e2e/report_buttons_test.cpp.
TEST(PlainReportDialog, ShowsTheReportAndTakesTheAnswer) {
  const std::string text = app::FailureReportText("Division by zero");
  const std::wstring title = L"plain report";
  DialogAnswerer answerer(title,
                          [](HWND dialog) { PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0); });
  const app::ReportAnswer answer =
      app::ShowReportDialog(nullptr, title, gui::Widen(text), app::ReportDialogKind::kPlain);
  answerer.Join();
  ASSERT_EQ(answerer.failure, "");
  ASSERT_NE(answerer.dialog.load(), nullptr) << "no dialog titled as asked";
  EXPECT_EQ(answer, app::ReportAnswer::kCancel);
  EXPECT_EQ(answerer.shownText, text);
  EXPECT_TRUE(answerer.iconShown) << "the error symbol";
  EXPECT_TRUE(answerer.okIsDefault);
}

// The user changes the decimal separator in the system's settings; the next
// conversion uses the new one once a window of the program has heard of it.
//
// These tests change the user's locale settings, so they run only inside a
// Wine prefix of this build tree (tests/session/wine-session.sh makes one), never
// against a user's own settings, and they give the setting back in any case:
// the user's own value if there was one, else none, which brings back the
// locale's. A value that a killed run left behind is one of the test's own
// separators; it is removed before the test starts.
class SettingChange : public ::testing::Test {
 protected:
  static constexpr wchar_t kInternational[] = L"Control Panel\\International";
  static constexpr wchar_t kDecimal[] = L"sDecimal";

  void SetUp() override {
    const char* prefix = std::getenv("WINEPREFIX");
    const std::string tree = BMI_BUILD_TREE;
    if (!prefix || std::string(prefix).rfind(tree, 0) != 0) {
      GTEST_SKIP() << "changes the user's locale settings: runs only in a Wine prefix under " << tree
                   << " (tests/session/wine-session.sh), not in " << (prefix ? prefix : "the user's own settings");
    }
    if (const auto left = Stored(); left && (*left == L";" || *left == L"/")) Restore(std::nullopt);
    saved = Stored();
    changing = true;
    app::InitializeRuntime();
    if (!app::Application.Handle()) app::Application.Initialize();
  }
  void TearDown() override {
    if (!changing) return;
    Restore(saved);
    app::GetFormatSettings();
  }

  // The user's own value, as the registry holds it; none when the locale's
  // default applies.
  static std::optional<std::wstring> Stored() {
    wchar_t value[16] = {};
    DWORD size = sizeof value;
    if (RegGetValueW(HKEY_CURRENT_USER, kInternational, kDecimal, RRF_RT_REG_SZ, nullptr, value, &size) !=
        ERROR_SUCCESS) {
      return std::nullopt;
    }
    return std::wstring(value);
  }

  static void Restore(const std::optional<std::wstring>& value) {
    if (value) {
      EXPECT_TRUE(SetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, value->c_str())) << "the setting stays changed";
    } else {
      // The locale's own value first, so this process forgets the changed
      // one too; then the user's value is removed.
      char locale[16] = {};
      EXPECT_GT(GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL | LOCALE_NOUSEROVERRIDE, locale, sizeof locale), 0);
      EXPECT_TRUE(SetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, locale));
      const LSTATUS removed = RegDeleteKeyValueW(HKEY_CURRENT_USER, kInternational, kDecimal);
      EXPECT_TRUE(removed == ERROR_SUCCESS || removed == ERROR_FILE_NOT_FOUND) << "the setting stays changed";
    }
  }

  std::optional<std::wstring> saved;
  bool changing = false;
};

TEST_F(SettingChange, NextConversionUsesTheNewSeparator) {
  const std::string before = bmi::DefaultFormatSettings.DecimalSeparator;
  const char* changed = before == ";" ? "/" : ";";
  ASSERT_TRUE(SetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, changed));
  EXPECT_EQ(bmi::DefaultFormatSettings.DecimalSeparator, before) << "nothing changes before the announcement";

  SendMessageW(app::Application.Handle(), WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"intl"));
  EXPECT_EQ(bmi::DefaultFormatSettings.DecimalSeparator, changed);
  EXPECT_EQ(bmi::FloatToStr(22.85), std::string("22") + changed + "85");
  EXPECT_EQ(bmi::StrToFloat(std::string("70") + changed + "5"), 70.5L);
}

TEST_F(SettingChange, AnySettingChangeReReads) {
  ASSERT_TRUE(SetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, ";"));
  SendMessageW(app::Application.Handle(), WM_SETTINGCHANGE, SPI_SETDESKWALLPAPER, 0);
  EXPECT_EQ(bmi::DefaultFormatSettings.DecimalSeparator, ";");
}

// Failures that must not open a report: a dialog here would never be
// answered and the test would hang until CTest's time-out.
// Windows this thread makes while the hook is in place. A report shown by
// mistake runs its modal loop on this thread; the thread's timer, which that
// loop dispatches too, answers it with OK, so the test goes on and fails
// instead of waiting.
int windowsMade = 0;
LRESULT CALLBACK CountEveryWindow(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_CREATEWND) ++windowsMade;
  return CallNextHookEx(nullptr, code, wParam, lParam);
}
BOOL CALLBACK AnswerDialogWithOk(HWND window, LPARAM) {
  wchar_t className[16] = {};
  GetClassNameW(window, className, 16);
  if (IsWindowVisible(window) && std::wstring_view(className) == L"#32770")
    PostMessageW(window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  return TRUE;
}
void CALLBACK AnswerReports(HWND, UINT, UINT_PTR, DWORD) {
  EnumThreadWindows(GetCurrentThreadId(), AnswerDialogWithOk, 0);
}

// Four failures that must pass without a report: before Initialize, after
// Terminate, the silent EAbort, and something that is no failure object of
// the program. (ReportActivation shows that a failure of an initialized,
// running application does open the report.)
TEST(SilentFailures, NoReportBeforeInitializeOrAfterTerminateNorForAbortOrForeignThrows) {
  app::TApplication uninitialized;
  if (!app::Application.Handle()) app::Application.Initialize();
  const HHOOK hook = SetWindowsHookExW(WH_CBT, CountEveryWindow, nullptr, GetCurrentThreadId());
  ASSERT_NE(hook, nullptr);
  const UINT_PTR answering = SetTimer(nullptr, 0, 100, AnswerReports);
  ASSERT_NE(answering, 0u);
  struct Row {
    const char* why;
    std::function<void()> fail;
  } rows[] = {
      {"before Initialize",
       [&] { uninitialized.HandleException(nullptr, std::make_exception_ptr(bmi::EDivByZero())); }},
      {"after Terminate",
       [] {
         app::Application.Terminated = true;
         app::Application.HandleException(nullptr, std::make_exception_ptr(bmi::EDivByZero()));
         app::Application.Terminated = false;
       }},
      {"EAbort", [] { app::Application.HandleException(nullptr, std::make_exception_ptr(app::EAbort(""))); }},
      {"no failure object", [] { app::Application.HandleException(nullptr, std::make_exception_ptr(42)); }},
  };
  for (const Row& row : rows) {
    windowsMade = 0;
    row.fail();
    EXPECT_EQ(windowsMade, 0) << row.why << ": a window (the report) opened";
  }
  KillTimer(nullptr, answering);
  UnhookWindowsHookEx(hook);
  EXPECT_FALSE(app::Application.AppNoExceptionMessages()) << "the silent failures turned the reports off";
}

// The halts run in a child process (a death test): they end the process.
TEST(HaltingDeathTest, AFailureWhileAnotherIsHandledEndsWithZeroAndNoSecondReport) {
  EXPECT_EXIT(
      {
        app::Application.Initialize();
        app::Application.OnException = [](std::exception_ptr) {
          app::Application.HandleException(nullptr, std::make_exception_ptr(bmi::EInvalidOp()));
        };
        app::Application.HandleException(nullptr, std::make_exception_ptr(bmi::EDivByZero()));
        std::exit(3);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(HaltingDeathTest, AStartUpFailureThatIsNotReportedEndsWith217) {
  // EAbort is silent, so no dialog waits for an answer.
  EXPECT_EXIT(app::RunProgram([] {
                app::Application.Initialize();
                throw app::EAbort("");
              }),
              ::testing::ExitedWithCode(217), "");
}

TEST(HaltingDeathTest, AMainRoutineThatEndsGivesZero) {
  EXPECT_EXIT(std::exit(app::RunProgram([] {})), ::testing::ExitedWithCode(0), "");
}

// CaptureExceptions decides two things: whether a failure that escapes a
// handler is caught where the layer delivered it (gui::Deliver, as for every
// message and callback), and, by its value at start-up, whether the
// application reports a failure that nothing caught. Turned off, a failure
// ends the program, so each row runs in a child process. OnException stands
// in for the report and says on the error output that it ran.
TEST(CaptureExceptionsDeathTest, OnCaughtAndReportedOffEndsTheProgramWith217) {
  enum class Off { kNever, kAtStartUp, kAfterStartUp };
  enum class Fails { kInAHandler, kInTheMainRoutine };
  constexpr int kWentOn = 4;  // the main routine went on after the failure
  const struct {
    Off off;
    Fails fails;
    int exitCode;
    bool reported;
    const char* why;
  } rows[] = {
      {Off::kNever, Fails::kInAHandler, kWentOn, true, "on: caught where delivered, reported, the program goes on"},
      {Off::kAtStartUp, Fails::kInAHandler, 217, false,
       "off: nothing catches it, and the application is not the run time's handler"},
      {Off::kAfterStartUp, Fails::kInAHandler, 217, true,
       "off after start-up: not caught where delivered; the application, the run time's handler since start-up, "
       "reports it before the end"},
      {Off::kNever, Fails::kInTheMainRoutine, 217, true, "on: the application reports what nothing caught"},
      {Off::kAtStartUp, Fails::kInTheMainRoutine, 217, false, "off at start-up: the run time ends it unreported"},
  };
  static Fails fails;
  static Off off;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.why);
    fails = row.fails;
    off = row.off;
    const ::testing::Matcher<const std::string&> output =
        row.reported ? ::testing::Matcher<const std::string&>(::testing::HasSubstr("OnException ran"))
                     : ::testing::Matcher<const std::string&>(::testing::Not(::testing::HasSubstr("OnException ran")));
    EXPECT_EXIT(
        {
          app::Application.CaptureExceptions = off != Off::kAtStartUp;
          app::Application.OnException = [](std::exception_ptr) {
            std::fputs("OnException ran\n", stderr);
            std::fflush(stderr);
          };
          std::exit(app::RunProgram([] {
            if (off == Off::kAfterStartUp) app::Application.CaptureExceptions = false;
            if (fails == Fails::kInTheMainRoutine) throw bmi::EDivByZero();
            gui::Deliver([] { throw bmi::EDivByZero(); });
            std::exit(kWentOn);
          }));
        },
        ::testing::ExitedWithCode(row.exitCode), output);
  }
}

TEST(SessionEnd, LoggingOffIsAlwaysAgreedTo) {
  if (!app::Application.Handle()) app::Application.Initialize();
  EXPECT_EQ(SendMessageW(app::Application.Handle(), WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), TRUE);
  EXPECT_EQ(SendMessageW(app::Application.Handle(), WM_QUERYENDSESSION, 0, 0), TRUE);
}

TEST(EffectiveTitle, TheTitleWhenSetElseTheExecutableName) {
  EXPECT_EQ(app::Application.EffectiveTitle(), "app_tests");
  app::Application.Title = "BMI";
  EXPECT_EQ(app::Application.EffectiveTitle(), "BMI");
  app::Application.Title.clear();
}

// ---------------------------------------------------------------------------
// The program's icon "MAINICON" (this test program carries the program's
// resources): the 16 x 16 image wherever a small icon shows (title bar), the
// 32 x 32 one for the task-bar button and Alt+Tab, each loaded at the
// system's size for the place. Read in this process: Wine answers WM_GETICON
// from another process with no icon.

// A form without a layout: it shows the program's icons.
class IconForm : public gui::TForm {
 public:
  IconForm() { LoadLayout<IconForm>("TIconForm", {}); }
};

struct IconImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;  // BGRA, rows bottom-up
};

IconImage ImageOf(HICON icon) {
  IconImage image;
  ICONINFO info{};
  if (!icon || !GetIconInfo(icon, &info)) return image;
  BITMAP bitmap{};
  GetObjectW(info.hbmColor, sizeof bitmap, &bitmap);
  image.width = bitmap.bmWidth;
  image.height = bitmap.bmHeight;
  BITMAPINFO format{};
  format.bmiHeader.biSize = sizeof format.bmiHeader;
  format.bmiHeader.biWidth = image.width;
  format.bmiHeader.biHeight = image.height;
  format.bmiHeader.biPlanes = 1;
  format.bmiHeader.biBitCount = 32;
  format.bmiHeader.biCompression = BI_RGB;
  image.pixels.resize(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height));
  HDC dc = GetDC(nullptr);
  GetDIBits(dc, info.hbmColor, 0, static_cast<UINT>(image.height), image.pixels.data(), &format, DIB_RGB_COLORS);
  ReleaseDC(nullptr, dc);
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  return image;
}

// The image of `size` pixels as the icon file holds it (32-bit, bottom-up).
IconImage FileImage(int size) {
  std::string path = BMI_ICON_FILE;
  if (path.front() == '/') path = "Z:" + path;  // the Unix file system under Wine
  std::ifstream file(path, std::ios::binary);
  const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(file), {}};
  const auto word = [&](std::size_t at) { return static_cast<unsigned>(bytes[at] | bytes[at + 1] << 8); };
  const auto dword = [&](std::size_t at) { return word(at) | word(at + 2) << 16; };
  IconImage image;
  if (bytes.size() < 6) return image;
  for (unsigned entry = 0; entry < word(4); ++entry) {
    const std::size_t at = 6 + 16 * entry;
    if (bytes[at] != size || bytes[at + 1] != size || word(at + 6) != 32) continue;
    const std::size_t pixels = dword(at + 12) + 40;  // after the BITMAPINFOHEADER
    image.width = image.height = size;
    for (int i = 0; i < size * size; ++i) image.pixels.push_back(dword(pixels + 4 * static_cast<std::size_t>(i)));
  }
  return image;
}

TEST(ProgramIcon, EachPlaceGetsTheImageOfTheSystemsSizeForIt) {
  if (!app::Application.Handle()) app::Application.Initialize();
  IconForm* form = nullptr;
  app::Application.CreateForm(form);
  ASSERT_NE(form, nullptr);
  const int smallSize = GetSystemMetrics(SM_CXSMICON);
  const int bigSize = GetSystemMetrics(SM_CXICON);
  ASSERT_EQ(smallSize, 16) << "this test compares with the icon file's 16 x 16 image";
  const IconImage smallImage = FileImage(16);
  ASSERT_EQ(smallImage.width, 16) << "no 32-bit 16 x 16 image in " << BMI_ICON_FILE;

  const struct {
    const char* why;
    HWND window;
  } windows[] = {{"the window with the task-bar button", app::Application.Handle()}, {"a form", form->Handle()}};
  for (const auto& row : windows) {
    SCOPED_TRACE(row.why);
    // The icon shown at a place: the window's own if it has one, else its
    // class's. "A window that has no icon explicitly set (with WM_SETICON)
    // uses the icon for the registered window class" (Microsoft's reference,
    // WM_GETICON).
    const auto icon = [&](WPARAM which) {
      if (auto own = reinterpret_cast<HICON>(SendMessageW(row.window, WM_GETICON, which, 0))) return own;
      return reinterpret_cast<HICON>(GetClassLongPtrW(row.window, which == ICON_BIG ? GCLP_HICON : GCLP_HICONSM));
    };
    const IconImage title = ImageOf(icon(ICON_SMALL));
    EXPECT_EQ(title.width, smallSize) << "small icon (title bar)";
    EXPECT_EQ(title.height, GetSystemMetrics(SM_CYSMICON));
    EXPECT_TRUE(title.pixels == smallImage.pixels)
        << "the small icon is the 16 x 16 image itself, not a smaller big one";
    const IconImage button = ImageOf(icon(ICON_BIG));
    EXPECT_EQ(button.width, bigSize) << "big icon (task-bar button, Alt+Tab)";
    EXPECT_EQ(button.height, GetSystemMetrics(SM_CYICON));
    if (bigSize == 32) {
      EXPECT_TRUE(button.pixels == FileImage(32).pixels) << "the big icon is the 32 x 32 image";
    }

    const auto classIcon = [&](int which) { return reinterpret_cast<HICON>(GetClassLongPtrW(row.window, which)); };
    EXPECT_EQ(ImageOf(classIcon(GCLP_HICONSM)).width, smallSize) << "the class's small icon";
    EXPECT_EQ(ImageOf(classIcon(GCLP_HICON)).width, bigSize) << "the class's icon";
  }
}

}  // namespace

namespace {

// ---------------------------------------------------------------------------
// Activation after the report. A modal dialog enables its owner again before
// it goes only if the owner was enabled when the dialog started; the system
// then hands the activation back to the owner. An owner that the program had
// disabled itself would still be disabled when the report goes, and the
// activation would pass to another program's window. Wine enables the owner
// at the end whatever its state at the start and gives it the activation, so
// no end-to-end test sees the difference: here the program's part is checked,
// that it leaves the owner to the dialog and disables every other window.

// A form of the application, shown over the application's window.
class ReportActivation : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!app::Application.Handle()) app::Application.Initialize();
    app::Application.CreateForm(form);
    ASSERT_NE(form, nullptr);
    ShowWindow(app::Application.Handle(), SW_SHOWNA);
    form->Show();
    app::Application.ProcessMessages();
  }

  IconForm* form = nullptr;
};

TEST_F(ReportActivation, TheProgramLeavesTheOwnerToTheDialogAndDisablesTheOthers) {
  ASSERT_TRUE(IsWindowEnabled(form->Handle()));
  ASSERT_TRUE(IsWindowEnabled(app::Application.Handle()));
  {
    app::ProgramWindowsDisabled disabled(form->Handle());
    EXPECT_TRUE(IsWindowEnabled(form->Handle())) << "the owner is left to the dialog";
    EXPECT_FALSE(IsWindowEnabled(app::Application.Handle())) << "every other window of the program is disabled";
  }
  EXPECT_TRUE(IsWindowEnabled(app::Application.Handle()));
  EXPECT_TRUE(IsWindowEnabled(form->Handle()));
}

// The whole report over an active form: all windows of the program disabled
// while it is open, enabled after, the activation and the focus back.
TEST_F(ReportActivation, AllWindowsDisabledWhileOpenThenTheActivationAndFocusBack) {
  ASSERT_EQ(GetActiveWindow(), form->Handle());
  const HWND focus = GetFocus();

  std::atomic<bool> formDisabled{false};
  std::atomic<bool> applicationWindowDisabled{false};
  DialogAnswerer answerer(gui::Widen(app::Application.EffectiveTitle()), [&](HWND dialog) {
    formDisabled = !IsWindowEnabled(form->Handle());
    applicationWindowDisabled = !IsWindowEnabled(app::Application.Handle());
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  app::Application.HandleException(nullptr, std::make_exception_ptr(bmi::EDivByZero()));
  answerer.Join();

  ASSERT_NE(answerer.dialog.load(), nullptr) << "no report";
  EXPECT_TRUE(formDisabled) << "the form takes no input while the report is open";
  EXPECT_TRUE(applicationWindowDisabled) << "nor does any other window of the program";
  EXPECT_FALSE(IsWindow(answerer.dialog.load())) << "the report is still there";
  EXPECT_TRUE(IsWindowEnabled(form->Handle()));
  EXPECT_TRUE(IsWindowEnabled(app::Application.Handle()));
  EXPECT_EQ(GetActiveWindow(), form->Handle());
  EXPECT_EQ(GetFocus(), focus);
}

}  // namespace
