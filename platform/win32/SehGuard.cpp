#include "platform/win32/SehGuard.h"

#include <windows.h>

#include <atomic>

namespace fennelpad::win32 {

namespace {

std::atomic<std::uint32_t> stopped{0};
std::atomic<std::uint32_t> lastCode{0};

// The codes of GCC's own C++ exceptions: they belong to the catch-all inside the guard, never here.
constexpr DWORD kGccThrow = 0x20474343;
constexpr DWORD kGccUnwind = 0x21474343;
constexpr DWORD kGccForced = 0x22474343;

}  // namespace

std::uint32_t structuredExceptionsStopped() { return stopped.load(); }
std::uint32_t lastStructuredException() { return lastCode.load(); }

extern "C" LONG fennelpad_seh_filter(EXCEPTION_POINTERS* pointers, void* /*frame*/) {
    const DWORD code = pointers->ExceptionRecord->ExceptionCode;
    if (code == kGccThrow || code == kGccUnwind || code == kGccForced) return EXCEPTION_CONTINUE_SEARCH;
    ++stopped;
    lastCode = code;
    return EXCEPTION_EXECUTE_HANDLER;
}

}  // namespace fennelpad::win32

// int fennelpad_seh_call(void (*body)(void*), void* context): calls body(context) inside a scope of the
// system's frame-based handler (__C_specific_handler with one scope entry), so that a structured exception
// raised below it is filtered by fennelpad_seh_filter and, if taken, ends the call with 1; a normal return
// gives 0. GCC has no __try, hence the few lines of assembly.
asm(R"(
    .text
    .globl fennelpad_seh_call
    .def fennelpad_seh_call; .scl 2; .type 32; .endef
    .seh_proc fennelpad_seh_call
fennelpad_seh_call:
    pushq %rbp
    .seh_pushreg %rbp
    movq %rsp, %rbp
    .seh_setframe %rbp, 0
    subq $32, %rsp
    .seh_stackalloc 32
    .seh_endprologue
    .seh_handler __C_specific_handler, @except
    .seh_handlerdata
    .long 1
    .rva .Lfennelpad_guard_begin, .Lfennelpad_guard_end, fennelpad_seh_filter, .Lfennelpad_guard_caught
    .text
    movq %rcx, %rax
    movq %rdx, %rcx
.Lfennelpad_guard_begin:
    callq *%rax
    nop
.Lfennelpad_guard_end:
    xorl %eax, %eax
    jmp .Lfennelpad_guard_done
.Lfennelpad_guard_caught:
    movl $1, %eax
.Lfennelpad_guard_done:
    movq %rbp, %rsp
    popq %rbp
    ret
    .seh_endproc
)");
