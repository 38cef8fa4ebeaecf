#include "support/FailingCalls.h"

#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstddef>
#include <thread>
#include <utility>
#include <vector>

namespace {

#if defined(__x86_64__)
constexpr unsigned KArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr unsigned KArch = AUDIT_ARCH_AARCH64;
#else
constexpr unsigned KArch = 0; // no filter: the tests that need one say so
#endif

// Every system call the library may use for the call (the C library picks one, the sanitizers'
// wrappers another).
std::vector<long> SystemCalls(FailingCall ACall) {
  switch (ACall) {
  case FailingCall::write:
    return {SYS_write, SYS_pwrite64, SYS_writev, SYS_pwritev, SYS_pwritev2};
  case FailingCall::fsync:
    return {SYS_fsync, SYS_fdatasync};
  case FailingCall::rename:
    return {
#ifdef SYS_rename
        SYS_rename,
#endif
        SYS_renameat, SYS_renameat2};
  case FailingCall::flock:
    return {SYS_flock};
  case FailingCall::link:
    return {
#ifdef SYS_link
        SYS_link,
#endif
        SYS_linkat};
  case FailingCall::fchmod:
    return {SYS_fchmod, SYS_fchmodat};
  case FailingCall::writeAccess:
    return {
#ifdef SYS_access
        SYS_access,
#endif
#ifdef SYS_faccessat2
        SYS_faccessat2,
#endif
        SYS_faccessat};
  case FailingCall::mkdir:
    return {
#ifdef SYS_mkdir
        SYS_mkdir,
#endif
        SYS_mkdirat};
  case FailingCall::clone:
    return {SYS_clone};
  case FailingCall::clone3:
#ifdef SYS_clone3
    return {SYS_clone3};
#else
    return {};
#endif
  }
  return {};
}

// For the calls that fail only for some arguments, the number of the argument that decides; -1 for
// a call that always fails.
int DecidingArgument(FailingCall ACall, long ANumber) {
  if (ACall != FailingCall::writeAccess)
    return -1;
#ifdef SYS_access
  if (ANumber == SYS_access)
    return 1; // access(path, mode)
#endif
  (void)ANumber;
  return 2; // faccessat(dirfd, path, mode[, flags])
}

bool InstallFilter(const std::vector<std::pair<FailingCall, int>> &ACalls) {
  if (KArch == 0)
    return false;
  std::vector<sock_filter> filter;
  filter.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)));
  filter.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, KArch, 1, 0));
  filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
  const sock_filter allow = BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW);
  for (const auto &[call, error] : ACalls)
    for (long number : SystemCalls(call)) {
      const sock_filter fail = BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (unsigned(error) & SECCOMP_RET_DATA));
      // Each call's test starts from its number, as the one before may have loaded an argument.
      filter.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)));
      const int argument = DecidingArgument(call, number);
      if (argument < 0) {
        filter.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, unsigned(number), 0, 1));
        filter.push_back(fail);
        continue;
      }
      // The argument's low word (both architectures are little-endian): fails with the bits in it.
      filter.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, unsigned(number), 0, 4));
      filter.push_back(
          BPF_STMT(BPF_LD | BPF_W | BPF_ABS, unsigned(offsetof(seccomp_data, args) + argument * sizeof(__u64))));
      filter.push_back(BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, W_OK, 0, 1));
      filter.push_back(fail);
      filter.push_back(allow);
    }
  filter.push_back(allow);
  const sock_fprog program{static_cast<unsigned short>(filter.size()), filter.data()};
  // Without root a filter needs the promise never to gain privileges; it holds for this thread only.
  return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

bool RunFiltered(const std::vector<std::pair<FailingCall, int>> &ACalls, const std::function<void()> &AWork) {
  bool installed = false;
  std::thread worker([&] {
    installed = InstallFilter(ACalls);
    if (installed)
      AWork();
  });
  worker.join();
  return installed;
}

} // namespace

bool RunWithFailingCalls(std::initializer_list<FailingCall> ACalls, int AErrno, const std::function<void()> &AWork) {
  std::vector<std::pair<FailingCall, int>> calls;
  for (FailingCall call : ACalls)
    calls.emplace_back(call, AErrno);
  return RunFiltered(calls, AWork);
}

bool RunWithFailingCalls(std::initializer_list<std::pair<FailingCall, int>> ACalls,
                         const std::function<void()> &AWork) {
  return RunFiltered(ACalls, AWork);
}
