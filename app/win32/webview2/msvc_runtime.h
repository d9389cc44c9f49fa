#pragma once

// The few parts of Microsoft's C and C++ runtime that WebView2's static loader
// (WebView2LoaderStatic.lib, built by Microsoft's compiler) calls, which mingw-w64's runtime does
// not have; msvc_runtime.cpp holds them. Declared here for the tests.

#include <cstdint>

extern "C" {

// Stack buffer checks: the cookie, and its check at a function's end, which ends the process
// when the cookie was overwritten.
extern std::uintptr_t __security_cookie;
void __security_check_cookie(std::uintptr_t cookie);

// Control-flow guard's dispatch of an indirect call: a jump to the target in RAX.
extern void (*const __guard_dispatch_icall_fptr)();

// Thread-safe initialisation of function-local statics. The code of a function with one reads
// its guard, and when the guard is greater than the thread's epoch (a thread-local variable),
// calls the header; the guard -1 then means that this thread initialises, and the footer marks
// the static done.
void _Init_thread_header(int* guard) noexcept;
void _Init_thread_footer(int* guard) noexcept;
// This thread's epoch, as that code reads it.
int kovra_msvc_thread_epoch() noexcept;
}
