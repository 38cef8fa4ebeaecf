#pragma once
// Failures the system gives only on a broken or full disk, made on demand without root: the work
// runs on a thread of its own on which the named system calls fail with AErrno (a seccomp filter,
// which any process may set for itself and which ends with the thread). The rest of the process,
// the test's own checks included, is untouched.

#include <functional>
#include <initializer_list>
#include <utility>

// The calls that can be made to fail.
// write: every write to a file (write, pwrite and their vector forms), as a full or broken disk
// fails it.
// writeAccess: the check whether a file may be written (access() with W_OK), as a read-only
// mount answers it; other checks of the same file still succeed.
// clone and clone3 make threads (and processes): failing them as a process or thread limit does
// (clone3 unknown, clone EAGAIN) leaves the work unable to start one.
// mkdir: making a folder, as a read-only disk (EROFS) or a parent that may not be entered (EACCES,
// which root never meets) refuses it.
enum class FailingCall { write, fsync, rename, link, fchmod, flock, writeAccess, clone, clone3, mkdir };

// Runs AWork on a new thread where every ACalls fails with AErrno, and waits for it; threads that
// AWork starts fail alike. False when the filter could not be set (AWork did not run). AWork must
// not raise.
bool RunWithFailingCalls(std::initializer_list<FailingCall> ACalls, int AErrno, const std::function<void()> &AWork);
// The same, each call failing with its own error.
bool RunWithFailingCalls(std::initializer_list<std::pair<FailingCall, int>> ACalls, const std::function<void()> &AWork);
