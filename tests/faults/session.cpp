/*
 * Starts the program with its faults set through the environment, then drives it from outside with
 * window messages, one step at a time. Commands go through Drive, which posts the step's input and
 * a numbered marker behind it, answers reports on the way and returns once the marker has come
 * through and nothing is left open. Ask carries the questions to the program, and the counts, the
 * marker check and the failure check are built on it. StartUp has to come first, since it finds
 * the main window and the controls that the other steps use. Attempt wraps a whole session and
 * turns exceptions into shortfalls.
 */
#include "tests/faults/session.h"

#include <stdexcept>

#include "tests/e2e/panels.h"
#include "tests/faults/judging.h"
#include "tests/outside/failure.h"
#include "tests/outside/found_windows.h"
#include "tests/outside/texts.h"

namespace faults {

using outside::Fail;

namespace {

constexpr DWORD kPollMs = 5;
constexpr DWORD kAskMs = 500;
constexpr DWORD kMeasureMs = 180000;
constexpr DWORD kReadMs = 30000;  // a screen reader's reading of the window
constexpr wchar_t kFaultsMessage[] = L"bmi-kalkulacka faults";

}  // namespace

Session::Session(const std::string& faults, const std::filesystem::path& logPath, const std::string& plant,
                 TimeSpent& timeSpent)
    : log(logPath), spent(timeSpent) {
  // The variables are set in this process before the launch, because a child process gets its
  // environment when it is created.
  SetEnvironmentVariableW(L"BMI_FAULTS", outside::Widen(faults).c_str());
  SetEnvironmentVariableW(L"BMI_FAULTS_LOG", log.c_str());
  // A null value deletes the variable, so a plant set for an earlier run does not carry over into
  // one without a plant.
  SetEnvironmentVariableW(L"BMI_FAULTS_PLANT", plant.empty() ? nullptr : outside::Widen(plant).c_str());
  // The old log goes before the launch, so points of an earlier run cannot be taken for this
  // one's.
  DeleteFileW(log.c_str());
  e2e::LaunchOptions options;
  options.program = outside::WindowsPath(BMI_FAULTS_PROGRAM);
  // With a fault in start-up the main window may never come, so the launch does not wait for it;
  // StartUp does, and it also accepts a report or the program's end.
  options.waitForMainWindow = false;
  program = std::make_unique<e2e::Program>(options);
  // Windows gives the same number to every process that registers the same string, so this text
  // and the program's have to agree.
  faultsMessage = RegisterWindowMessageW(kFaultsMessage);
  process = outside::OpenForCounting(program->ProcessId());
}

// #32770 is the system's own window class for dialogs, which is how a report is told from the main
// window.
HWND Session::VisibleReport() const {
  for (HWND window : outside::TopLevelWindows(program->ProcessId())) {
    if (IsWindowVisible(window) && outside::IsClass(window, L"#32770")) return window;
  }
  return nullptr;
}

HWND Session::AnyReport() const {
  for (HWND window : outside::TopLevelWindows(program->ProcessId())) {
    if (outside::IsClass(window, L"#32770")) return window;
  }
  return nullptr;
}

HWND Session::VisibleMainWindow() const {
  for (HWND window : outside::TopLevelWindows(program->ProcessId())) {
    if (IsWindowVisible(window) && outside::IsClass(window, L"gui.TForm")) return window;
  }
  return nullptr;
}

// A round that brings no answer sends the question again, so the program may receive the same
// question more than once. Before StartUp has set the main window there is nobody to ask, and the
// result is empty at once.
std::optional<LRESULT> Session::Ask(WPARAM question, LPARAM value, DWORD timeoutMs) {
  const ULONGLONG deadline = GetTickCount64() + timeoutMs;
  while (main && IsWindow(main) && program->Running() && GetTickCount64() < deadline) {
    if (const auto answer = outside::SendWithin(main, faultsMessage, question, value, kAskMs)) return answer;
  }
  return std::nullopt;
}

// Zero stands both for no failure yet and for no answer. A caller that must tell these apart uses
// Ask itself, as LetScreenReaderRead does.
unsigned long Session::FirstFailed() { return static_cast<unsigned long>(Ask(kFirstFailed).value_or(0)); }

outside::ObjectCounts Session::Measure() {
  const Timed timed(spent.measuring);
  // Counting by probing Wine's tables takes long under emulation.
  return outside::CountObjects(process.Get(), [this](testing_support::CountQuestion question) {
    return Ask(static_cast<WPARAM>(question), 0, kMeasureMs);
  });
}

void Session::AnswerReport(HWND report, Run& run) {
  std::string text;
  HWND ok = nullptr;
  // The program may end between any two of these calls, and reading its windows then throws. That
  // is accepted if it does end within the step's time; otherwise the exception goes on to the
  // caller.
  try {
    for (HWND child : outside::ChildWindows(report)) {
      const std::string childText = program->Text(child);
      if (childText.find("Press OK") == std::string::npos) continue;
      RECT area{};
      RECT dialog{};
      RECT shown{};
      GetWindowRect(child, &area);
      // The part of the text's area inside the dialog must equal the whole area. A text from 10 to
      // 200 across in a dialog from 0 to 150 leaves 10 to 150, which is not equal, so it gets the
      // kNoRoom prefix that makes Names refuse it.
      GetWindowRect(report, &dialog);
      // A text without room on the screen, or outside its dialog, is not
      // read: it does not name the failure.
      const bool readable = IsWindowVisible(child) && IntersectRect(&shown, &area, &dialog) && EqualRect(&shown, &area);
      text = (readable ? "" : kNoRoom) + childText;
    }
    ok = program->ChildButton(report, "OK");
  } catch (const std::exception&) {
    // A program on its way out answers no more; one that stays has hung.
    if (!program->WaitForExit(kStepMs)) throw;
  }
  // The placeholder keeps one entry per report even when no text was found, so the run still shows
  // that a report came up.
  if (text.empty()) text = "(a report without its text)";
  run.reports.push_back(text);
  if (!program->Running()) {
    run.endedDuringReport = true;
    return;
  }
  // A post can fail just because the program ended in the meantime, so that is checked before the
  // missing button or the failed post counts as an error.
  if (!ok || !PostMessageW(ok, BM_CLICK, 0, 0)) {
    if (!program->Running()) {
      run.endedDuringReport = true;
      return;
    }
    Fail("the report has no OK button to press");
  }
  bool ended = false;
  const bool gone = outside::WaitUntil(
      [&] {
        // A vanished window counts as answered. The end of the program is noted as falling within
        // the report only while the window still seems to exist.
        if (!IsWindow(report)) return true;
        ended = !program->Running();
        return ended;
      },
      kStepDeadlineMs, kPollMs);
  if (ended) {
    run.endedDuringReport = true;
    return;
  }
  if (!gone) Fail("the report stayed after OK");
}

bool Session::Drive(const std::function<void()>& input, Run& run, bool readAfter) {
  bool read = !readAfter;
  input();
  // Posted messages are taken in order, so once the program reports this marker it has already
  // taken the input posted before it. Each step has a new number: if the third step posts 3 and
  // the answer is still 2, the program has not got that far and the loop polls again.
  const LPARAM marker = ++markers;
  if (!PostMessageW(main, faultsMessage, kMark, marker)) Fail("PostMessageW(marker) failed");
  // One deadline covers the whole step, including the reports answered and the screen reader's
  // reading.
  const ULONGLONG deadline = GetTickCount64() + kStepDeadlineMs;
  for (;;) {
    if (!program->Running()) return false;
    if (GetTickCount64() > deadline) Fail("the program did not get back to its loop within the step's time");
    // Looked for before the marker, because a dialog runs a message loop of its own: the marker
    // can come through while a report is still open.
    if (HWND report = VisibleReport()) {
      AnswerReport(report, run);
      continue;
    }
    const auto seen = Ask(kMarker);
    if (!seen) {
      if (!program->Running()) return false;
      if (!IsWindow(main)) {
        // Its window is gone: the program is on its way out.
        if (program->WaitForExit(kStepMs)) return false;
        Fail("the program destroyed its window but did not end within " + std::to_string(kStepDeadlineMs / 1000) +
             " s");
      }
      Fail("the program did not answer within " + std::to_string(kStepDeadlineMs / 1000) + " s");
    }
    if (*seen != marker) {
      Sleep(kPollMs);
      continue;
    }
    if (!read) {
      // The screen reader reads what the step left; what it makes the
      // program do (a report, a repaint) is waited for as the step's.
      read = true;
      LetScreenReaderRead(run);
      continue;
    }
    // The handler has returned or a report's loop runs; a repaint still
    // to come may fail too.
    program->Settle();
    if (!program->Running()) return false;
    // Hidden dialogs count here too, since returning now would leave a report to appear in the
    // middle of the next step. Once it is visible, the top of the loop answers it.
    if (HWND report = AnyReport()) {
      const ULONGLONG shown = GetTickCount64() + kStepDeadlineMs;
      while (IsWindow(report) && !IsWindowVisible(report) && program->Running()) {
        if (GetTickCount64() > shown) Fail("a report was made but never shown");
        Sleep(kPollMs);
      }
      continue;
    }
    return true;
  }
}

void Session::LetScreenReaderRead(Run& run) {
  std::optional<Reading> reading;
  {
    const Timed timed(spent.reading);
    reading = ReadAsScreenReader(main, outside::Deadline(kReadMs));
  }
  if (!reading) {
    Fail("a screen reader's reading of the window did not come back within " +
         std::to_string(outside::Deadline(kReadMs) / 1000) + " s");
  }
  // Kept for Recover, which compares it with the text the panel must show.
  run.lastReading = *reading;
  // Asked after the reading, so a failure that the reading itself set off excuses what was read.
  // No answer is not taken for zero, and during the warm-up a misreading is not held against the
  // run.
  const std::optional<LRESULT> failed = Ask(kFirstFailed);
  if (failed && *failed == 0 && !warmingUp) {
    const std::string wrong = Misread(*reading);
    if (!wrong.empty()) run.shortfalls.push_back("the screen reader read, with no failure yet: " + wrong);
  }
}

// Posted, not sent: a handler that opens a report does not return until the report is closed, and
// a sent click would wait for it while nobody presses OK.
void Session::Click(HWND button) {
  if (!PostMessageW(button, BM_CLICK, 0, 0)) Fail("PostMessageW(BM_CLICK) failed");
}

void Session::SetText(HWND edit, const std::string& text) {
  if (!outside::SetTextWithin(edit, text, kStepDeadlineMs)) Fail("the program did not take a field's text");
}

// These messages are sent and waited for, unlike the click that Compute posts afterwards, so the
// fields are filled before the computation begins.
void Session::Fill(bool male, const std::string& name, const std::string& weight, const std::string& height) {
  outside::SendWithin(male ? radio1 : radio2, BM_CLICK, 0, 0, kStepDeadlineMs);
  SetText(edit1, name);
  SetText(edit2, weight);
  SetText(edit3, height);
}

bool Session::Compute(bool male, const std::string& name, const std::string& weight, const std::string& height,
                      Run& run, bool readAfter) {
  return Drive(
      [&] {
        Fill(male, name, weight, height);
        Click(button1);
      },
      run, readAfter);
}

std::vector<std::string> Session::Fields() {
  return {program->Text(edit1), program->Text(edit2), program->Text(edit3)};
}

void Session::FindControls() {
  edit1 = program->Control("Edit1");
  edit2 = program->Control("Edit2");
  edit3 = program->Control("Edit3");
  button1 = program->Control("Button1");
  button3 = program->Control("Button3");
  radio1 = program->Control("RadioButton1");
  radio2 = program->Control("RadioButton2");
}

bool Session::Recover(Step step, Run& run) {
  // The reading is asked for here so that lastReading belongs to this computation and not to an
  // earlier step.
  if (!Compute(true, "Peter", "70", "175", run, true)) return false;
  const char advice[] = "Máš normálnu váhu,Peter , drž sa...";
  // 70 kg at 1.75 m gives 70 / 3.0625 = 22.857, and the panel is expected to show it cut to 22.85,
  // not rounded to 22.86.
  const auto same = program->PanelShows(e2e::ResultPanel(e2e::Score("22.85"), advice), "after-fault");
  if (!same) {
    run.shortfalls.push_back(std::string("the computation after the failure in ") + NameOf(step) + ": " +
                             same.message());
  }
  // And a screen reader reads it.
  const std::string spoken = std::string(e2e::kHeading) + e2e::Score("22.85") + "\n" + advice;
  const std::string wrong = run.lastReading ? Misread(*run.lastReading, &spoken) : "nothing was read";
  if (!wrong.empty()) {
    run.shortfalls.push_back(std::string("the screen reader after the failure in ") + NameOf(step) + ": " + wrong);
  }
  return true;
}

bool Session::StartUp(Run& run) {
  const ULONGLONG deadline = GetTickCount64() + kStepDeadlineMs;
  for (;;) {
    if (!program->Running()) return false;
    if (GetTickCount64() > deadline) Fail("start-up neither showed the window nor ended within the step's time");
    if (HWND report = VisibleReport()) {
      AnswerReport(report, run);
      continue;
    }
    if (HWND window = VisibleMainWindow()) {
      // Besides waiting, this makes sure that the harness's main window and the one found here are
      // the same before the controls are looked up.
      if (!program->WaitForMainWindow() || program->MainWindow() != window) Fail("the main window was lost");
      main = window;
      FindControls();
      // The window is up; a failure in its first repaint is reported too.
      return Drive([] {}, run, true);
    }
    Sleep(kPollMs);
  }
}

bool Session::RunCommand(Step step, Run& run) {
  switch (step) {
    case Step::kReport:
      // A height that is no number: the session's own report.
      return Compute(true, "Peter", "70", "abc", run);
    case Step::kCompute:
      // The name differs from Recover's, and so does the result (64 / 1.60² = 25), so a panel left
      // over from this step cannot pass Recover's check.
      return Compute(false, "Jana", "64", "160", run);
    case Step::kRequest:
      return Drive(
          [&] {
            // Only the weight is emptied; the name and the height stay as the earlier steps left
            // them.
            SetText(edit2, "");
            Click(button1);
          },
          run);
    case Step::kNew:
      return Drive([&] { Click(button3); }, run);
    case Step::kMinimizeRestore: {
      // Minimizing and restoring are two steps with a marker each, so the restore is posted only
      // after the program has dealt with the minimizing and any report it raised.
      const bool on = Drive(
          [&] {
            if (!PostMessageW(main, WM_SYSCOMMAND, SC_MINIMIZE, 0)) Fail("PostMessageW(SC_MINIMIZE) failed");
          },
          run);
      if (!on) return false;
      // The restore goes to the owner window, as a click on the task-bar button would, and not to
      // the minimized form itself.
      const HWND button = GetWindow(main, GW_OWNER);
      if (!button) Fail("the main window has no owner with the task-bar button");
      return Drive(
          [&] {
            if (!PostMessageW(button, WM_SYSCOMMAND, SC_RESTORE, 0)) Fail("PostMessageW(SC_RESTORE) failed");
          },
          run);
    }
    default:
      // A step without a command here does nothing and counts as survived.
      return true;
  }
}

Run Attempt(const std::string& label, const std::string& faults, const std::filesystem::path& logPath,
            const std::string& plant, const Expectation& expect, TimeSpent& spent, unsigned long& madeAgain) {
  // Said before the run, so that whoever stops a walk that hangs (a lost
  // wineserver freezes every Wine process) reads which run it was.
  std::printf("faults: %s starts\n", label.c_str());
  // The loop goes round twice at most: only the first attempt can continue, and each other path
  // returns.
  for (int attempt = 1;; ++attempt) {
    std::unique_ptr<Session> session;
    try {
      session = std::make_unique<Session>(faults, logPath, plant, spent);
    } catch (const std::exception& failure) {
      const std::string what = failure.what();
      // Both parts must be in the message, so a launch that fails with another error is reported
      // at once instead of being tried again.
      if (attempt == 1 && Contains(what, "CreateProcessW") && Contains(what, "(error 1359)")) {
        std::printf("faults: %s: Wine could not make the program's process (error 1359); that run once more\n",
                    label.c_str());
        ++madeAgain;
        continue;
      }
      Run run;
      run.shortfalls.push_back("the run could not be made: " + what);
      return run;
    }
    // An exception from the walk, such as a step running out of time, is not tried again. It
    // becomes the single shortfall of a new Run, so the caller gets a result to judge instead of
    // an exception.
    try {
      return session->Walk(expect);
    } catch (const std::exception& failure) {
      Run run;
      run.shortfalls.push_back(std::string("the run could not be made: ") + failure.what());
      return run;
    }
  }
}

}  // namespace faults
