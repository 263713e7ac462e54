// A window of a system class made through the layer: its messages reach the
// object, its default handling is the class's own, and the object and the
// window let go of each other in either order, also under a subclass that
// another component puts on top of the layer's.
#include <gtest/gtest.h>

#include "gui/win32.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "gui/base_window.h"

namespace {

// An edit made through the layer, noting the messages that reach it.
class NotingEdit : public gui::BaseWindow {
 public:
  explicit NotingEdit(HWND parent) {
    CreateArgs args;
    args.systemClass = WC_EDITW;
    args.style = WS_CHILD;
    args.width = 100;
    args.height = 20;
    args.parent = parent;
    CreateHandle(args);
  }
  std::vector<UINT> messages;

 private:
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
    messages.push_back(message);
    return DefaultHandling(message, wParam, lParam);
  }
};

int Count(const std::vector<UINT>& messages, UINT message) {
  return static_cast<int>(std::count(messages.begin(), messages.end(), message));
}

std::wstring TextOf(HWND window) {
  wchar_t text[64] = {};
  GetWindowTextW(window, text, 64);
  return text;
}

// Another component's subclass, through comctl32, noting what reaches it.
LRESULT CALLBACK NoteInOthers(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR noted) {
  reinterpret_cast<std::vector<UINT>*>(noted)->push_back(message);
  return DefSubclassProc(window, message, wParam, lParam);
}

class SystemControl : public ::testing::Test {
 protected:
  void SetUp() override {
    parent = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(parent, nullptr);
  }
  void TearDown() override { DestroyWindow(parent); }
  HWND parent = nullptr;
};

TEST_F(SystemControl, ItsMessagesReachTheObjectAndItsClassHandlesThem) {
  NotingEdit edit(parent);
  ASSERT_NE(edit.Handle(), nullptr);
  EXPECT_EQ(gui::BaseWindow::FromHandle(edit.Handle()), &edit);
  SetWindowTextW(edit.Handle(), L"abc");
  EXPECT_EQ(Count(edit.messages, WM_SETTEXT), 1);
  EXPECT_EQ(TextOf(edit.Handle()), L"abc") << "the edit's own procedure keeps the text";
}

TEST_F(SystemControl, TheObjectOutlivesItsWindowDestroyedFromOutside) {
  NotingEdit edit(parent);
  const HWND window = edit.Handle();
  DestroyWindow(window);
  EXPECT_EQ(edit.Handle(), nullptr);
  EXPECT_EQ(Count(edit.messages, WM_DESTROY), 1);
  EXPECT_EQ(gui::BaseWindow::FromHandle(window), nullptr);
}

// Another component subclasses the control after the layer. However the two
// end, neither cuts the other off: each sees the messages up to the window's
// last, and the object none after it let go.
TEST_F(SystemControl, AnotherSubclassOnTopIsNeverCutOff) {
  const struct {
    const char* ending;
    bool deleteObjectFirst;
  } rows[] = {{"the object destroyed (its window with it)", true}, {"the window destroyed from outside", false}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.ending);
    std::optional<NotingEdit> edit(std::in_place, parent);
    const HWND window = edit->Handle();
    std::vector<UINT> others;
    ASSERT_TRUE(SetWindowSubclass(window, NoteInOthers, 1, reinterpret_cast<DWORD_PTR>(&others)));
    SetWindowTextW(window, L"abc");
    EXPECT_EQ(Count(others, WM_SETTEXT), 1);
    EXPECT_EQ(Count(edit->messages, WM_SETTEXT), 1) << "through the other subclass to the layer's";
    EXPECT_EQ(TextOf(window), L"abc");

    if (row.deleteObjectFirst) {
      edit.reset();
    } else {
      DestroyWindow(window);
      EXPECT_EQ(edit->Handle(), nullptr);
      EXPECT_EQ(Count(edit->messages, WM_DESTROY), 1);
    }
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(Count(others, WM_DESTROY), 1) << "the other subclass still in the chain to the end";
    EXPECT_EQ(Count(others, WM_NCDESTROY), 1);
    EXPECT_EQ(gui::BaseWindow::FromHandle(window), nullptr);
  }
}

}  // namespace
