// Preloaded into 32-bit Wine when qemu-i386 (7.2) runs it, for two places
// where the emulator does not behave as the kernel does:
//
// 1. mmap with MAP_FIXED_NOREPLACE: qemu takes the address as a hint and maps
//    elsewhere when it is taken; the kernel fails with EEXIST. Wine reserves
//    its address space with such calls and, given the hint behaviour, splits
//    each refused range into tens of thousands of further calls (about a
//    minute per process).
// 2. The signal context's trap number: qemu leaves it at -1. Wine's i386
//    fault handlers choose the Windows exception by the trap number, so each
//    page fault would look like an illegal instruction and guard pages and
//    structured exceptions would break; the error code, which tells a write
//    from a read, is missing too. The handler Wine installs is wrapped and
//    sees what the kernel would have given.
//
// Built twice: as 32-bit code for the emulated processes and as an empty
// 64-bit library of the same name, for the host processes (the loader wrapper,
// qemu itself) that inherit LD_PRELOAD from an emulated one.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stddef.h>
#include <sys/mman.h>
#include <sys/types.h>
#include <ucontext.h>
#include <unistd.h>

#if defined(__i386__)

#ifndef MAP_FIXED_NOREPLACE
#define MAP_FIXED_NOREPLACE 0x100000
#endif

typedef void* (*MmapFunction)(void*, size_t, int, int, int, off_t);
typedef void* (*Mmap64Function)(void*, size_t, int, int, int, off64_t);
typedef int (*SigactionFunction)(int, const struct sigaction*, struct sigaction*);

// What the kernel would have answered: a mapping that did not land at the
// address asked for is undone and refused.
static void* Refused(void* asked, void* got, size_t length) {
  if (got != MAP_FAILED && got != asked) {
    munmap(got, length);
    errno = EEXIST;
    return MAP_FAILED;
  }
  return got;
}

void* mmap(void* address, size_t length, int protection, int flags, int fd, off_t offset) {
  static MmapFunction next;
  if (!next) next = (MmapFunction)dlsym(RTLD_NEXT, "mmap");
  void* got = next(address, length, protection, flags, fd, offset);
  return (flags & MAP_FIXED_NOREPLACE) ? Refused(address, got, length) : got;
}

void* mmap64(void* address, size_t length, int protection, int flags, int fd, off64_t offset) {
  static Mmap64Function next;
  if (!next) next = (Mmap64Function)dlsym(RTLD_NEXT, "mmap64");
  void* got = next(address, length, protection, flags, fd, offset);
  return (flags & MAP_FIXED_NOREPLACE) ? Refused(address, got, length) : got;
}

// x86 exception vectors, as the kernel reports them in the trap number.
enum {
  kTrapDivide = 0,
  kTrapDebug = 1,
  kTrapBreakpoint = 3,
  kTrapOverflow = 4,
  kTrapInvalidOpcode = 6,
  kTrapProtection = 13,
  kTrapPageFault = 14,
  kTrapFloatingPoint = 16,
  kTrapAlignment = 17,
};

static int TrapNumber(int signal, const siginfo_t* info) {
  switch (signal) {
    case SIGSEGV:
      // A protection fault (a privileged instruction, a bad segment) comes
      // without an address, marked as sent by the kernel.
      return info->si_code == SI_KERNEL ? kTrapProtection : kTrapPageFault;
    case SIGILL:
      return kTrapInvalidOpcode;
    case SIGFPE:
      if (info->si_code == FPE_INTDIV) return kTrapDivide;
      if (info->si_code == FPE_INTOVF) return kTrapOverflow;
      return kTrapFloatingPoint;
    case SIGTRAP:
      return info->si_code == TRAP_TRACE ? kTrapDebug : kTrapBreakpoint;
    case SIGBUS:
      return kTrapAlignment;
    default:
      return -1;
  }
}

static int IsFaultSignal(int signal) {
  return signal == SIGSEGV || signal == SIGILL || signal == SIGFPE || signal == SIGTRAP || signal == SIGBUS;
}

// The handlers Wine asked for, by signal number.
static void (*wineHandlers[NSIG])(int, siginfo_t*, void*);

// Page fault error code bits, as the processor gives them.
enum { kErrorPresent = 1, kErrorWrite = 2, kErrorUser = 4, kErrorFetch = 16 };

// qemu checks a guest address passed to a system call against the guest's
// own page protections, so writing one byte from it to /dev/null tells
// whether the page is readable without touching it.
static int Readable(const void* address) {
  static int devNull = -1;
  if (devNull < 0) devNull = open("/dev/null", O_WRONLY | O_CLOEXEC);
  int saved = errno;
  int readable = devNull >= 0 && write(devNull, address, 1) == 1;
  errno = saved;
  return readable;
}

// The error code qemu leaves out: Wine tells a write (to a copy-on-write or
// write-watched page it then makes writable) from a read by it. A refused
// access to a page that can be read was a write, unless it was the
// instruction fetch itself.
static greg_t PageFaultError(const siginfo_t* info, const ucontext_t* context) {
  if (info->si_code != SEGV_ACCERR) return kErrorUser;
  if ((greg_t)(size_t)info->si_addr == context->uc_mcontext.gregs[REG_EIP])
    return kErrorPresent | kErrorUser | kErrorFetch;
  if (Readable(info->si_addr)) return kErrorPresent | kErrorWrite | kErrorUser;
  return kErrorPresent | kErrorUser;
}

static void FaultTrampoline(int signal, siginfo_t* info, void* context) {
  ucontext_t* state = context;
  greg_t* trap = &state->uc_mcontext.gregs[REG_TRAPNO];
  if (*trap == (greg_t)-1) {
    *trap = TrapNumber(signal, info);
    if (*trap == kTrapPageFault) state->uc_mcontext.gregs[REG_ERR] = PageFaultError(info, state);
  }
  wineHandlers[signal](signal, info, context);
}

int sigaction(int signal, const struct sigaction* action, struct sigaction* old) {
  static SigactionFunction next;
  if (!next) next = (SigactionFunction)dlsym(RTLD_NEXT, "sigaction");
  if (signal <= 0 || signal >= NSIG || !IsFaultSignal(signal)) return next(signal, action, old);

  void (*previous)(int, siginfo_t*, void*) = wineHandlers[signal];
  int result;
  if (action && (action->sa_flags & SA_SIGINFO)) {
    struct sigaction wrapped = *action;
    wrapped.sa_sigaction = FaultTrampoline;
    wineHandlers[signal] = action->sa_sigaction;
    result = next(signal, &wrapped, old);
    if (result != 0) wineHandlers[signal] = previous;
  } else {
    result = next(signal, action, old);
  }
  if (result == 0 && old && (old->sa_flags & SA_SIGINFO) && old->sa_sigaction == FaultTrampoline)
    old->sa_sigaction = previous;
  return result;
}

#endif
