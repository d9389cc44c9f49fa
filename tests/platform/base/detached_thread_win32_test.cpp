#include "platform/base/detached_thread.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/base/win32/handle.h"
#include "tests/support/thread_runs.h"

namespace kovra::platform {
namespace {

// A thread held in its end: the system calls every TLS callback of the program when a thread
// ends, in the order of their sections, and the thread library's own comes between these two.
// While the held thread waits in the first, the test starts others; the second tells that the
// thread's end, the library's part in it included, is over.
std::atomic<DWORD> held_thread{0};
HANDLE in_its_end = nullptr;  // set while the held thread waits in its end
HANDLE go_on = nullptr;       // lets it go on
HANDLE ended = nullptr;       // set once its end is over

void NTAPI before_the_library(PVOID, DWORD reason, PVOID) {
  if (reason != DLL_THREAD_DETACH || held_thread.load() != ::GetCurrentThreadId())
    return;
  ::SetEvent(in_its_end);
  // The bound only ends a test that went wrong.
  ::WaitForSingleObject(go_on, 60'000);
}

void NTAPI after_the_library(PVOID, DWORD reason, PVOID) {
  if (reason == DLL_THREAD_DETACH && held_thread.load() == ::GetCurrentThreadId())
    ::SetEvent(ended);
}

extern "C" {
[[gnu::section(".CRT$XLE"), gnu::used]] const PIMAGE_TLS_CALLBACK kovra_test_before_the_library =
    before_the_library;
[[gnu::section(".CRT$XLG"), gnu::used]] const PIMAGE_TLS_CALLBACK kovra_test_after_the_library =
    after_the_library;
}

// The starter held until the thread it started is in its end: the thread library yields once
// (Sleep(0)) after it lets a new thread run and before its start returns, which is where the test
// holds the starter, through the program's import of Sleep.
using SleepCall = VOID(WINAPI*)(DWORD);
SleepCall system_sleep = nullptr;
std::atomic<DWORD> held_starter{0};

VOID WINAPI sleep_holding_the_starter(DWORD milliseconds) {
  DWORD starter = ::GetCurrentThreadId();
  if (milliseconds == 0 && held_starter.compare_exchange_strong(starter, 0))
    ::WaitForSingleObject(in_its_end, 60'000);
  system_sleep(milliseconds);
}

// The program's import address slot of KERNEL32's Sleep.
void** sleep_import_slot() {
  auto* base = reinterpret_cast<BYTE*>(::GetModuleHandleW(nullptr));
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& imports =
      nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  for (auto* entry =
           reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
       entry->Name != 0; ++entry) {
    if (::_stricmp(reinterpret_cast<const char*>(base + entry->Name), "KERNEL32.dll") != 0)
      continue;
    auto* names = reinterpret_cast<const IMAGE_THUNK_DATA*>(base + entry->OriginalFirstThunk);
    auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + entry->FirstThunk);
    for (; names->u1.AddressOfData != 0; ++names, ++slots) {
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal))
        continue;
      const auto* name =
          reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
      if (std::strcmp(reinterpret_cast<const char*>(name->Name), "Sleep") == 0)
        return reinterpret_cast<void**>(&slots->u1.Function);
    }
  }
  return nullptr;
}

// Puts `call` in the slot for its life and the system's back after.
class SleepReplaced {
 public:
  explicit SleepReplaced(SleepCall call) : slot_(sleep_import_slot()) {
    if (slot_ == nullptr)
      return;
    system_sleep = reinterpret_cast<SleepCall>(*slot_);
    write(reinterpret_cast<void*>(call));
  }
  ~SleepReplaced() {
    if (slot_ != nullptr)
      write(reinterpret_cast<void*>(system_sleep));
  }
  SleepReplaced(const SleepReplaced&) = delete;
  SleepReplaced& operator=(const SleepReplaced&) = delete;

  [[nodiscard]] bool replaced() const { return slot_ != nullptr; }

 private:
  void write(void* call) {
    DWORD before = 0;
    ::VirtualProtect(slot_, sizeof(void*), PAGE_READWRITE, &before);
    *slot_ = call;
    ::VirtualProtect(slot_, sizeof(void*), before, &before);
  }
  void** slot_;
};

// A thread that is in its end before its start returns to the starter (a busy machine does that),
// while other threads start and run: each of those runs its own body once. Detached only once it
// had ended, the first thread's end took the record of the thread started next on it (the library
// keeps ended threads' records for the next starts, the oldest first: enough starts reach the
// first thread's), and the threads started after that shared records, never ran, or crashed.
TEST(DetachedThread, ThreadsStartedWhileAnotherEndsRunTheirOwnBodies) {
  const Handle events[] = {Handle(::CreateEventW(nullptr, TRUE, FALSE, nullptr)),
                           Handle(::CreateEventW(nullptr, FALSE, FALSE, nullptr)),
                           Handle(::CreateEventW(nullptr, FALSE, FALSE, nullptr)),
                           Handle(::CreateEventW(nullptr, TRUE, FALSE, nullptr))};
  in_its_end = events[0].get();
  go_on = events[1].get();
  ended = events[2].get();
  HANDLE gate = events[3].get();
  const SleepReplaced holding(sleep_holding_the_starter);
  ASSERT_TRUE(holding.replaced()) << "the program imports no Sleep";

  constexpr int kStarts = 256;
  auto seen = std::make_shared<test::ThreadRuns>();
  std::vector<int> expected;
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    ::ResetEvent(in_its_end);
    ::ResetEvent(gate);
    held_starter = ::GetCurrentThreadId();
    start_detached_thread([] { held_thread = ::GetCurrentThreadId(); });
    ASSERT_EQ(::WaitForSingleObject(in_its_end, 60'000), WAIT_OBJECT_0);
    EXPECT_EQ(held_starter.load(), 0U) << "the start never yielded";
    held_starter = 0;

    // Threads that run on past the held thread's end, and more started after it.
    const int first = round * 2 * kStarts;
    for (int which = first; which < first + kStarts; ++which) {
      start_detached_thread([seen, which, gate] {
        ::WaitForSingleObject(gate, 60'000);
        seen->add(which);
      });
    }
    ::SetEvent(go_on);
    ASSERT_EQ(::WaitForSingleObject(ended, 60'000), WAIT_OBJECT_0);
    held_thread = 0;
    ::SetEvent(gate);
    for (int which = first + kStarts; which < first + 2 * kStarts; ++which)
      start_detached_thread([seen, which] { seen->add(which); });
    for (int which = first; which < first + 2 * kStarts; ++which)
      expected.push_back(which);
    ASSERT_EQ(seen->wait_for(expected.size()), expected);
  }
}

}  // namespace
}  // namespace kovra::platform
