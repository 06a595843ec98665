// The seccomp layer: the list of the system calls that the thumbnail's work makes once confined
// (found by tracing the thumbnailer over every kind of file and size it meets, with the C
// library's calls for memory, signals, the clock and the end of the process), as a filter built by
// libseccomp. Any other call ends the process at once with SIGSYS (SCMP_ACT_KILL_PROCESS): a
// call outside the list is a parser gone wrong or taken over, and nothing it does after should
// run, not even with an error to look at. The kernel logs each such end in its audit log ("audit:
// type=1326 ... sig=31 ... syscall=N" in `dmesg` or journalctl), and strace shows the call and
// "+++ killed by SIGSYS +++"; MORVANE_THUMBNAILER_CONFINE=log lets every call through and logs
// the ones outside the list instead.
#include <cerrno>
#include <seccomp.h>
#include <sys/mman.h>
#include <unistd.h>

#include "thumbnailer/confine_layers.h"

namespace thumbnail::confine {
namespace {

// Allowed with any arguments, whatever the work.
constexpr int kAlways[] = {
    // Memory: the heap, and mappings for large blocks (see mmap below for their protection).
    SCMP_SYS(brk), SCMP_SYS(munmap), SCMP_SYS(mremap), SCMP_SYS(madvise),
    // abort()'s signal to the process itself (tgkill below), the clock, and the end.
    SCMP_SYS(rt_sigreturn), SCMP_SYS(rt_sigprocmask), SCMP_SYS(getpid), SCMP_SYS(gettid),
    SCMP_SYS(clock_gettime), SCMP_SYS(gettimeofday), SCMP_SYS(exit), SCMP_SYS(exit_group),
};

// A thumbnail read from a file and written to another, with any arguments.
constexpr int kFileWork[] = {
    // The input: looked up, opened through /proc/self/fd and read by the reader
    // (platform/shell/byte_source.h). The output: made unnamed and linked in place, or made under
    // a random name and renamed (or linked) in place, by the safe save (platform/rtl/safe_save.h),
    // or written into the host's empty file, which is emptied again should the write fail. Which
    // files these may open or make is the Landlock layer's to say. Messages go to stderr.
    SCMP_SYS(openat), SCMP_SYS(close), SCMP_SYS(newfstatat), SCMP_SYS(pread64), SCMP_SYS(write),
    SCMP_SYS(access), SCMP_SYS(geteuid), SCMP_SYS(getrandom), SCMP_SYS(linkat), SCMP_SYS(link),
    SCMP_SYS(renameat2), SCMP_SYS(unlink), SCMP_SYS(ftruncate),
};

// Thumbnails served (serve.h): a request and the descriptor it brings received, that descriptor
// looked at and read, closed, and the picture sent back, all on descriptors already open. No
// call here opens or names anything.
constexpr int kServeWork[] = {
    SCMP_SYS(recvmsg), SCMP_SYS(sendmsg), SCMP_SYS(fstat), SCMP_SYS(newfstatat), SCMP_SYS(pread64), SCMP_SYS(close),
};

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer build's run-time library: its checks of memory (through a pipe), and the leak
// check at the end, which stops the process's threads from a thread of its own that traces them.
constexpr int kSanitizerAllowed[] = {
    SCMP_SYS(pipe2), SCMP_SYS(sched_yield), SCMP_SYS(prctl), SCMP_SYS(clone), SCMP_SYS(wait4),
    SCMP_SYS(futex), SCMP_SYS(ptrace), SCMP_SYS(getdents), SCMP_SYS(getdents64), SCMP_SYS(sigaltstack), SCMP_SYS(rt_sigaction),
    SCMP_SYS(open), SCMP_SYS(read), SCMP_SYS(readlink), SCMP_SYS(lseek), SCMP_SYS(getppid), SCMP_SYS(write),
};
#endif

}  // namespace

int FilterSystemCalls(Work work, bool logDenied) {
    scmp_filter_ctx filter = seccomp_init(logDenied ? SCMP_ACT_LOG : SCMP_ACT_KILL_PROCESS);
    if (filter == nullptr) return ENOMEM;
    // The calls are looked up in a binary tree, not one after another: the kernel runs the filter
    // for every call number when it installs it (to know the calls it may then let through
    // without running it), and a tree makes that, and every call after, a few comparisons.
    int failed = seccomp_attr_set(filter, SCMP_FLTATR_CTL_OPTIMIZE, 2);
    // A call of another architecture's (int 0x80, x32) ends the process too.
    if (!failed) failed = seccomp_attr_set(filter, SCMP_FLTATR_ACT_BADARCH, logDenied ? SCMP_ACT_LOG : SCMP_ACT_KILL_PROCESS);
    for (int call : kAlways) failed = failed ? failed : seccomp_rule_add(filter, SCMP_ACT_ALLOW, call, 0);
    if (work == Work::kFile)
        for (int call : kFileWork) failed = failed ? failed : seccomp_rule_add(filter, SCMP_ACT_ALLOW, call, 0);
    if (work == Work::kServe)
        for (int call : kServeWork) failed = failed ? failed : seccomp_rule_add(filter, SCMP_ACT_ALLOW, call, 0);
#if defined(__SANITIZE_ADDRESS__)
    for (int call : kSanitizerAllowed) failed = failed ? failed : seccomp_rule_add(filter, SCMP_ACT_ALLOW, call, 0);
#endif
    // Memory may be mapped and protected, never made executable: no code but the program's own.
    for (int call : {SCMP_SYS(mmap), SCMP_SYS(mprotect)})
        failed = failed ? failed
                        : seccomp_rule_add(filter, SCMP_ACT_ALLOW, call, 1, SCMP_A2(SCMP_CMP_MASKED_EQ, PROT_EXEC, 0));
    // abort() signals the process itself; no other process may be signalled.
    const scmp_datum_t self = static_cast<scmp_datum_t>(getpid());
    if (!failed) failed = seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(tgkill), 1, SCMP_A0(SCMP_CMP_EQ, self));
    // The C library asks whether a stream is a terminal before it buffers it: it is not.
    if (!failed && work == Work::kFile) failed = seccomp_rule_add(filter, SCMP_ACT_ERRNO(ENOTTY), SCMP_SYS(ioctl), 0);
    if (!failed) failed = seccomp_load(filter);
    seccomp_release(filter);
    return failed < 0 ? -failed : failed;
}

}  // namespace thumbnail::confine
