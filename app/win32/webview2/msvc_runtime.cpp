#include "app/win32/webview2/msvc_runtime.h"

#include <windows.h>

#include <climits>
#include <cstddef>
#include <cstdlib>

// The cookie's value before Microsoft's runtime would set a random one at start.
extern "C" std::uintptr_t __security_cookie = 0x00002B992DDFA232;

extern "C" {
void kovra_msvc_guard_dispatch();
void kovra_msvc_set_thread_epoch(int epoch) noexcept;
}
extern "C" void (*const __guard_dispatch_icall_fptr)() = kovra_msvc_guard_dispatch;

// In assembly: the check runs in the epilogue of the loader's functions, after their result is
// in RAX, so it must leave RAX as it is (interrupt 0x29 is the fast fail, code 2 a stack buffer
// overrun); the dispatch is a plain jump; and the epoch lives in the image's thread-local
// section and is reached as Microsoft's compiler reaches it, not through this toolchain's
// emulated thread-local variables.
asm(R"(
  .text
  .globl __security_check_cookie
  .p2align 4
__security_check_cookie:
  cmpq __security_cookie(%rip), %rcx
  jne 1f
  retq
1:
  movl $2, %ecx
  int $0x29

  .globl kovra_msvc_guard_dispatch
  .p2align 4
kovra_msvc_guard_dispatch:
  jmpq *%rax

  .globl kovra_msvc_thread_epoch
  .p2align 4
kovra_msvc_thread_epoch:
  movl _tls_index(%rip), %eax
  movq %gs:0x58, %rdx
  movq (%rdx,%rax,8), %rdx
  movl _Init_thread_epoch@SECREL32(%rdx), %eax
  retq

  .globl kovra_msvc_set_thread_epoch
  .p2align 4
kovra_msvc_set_thread_epoch:
  movl _tls_index(%rip), %eax
  movq %gs:0x58, %rdx
  movq (%rdx,%rax,8), %rdx
  movl %ecx, _Init_thread_epoch@SECREL32(%rdx)
  retq

  .section .tls$,"dw"
  .globl _Init_thread_epoch
  .p2align 2
_Init_thread_epoch:
  .long 0x80000000
  .text
)");

namespace {

constexpr int being_initialised = -1;
constexpr int not_initialised = 0;

SRWLOCK init_lock = SRWLOCK_INIT;
CONDITION_VARIABLE init_done = CONDITION_VARIABLE_INIT;
// Rises with every finished static; a finished guard holds the epoch at its end.
int global_epoch = INT_MIN;

}  // namespace

extern "C" void _Init_thread_header(int* guard) noexcept {
  ::AcquireSRWLockExclusive(&init_lock);
  if (*guard == not_initialised) {
    *guard = being_initialised;
  } else {
    // Another thread initialises it (the loader never gives an initialisation up).
    while (*guard == being_initialised)
      ::SleepConditionVariableSRW(&init_done, &init_lock, INFINITE, 0);
    kovra_msvc_set_thread_epoch(global_epoch);
  }
  ::ReleaseSRWLockExclusive(&init_lock);
}

extern "C" void _Init_thread_footer(int* guard) noexcept {
  ::AcquireSRWLockExclusive(&init_lock);
  ++global_epoch;
  *guard = global_epoch;
  kovra_msvc_set_thread_epoch(global_epoch);
  ::ReleaseSRWLockExclusive(&init_lock);
  ::WakeAllConditionVariable(&init_done);
}

// The loader's nothrow new and sized delete, under the names Microsoft's compiler gives them.
void* msvc_new_nothrow(std::size_t size, const void* nothrow) noexcept
    __asm__("??2@YAPEAX_KAEBUnothrow_t@std@@@Z");
void* msvc_new_nothrow(std::size_t size, const void* /*nothrow*/) noexcept {
  return std::malloc(size == 0 ? 1 : size);
}
void msvc_delete_sized(void* pointer, std::size_t size) noexcept __asm__("??3@YAXPEAX_K@Z");
void msvc_delete_sized(void* pointer, std::size_t /*size*/) noexcept {
  std::free(pointer);
}
// std::nothrow, an empty object whose address alone counts.
extern const unsigned char msvc_nothrow __asm__("?nothrow@std@@3Unothrow_t@1@B");
const unsigned char msvc_nothrow = 0;
