#include "records/CProgramState.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <system_error>
#include <thread>
#include <time.h>
#include <unistd.h>

namespace {
// Where the program stands in its ending, in this order; only the routines below name the states.
enum TState : int {
  stRunning,
  stSignalled, // a signal asked for the close and the main thread has not carried it out yet
  stClosing,   // the main window's close runs
  stClosed,    // the window has closed
  stEndsItself,
};
std::atomic<int> GState{stRunning};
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
using TMs = std::chrono::milliseconds;
std::atomic<long long> GCapMs{KCloseCap.count()};
// When the first close signal came, in steady-clock milliseconds; 0 while none has.
std::atomic<long long> GAskedAtMs{0};
// Removing the locks at an end that cannot wait for the main thread: on a disk that no longer
// answers the lock stays, as after a crash.
constexpr auto KLockRemovalWait = 1s;
// How often the close thread looks for a signal that no handler has run for, before the first (an
// idle program wakes for it only once a second), and whether a piece of work to finish runs, after
// it.
constexpr int KSignalLookMs = 1000;
constexpr int KWorkLookMs = 100;

long long SteadyMs() {
  return std::chrono::duration_cast<TMs>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The handler writes each close signal's number here; the close thread reads it.
int GSignalRead = -1;
int GSignalWrite = -1;
void (*GWake)() = nullptr;

void NoteSignal(int ASignal) {
  const int savedErrno = errno;
  const auto byte = static_cast<unsigned char>(ASignal);
  // A full pipe already holds a request: one more is not needed.
  [[maybe_unused]] const ssize_t written = ::write(GSignalWrite, &byte, 1);
  errno = savedErrno;
}

void IgnoreSignal(int) {}

// The close signals whose handler is ours.
sigset_t GCloseSignals;

// The next close signal within AWaitMs; 0 when none came. A signal the kernel gave to a thread that
// cannot run its handler now (the main thread in a call on a disk that no longer answers, which
// only a fatal signal would wake) stays pending for the process: it is taken here instead, where
// the thread looks.
int NextSignal(int AWaitMs) {
  pollfd wait{GSignalRead, POLLIN, 0};
  const int ready = ::poll(&wait, 1, AWaitMs);
  unsigned char byte = 0;
  if (ready > 0 && ::read(GSignalRead, &byte, 1) == 1)
    return byte;
  const timespec now{0, 0};
  const int pending = ::sigtimedwait(&GCloseSignals, nullptr, &now);
  return pending > 0 ? pending : 0;
}

// Ends the program now, as the signal ASignal does by default, its locks removed first unless the
// program is ending itself (which keeps them). The removal is not waited for beyond
// KLockRemovalWait: a timer made now sends the signal itself then, which ends the program whatever
// the removal waits for, and needs no thread (a process limit may leave none to make).
[[noreturn]] void EndNow(int ASignal) {
  struct sigaction defaultAction {};
  defaultAction.sa_handler = SIG_DFL;
  ::sigaction(ASignal, &defaultAction, nullptr);
  if (!EndsItself()) {
    sigevent event{};
    event.sigev_notify = SIGEV_SIGNAL;
    event.sigev_signo = ASignal;
    timer_t timer{};
    const itimerspec when{{0, 0}, {std::chrono::duration_cast<std::chrono::seconds>(KLockRemovalWait).count(), 0}};
    if (::timer_create(CLOCK_MONOTONIC, &event, &timer) != 0 || ::timer_settime(timer, 0, &when, nullptr) != 0)
      ::alarm(1);
    RemoveOwnLocksNow();
  }
  ::raise(ASignal);
  ::_exit(128 + ASignal);
}

void TakeCloseSignals() {
  int first = 0;
  while ((first = NextSignal(KSignalLookMs)) <= 0) {
  }
  // The first asks for the close; windows from now on go unanswered.
  SignalClose();
  if (GWake)
    GWake();
  const long long asked = GAskedAtMs.load();
  long long looked = asked;
  TMs workTime{0};
  for (bool later = false;;) {
    const long long now = SteadyMs();
    const bool working = WorkToFinishUnderway();
    if (working)
      workTime += TMs(now - looked);
    looked = now;
    if (WhenToEnd(TMs(now - asked), workTime, working, later) != TEndNow::enNotYet)
      EndNow(first);
    const int next = NextSignal(KWorkLookMs);
    later = next > 0 && SteadyMs() - asked >= KSameRequest.count();
  }
}

// exit() from anywhere (Qt ends the program so when the X server goes away) still removes our
// locks; after a close there are none noted.
void RemoveOwnLocksAtExit() {
  if (!EndsItself())
    RemoveOwnLocksNow();
}
} // namespace

TEndNow WhenToEnd(TMs AElapsed, TMs AWorkTime, bool AWorkUnderway, bool ALaterRequest) {
  if (AElapsed >= TMs(GCapMs.load()))
    return TEndNow::enCap;
  if (AWorkUnderway)
    return TEndNow::enNotYet;
  if (ALaterRequest)
    return TEndNow::enLaterRequest;
  if (AElapsed - AWorkTime >= KCloseDeadline)
    return TEndNow::enDeadline;
  return TEndNow::enNotYet;
}

void SetCloseCap(TMs ACap) { GCapMs.store(ACap.count()); }

bool ChangeMustGiveUp() {
  const long long asked = GAskedAtMs.load();
  return asked != 0 && SteadyMs() - asked >= GCapMs.load() - GCapMs.load() / 6;
}

void NewRun() {
  GBySignal.store(false);
  GAskedAtMs.store(0);
  GState.store(stRunning);
}

bool SignalClose() {
  long long never = 0;
  GAskedAtMs.compare_exchange_strong(never, SteadyMs());
  GBySignal.store(true);
  int expected = stRunning;
  return GState.compare_exchange_strong(expected, stSignalled);
}

bool CloseToCarryOut() { return GState.load() == stSignalled; }
void BeginClose() { GState.store(stClosing); }
void EndClose() { GState.store(stClosed); }
void EndItself() { GState.store(stEndsItself); }
bool EndsItself() { return GState.load() == stEndsItself; }
bool CloseBegun() { return GState.load() > stSignalled; }
bool MaySend() { return GState.load() == stRunning; }
bool MayWait() { return GState.load() == stRunning; }

bool MayOpenWindows() { return !GBySignal.load(); }

bool MustAbandon() { return GState.load() >= stClosed; }

TWorkToFinish::TWorkToFinish() { ++GWorkToFinish; }
TWorkToFinish::~TWorkToFinish() { --GWorkToFinish; }
bool WorkToFinishUnderway() { return GWorkToFinish.load() > 0; }

namespace {
// Drops the user's input while a wait lets the window's events go on: a click or a key must not
// start a handler in the middle of the one that waits. The close button is no input here.
struct TInputDropped : QObject {
  bool eventFilter(QObject *, QEvent *AEvent) override {
    return AEvent->isInputEvent() || AEvent->type() == QEvent::Shortcut ||
           AEvent->type() == QEvent::ShortcutOverride;
  }
};
} // namespace

void WaitHearingTheClose(TMs AFor) {
  QCoreApplication *app = QCoreApplication::instance();
  if (app && QThread::currentThread() == app->thread()) {
    QEventLoop loop;
    QTimer::singleShot(AFor, &loop, &QEventLoop::quit);
    TInputDropped dropped;
    app->installEventFilter(&dropped);
    // A loop that the application's end has already told to quit returns at once.
    const int ended = loop.exec();
    app->removeEventFilter(&dropped);
    if (ended == 0)
      return;
  }
  std::this_thread::sleep_for(AFor);
}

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
  struct sigaction nothing {};
  nothing.sa_handler = &IgnoreSignal;
  nothing.sa_flags = SA_RESTART;
  ::sigaction(SIGXFSZ, &nothing, nullptr);
  ::sigaction(SIGPIPE, &nothing, nullptr);
  static bool atExit = false;
  if (!atExit)
    atExit = std::atexit(RemoveOwnLocksAtExit) == 0;
  if (GSignalRead < 0) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
      return false;
    ::fcntl(fds[1], F_SETFL, ::fcntl(fds[1], F_GETFL) | O_NONBLOCK);
    GSignalRead = fds[0];
    GSignalWrite = fds[1];
  }
  // A signal the program was started to ignore (nohup, a background job's SIGINT) stays ignored.
  sigemptyset(&GCloseSignals);
  for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
    struct sigaction before {};
    if (::sigaction(signal, nullptr, &before) != 0 || before.sa_handler != SIG_IGN)
      sigaddset(&GCloseSignals, signal);
  }
  try {
    std::thread(TakeCloseSignals).detach();
  } catch (const std::system_error &) {
    // Without the thread the signals keep their default action: the program ends at once.
    return false;
  }
  struct sigaction note {};
  note.sa_handler = &NoteSignal;
  note.sa_flags = SA_RESTART;
  for (const int signal : {SIGTERM, SIGHUP, SIGINT})
    if (sigismember(&GCloseSignals, signal))
      ::sigaction(signal, &note, nullptr);
  return true;
}
