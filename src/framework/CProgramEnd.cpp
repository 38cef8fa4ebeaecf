#include "framework/CProgramEnd.h"

#include "framework/CApplication.h"

#include <QApplication>
#include <QDialog>
#include <QSocketNotifier>
#include <QWidget>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {
bool GEnding = false;

// A close asked for by a signal and not carried out yet. The handler may only touch lock-free
// atomics and write(); the main thread takes the request.
std::atomic<bool> GCloseSignalled{false};
static_assert(std::atomic<bool>::is_always_lock_free);
// The handler's write end wakes the message loop through the read end.
int GWakeRead = -1;
std::atomic<int> GWakeWrite{-1};

extern "C" void CloseSignalHandler(int) {
  const int savedErrno = errno;
  GCloseSignalled.store(true);
  const int fd = GWakeWrite.load();
  if (fd >= 0) {
    // A full pipe already wakes the loop: a byte that does not fit is not needed.
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
  }
  errno = savedErrno;
}

void DeliverPendingClose() {
  if (GCloseSignalled.exchange(false))
    CloseProgram();
}
} // namespace

void SetApplicationEnding(bool AEnding) { GEnding = AEnding; }

void AbandonIfEnding() {
  DeliverPendingClose();
  if (GEnding)
    throw EAbandon();
}

int ExecModal(QDialog &ADialog) {
  AbandonIfEnding();
  const int result = ADialog.exec();
  AbandonIfEnding();
  return result;
}

void CloseModalWindows() {
  QWidget *closed = nullptr;
  while (QWidget *modal = QApplication::activeModalWidget()) {
    // A window that keeps itself open (a message box without a cancel button) stops the round,
    // and so do the windows below it: asking it again would never end. Ending the message loop
    // ends their loops all the same.
    if (modal == closed || !modal->close())
      break;
    closed = modal;
  }
}

void CloseProgram() {
  // A second request while the close runs (a second signal, a message of the close itself) adds
  // nothing to it.
  static bool closing = false;
  if (closing)
    return;
  closing = true;
  if (QWidget *form = ApplicationMainForm())
    form->close();
  else
    CloseModalWindows();
  closing = false;
  // Also ends the loops of windows that would not close, and a run whose window was never shown.
  QCoreApplication::exit(0);
}

void InstallCloseSignals() {
  if (GWakeRead >= 0 || !QCoreApplication::instance())
    return;
  int fds[2];
  // Without the pipe the signals keep their default action: the program ends at once.
  if (::pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0)
    return;
  GWakeRead = fds[0];
  GWakeWrite.store(fds[1]);
  auto *notifier = new QSocketNotifier(GWakeRead, QSocketNotifier::Read, QCoreApplication::instance());
  QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
    char buffer[64];
    while (::read(GWakeRead, buffer, sizeof buffer) > 0) {
    }
    RunGuarded([] { DeliverPendingClose(); });
  });
  struct sigaction action {};
  action.sa_handler = CloseSignalHandler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
    // A signal the program was started to ignore (nohup, a background job's SIGINT) stays ignored.
    struct sigaction before {};
    if (::sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN)
      continue;
    ::sigaction(signal, &action, nullptr);
  }
}
