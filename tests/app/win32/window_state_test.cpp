// The window's own state as Windows keeps it. Wine cloaks no window, so the cloaked attribute's
// answers are read from a table of what the system gives.

#include "app/win32/window_state.h"

#include <gtest/gtest.h>

#include <dwmapi.h>
#include <windows.h>

namespace kovra::app {
namespace {

TEST(WindowState, TheCloakedAttributeHidesTheWindowWhateverCloakedIt) {
  struct Case {
    HRESULT result;
    DWORD value;
    bool cloaked;
  };
  for (const Case& c : {
           Case{S_OK, 0, false},
           Case{S_OK, DWM_CLOAKED_APP, true},
           Case{S_OK, DWM_CLOAKED_SHELL, true},
           Case{S_OK, DWM_CLOAKED_INHERITED, true},
           Case{S_OK, DWM_CLOAKED_SHELL | DWM_CLOAKED_INHERITED, true},
           // A failed call wrote nothing worth reading.
           Case{E_INVALIDARG, DWM_CLOAKED_SHELL, false},
           Case{E_NOTIMPL, 0, false},
           Case{HRESULT_FROM_WIN32(ERROR_INVALID_WINDOW_HANDLE), 1, false},
       }) {
    EXPECT_EQ(cloaked(c.result, c.value), c.cloaked) << std::hex << c.result << " " << c.value;
  }
}

TEST(WindowState, AWindowsStatesAreReadFromTheSystem) {
  const HWND window = ::CreateWindowExW(0, L"STATIC", L"sight", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100,
                                        nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window_sight_facts(window), (WindowSightFacts{.shown = false}));
  ::ShowWindow(window, SW_SHOWNORMAL);
  EXPECT_EQ(window_sight_facts(window), WindowSightFacts{});
  ::ShowWindow(window, SW_MINIMIZE);
  EXPECT_EQ(window_sight_facts(window), (WindowSightFacts{.minimised = true}));
  ::ShowWindow(window, SW_HIDE);
  EXPECT_EQ(window_sight_facts(window), (WindowSightFacts{.shown = false, .minimised = true}));
  ::DestroyWindow(window);
}

}  // namespace
}  // namespace kovra::app
