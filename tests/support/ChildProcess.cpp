/*
 * Runs a function in a forked child that writes its result to a pipe, while the parent reads until
 * end of file or a deadline. The parent kills the child if it has not finished, reaps it, and
 * accepts the report only after a normal exit with status 0. The file also supplies a per-process
 * unused user id and a way to switch the current process to it.
 */
#include "support/ChildProcess.h"

#include <QElapsedTimer>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

std::optional<QByteArray> RunInChild(const std::function<QByteArray()> &AWork, int ATimeoutMs) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0)
    return std::nullopt;
  const pid_t child = ::fork();
  if (child < 0) {
    ::close(ends[0]);
    ::close(ends[1]);
    return std::nullopt;
  }
  if (child == 0) {
    ::close(ends[0]);
    // A report that is not fully written in one call counts as failure, and _exit skips the atexit
    // handlers and stdio flushing inherited from the parent.
    const QByteArray report = AWork();
    const bool sent = ::write(ends[1], report.constData(), size_t(report.size())) == report.size();
    ::_exit(sent ? 0 : 1);
  }
  ::close(ends[1]);
  QElapsedTimer timer;
  timer.start();
  QByteArray report;
  char buffer[4096];
  bool ended = false;
  for (;;) {
    pollfd ready{ends[0], POLLIN, 0};
    // Each wait gets only the time that is left, so the whole read is bounded by ATimeoutMs; a
    // poll that times out or fails ends the reading.
    const qint64 left = ATimeoutMs - timer.elapsed();
    if (left <= 0 || ::poll(&ready, 1, int(left)) <= 0)
      break;
    const ssize_t got = ::read(ends[0], buffer, sizeof buffer);
    ended = got == 0;
    if (got <= 0)
      break;
    report.append(buffer, got);
  }
  ::close(ends[0]);
  // Only end of file counts as the child having finished. Otherwise it is killed so that waitpid
  // cannot block, and the killed child then fails the exit check.
  if (!ended)
    ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return std::nullopt;
  return report;
}

// For pid 1234567 this gives 2147000000 + 34567 = 2147034567.
uid_t AnotherUserId() { return 2147000000 + uid_t(::getpid() % 100000); }

// Supplementary groups are cleared and the group is set before the user, since once the user id is
// dropped the process can no longer change them.
bool BecomeUser(uid_t AId) {
  return ::setgroups(0, nullptr) == 0 && ::setresgid(AId, AId, AId) == 0 && ::setresuid(AId, AId, AId) == 0;
}
