#include "records/CProgramState.h"

#include <QFile>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <pthread.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace {
std::atomic<int> GState{int(TProgramEnd::peRunning)};
static_assert(std::atomic<int>::is_always_lock_free);
std::atomic<bool> GBySignal{false};
std::atomic<int> GWorkToFinish{0};

// The noted locks. Whoever removes them takes a copy under the mutex, which is never held across a
// file call: a main thread stuck on a disk never keeps the signal thread from the copy. Never
// destroyed: the signal thread may still read them while the program's statics go.
struct TNotedLocks {
  std::mutex Mutex;
  QList<QByteArray> Paths;
  QByteArray Text;
};
TNotedLocks &NotedLocks() {
  static auto *noted = new TNotedLocks;
  return *noted;
}

using namespace std::chrono_literals;
// How long a close asked for by a signal may take before the program ends without it. A log-out
// waits a few seconds before it kills what is left, and a kill would leave the lock behind.
constexpr auto KCloseDeadline = 5s;
// A piece of work to finish holds the deadline, but the program ends at the latest this long after
// the signal: a request has its own time-out, a store on a disk that no longer answers has none,
// and the program must end before the system's own kill (a log-out's or shut-down's, after about a
// minute and a half).
constexpr auto KLongestWorkWait = 60s;
// Removing the locks at an end that cannot wait for the main thread: on a disk that no longer
// answers the lock stays, as after a crash.
constexpr auto KLockRemovalWait = 1s;
// How often the deadline looks whether a piece of work to finish runs.
constexpr auto KWorkLook = 100ms;

sigset_t GCloseSignals;
void (*GWake)() = nullptr;

// Removes the noted locks on a thread of its own, waiting for it at most KLockRemovalWait: a file
// call on a dead disk never returns. The waiting state is static: the thread may outlive this call,
// never the process.
void RemoveOwnLocksWithin() {
  static std::mutex mutex;
  static std::condition_variable done;
  static bool removed = false;
  try {
    std::thread([] {
      RemoveOwnLocksNow();
      const std::lock_guard lock(mutex);
      removed = true;
      done.notify_all();
    }).detach();
  } catch (const std::system_error &) {
    // No thread to spare (a process limit): the removal runs here, unbounded.
    RemoveOwnLocksNow();
    return;
  }
  std::unique_lock lock(mutex);
  done.wait_for(lock, KLockRemovalWait, [] { return removed; });
}

// Ends the program now, as the signal ASignal does by default, its locks removed first unless the
// program is ending itself (which keeps them).
[[noreturn]] void EndNow(int ASignal) {
  if (ProgramEnd() != TProgramEnd::peTerminated)
    RemoveOwnLocksWithin();
  struct sigaction defaultAction {};
  defaultAction.sa_handler = SIG_DFL;
  ::sigaction(ASignal, &defaultAction, nullptr);
  sigset_t one;
  sigemptyset(&one);
  sigaddset(&one, ASignal);
  ::pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
  ::raise(ASignal);
  ::_exit(128 + ASignal);
}

void TakeCloseSignals() {
  int first = 0;
  while (::sigwait(&GCloseSignals, &first) != 0 || first <= 0) {
  }
  // The first asks for the close; windows from now on go unanswered.
  SignalClose();
  if (GWake)
    GWake();
  // The time a piece of work to finish takes does not count against the close: when it is done,
  // the close has what was left of its deadline.
  const auto asked = std::chrono::steady_clock::now();
  auto deadline = asked + KCloseDeadline;
  auto looked = asked;
  for (;;) {
    const auto now = std::chrono::steady_clock::now();
    if (WorkToFinishUnderway())
      deadline += now - looked;
    looked = now;
    if (now >= deadline || now >= asked + KLongestWorkWait)
      EndNow(first);
    const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(
                          std::min<std::chrono::nanoseconds>(deadline - now, KWorkLook))
                          .count();
    const timespec wait{time_t(left / 1000000000), long(left % 1000000000)};
    // A second request: the first has had its chance.
    if (const int second = ::sigtimedwait(&GCloseSignals, nullptr, &wait); second > 0)
      EndNow(second);
  }
}

// exit() from anywhere (Qt ends the program so when the X server goes away) still removes our
// locks; after a close there are none noted.
void RemoveOwnLocksAtExit() {
  if (ProgramEnd() != TProgramEnd::peTerminated)
    RemoveOwnLocksNow();
}
} // namespace

TProgramEnd ProgramEnd() { return TProgramEnd(GState.load()); }

void SetProgramEnd(TProgramEnd AState) {
  if (AState == TProgramEnd::peRunning)
    GBySignal.store(false);
  GState.store(int(AState));
}

bool SignalClose() {
  GBySignal.store(true);
  int expected = int(TProgramEnd::peRunning);
  return GState.compare_exchange_strong(expected, int(TProgramEnd::peSignalled));
}

bool CloseBegun() {
  const TProgramEnd state = ProgramEnd();
  return state != TProgramEnd::peRunning && state != TProgramEnd::peSignalled;
}

bool MaySend() { return GState.load() == int(TProgramEnd::peRunning); }

bool MayWait() { return GState.load() == int(TProgramEnd::peRunning); }

bool MayOpenWindows() { return !GBySignal.load(); }

bool MustAbandon() {
  const TProgramEnd state = ProgramEnd();
  return state == TProgramEnd::peClosed || state == TProgramEnd::peTerminated;
}

TWorkToFinish::TWorkToFinish() { ++GWorkToFinish; }
TWorkToFinish::~TWorkToFinish() { --GWorkToFinish; }
bool WorkToFinishUnderway() { return GWorkToFinish.load() > 0; }

void NoteOwnLocks(const QStringList &APaths, const QByteArray &AText) {
  QList<QByteArray> paths;
  for (const QString &path : APaths)
    paths << QFile::encodeName(path);
  TNotedLocks &noted = NotedLocks();
  const std::lock_guard lock(noted.Mutex);
  noted.Paths = paths;
  noted.Text = AText;
}

void RemoveOwnLocksNow() {
  QList<QByteArray> paths;
  QByteArray text;
  {
    TNotedLocks &noted = NotedLocks();
    const std::lock_guard lock(noted.Mutex);
    paths = noted.Paths;
    text = noted.Text;
  }
  const int savedErrno = errno;
  for (const QByteArray &path : paths) {
    // Never a lock that another program has taken since: only one that still holds our text.
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
      continue;
    QByteArray found(text.size() + 1, '\0');
    qsizetype size = 0;
    for (ssize_t n; size < found.size() && (n = ::read(fd, found.data() + size, size_t(found.size() - size))) > 0;)
      size += n;
    ::close(fd);
    if (size == text.size() && found.startsWith(text))
      ::unlink(path.constData());
  }
  errno = savedErrno;
}

bool StartCloseSignalThread(void (*AWake)()) {
  GWake = AWake;
  // A write beyond the file size limit fails with its error (EFBIG), and one to a pipe whose reader
  // has gone (standard error through `| tee` at a log-out) with EPIPE, instead of ending the
  // program where it stands, lock and all.
  ::signal(SIGXFSZ, SIG_IGN);
  ::signal(SIGPIPE, SIG_IGN);
  static bool atExit = false;
  if (!atExit)
    atExit = std::atexit(RemoveOwnLocksAtExit) == 0;
  // A signal the program was started to ignore (nohup, a background job's SIGINT) stays ignored.
  sigemptyset(&GCloseSignals);
  bool any = false;
  for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
    struct sigaction before {};
    if (::sigaction(signal, nullptr, &before) != 0 || before.sa_handler != SIG_IGN) {
      sigaddset(&GCloseSignals, signal);
      any = true;
    }
  }
  if (!any)
    return true;
  sigset_t before;
  ::pthread_sigmask(SIG_BLOCK, &GCloseSignals, &before);
  try {
    std::thread(TakeCloseSignals).detach();
  } catch (const std::system_error &) {
    // Without the thread the signals keep their default action: the program ends at once.
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return false;
  }
  return true;
}
