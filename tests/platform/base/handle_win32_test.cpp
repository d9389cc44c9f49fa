/*
 * Checks the owning wrapper of a Win32 handle against real event objects: which values count as
 * holding nothing, and who closes what on construction, move, assignment and release. Whether a
 * handle was closed is asked of the process and not of the owner, so the owner's own bookkeeping
 * is not the proof.
 */
#include "platform/base/win32/handle.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <utility>

namespace kovra::platform {
namespace {

// Whether the process still has the handle open.
bool open_in_process(HANDLE handle) {
  DWORD flags = 0;
  // Windows may give a closed handle's value to a new object, so ask before anything else is
  // opened.
  return ::GetHandleInformation(handle, &flags) != FALSE;
}

TEST(Handle, NullAndTheInvalidValueAreBothNone) {
  struct Row {
    const char* what;
    HANDLE handle;
    bool valid;
  };
  const HANDLE event = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ASSERT_NE(event, nullptr);
  for (const Row& row :
       {Row{"null, as OpenProcess fails", nullptr, false},
        Row{"INVALID_HANDLE_VALUE, as CreateFileW fails", INVALID_HANDLE_VALUE, false},
        Row{"an event", event, true}}) {
    SCOPED_TRACE(row.what);
    Handle owner(row.handle);
    EXPECT_EQ(owner.valid(), row.valid);
    EXPECT_EQ(static_cast<bool>(owner), row.valid);
    EXPECT_TRUE(owner.close_checked()) << "none held closes without a failure";
    EXPECT_FALSE(owner.valid());
  }
  EXPECT_FALSE(open_in_process(event)) << "the owner closed the event";
}

TEST(Handle, TheOwnerClosesOnceAndGivesUpWhatItReleases) {
  const HANDLE first = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  const HANDLE second = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ASSERT_TRUE(first != nullptr && second != nullptr);
  {
    Handle owner(first);
    Handle moved(std::move(owner));
    EXPECT_FALSE(owner.valid());  // NOLINT(bugprone-use-after-move): moved from, holds none
    EXPECT_EQ(moved.get(), first);
    moved = Handle(second);
    EXPECT_FALSE(open_in_process(first)) << "assigning closes what was held";
    // From here on closing is the test's duty, which the CloseHandle after the block fulfils.
    EXPECT_EQ(moved.release(), second);
    EXPECT_FALSE(moved.valid());
  }
  EXPECT_TRUE(open_in_process(second)) << "a released handle stays open";
  ::CloseHandle(second);
}

}  // namespace
}  // namespace kovra::platform
