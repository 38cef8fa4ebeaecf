#pragma once
// Failures the system gives only on a broken or full disk, made on demand without root: the work
// runs on a thread of its own on which the named system calls fail with AErrno (a seccomp filter,
// which any process may set for itself and which ends with the thread). The rest of the process,
// the test's own checks included, is untouched.

#include <functional>
#include <initializer_list>

// The calls that can be made to fail.
// writeAccess: the check whether a file may be written (access() with W_OK), as a read-only
// mount answers it; other checks of the same file still succeed.
enum class FailingCall { fsync, rename, link, fchmod, flock, writeAccess };

// Runs AWork on a new thread where every ACalls fails with AErrno, and waits for it; threads that
// AWork starts fail alike. False when the filter could not be set (AWork did not run). AWork must
// not raise.
bool RunWithFailingCalls(std::initializer_list<FailingCall> ACalls, int AErrno, const std::function<void()> &AWork);
