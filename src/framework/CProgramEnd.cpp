#include "framework/CProgramEnd.h"

#include "framework/CApplication.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QWidget>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace {
// How long a close asked for by a signal may take before the program ends without it. A log-out
// waits a few seconds before it kills what is left, and a kill would leave the lock behind.
constexpr unsigned KCloseDeadlineSeconds = 5;

// The handler's write end wakes the message loop through the read end.
int GWakeRead = -1;
std::atomic<int> GWakeWrite{-1};
// The signal that asked for the close; the deadline ends the program as that signal would have.
std::atomic<int> GCloseSignal{0};

// Ends the program at once, as the signal ASignal does by default, its lock files removed first.
// Only async-signal-safe calls.
void EndNow(int ASignal) {
  // A program that ends itself leaves its lock as it is.
  if (ProgramEnd() != TProgramEnd::peTerminated)
    RemoveOwnLocksNow();
  ::signal(ASignal, SIG_DFL);
  ::raise(ASignal); // delivered when this handler returns
  ::sigset_t set;
  ::sigemptyset(&set);
  ::sigaddset(&set, ASignal);
  ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
  ::_exit(128 + ASignal);
}

extern "C" void CloseSignalHandler(int ASignal) {
  const int savedErrno = errno;
  if (!SignalClose()) {
    // A second request: the first has had its chance.
    EndNow(ASignal);
  }
  GCloseSignal.store(ASignal);
  ::alarm(KCloseDeadlineSeconds);
  const int fd = GWakeWrite.load();
  if (fd >= 0) {
    // A full pipe already wakes the loop: a byte that does not fit is not needed.
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
  }
  errno = savedErrno;
}

extern "C" void CloseDeadlineHandler(int) {
  // A return or a grant under way is let finish: its answer is what the close must not lose. Its
  // own time-out bounds the wait.
  if (WorkToFinishUnderway()) {
    ::alarm(1);
    return;
  }
  const int signal = GCloseSignal.load();
  EndNow(signal > 0 ? signal : SIGTERM);
}

void DeliverPendingClose() {
  if (ProgramEnd() == TProgramEnd::peSignalled)
    CloseProgram();
}

bool Ending() {
  const TProgramEnd state = ProgramEnd();
  return state == TProgramEnd::peClosed || state == TProgramEnd::peTerminated;
}

// What a window would have said: a message box's text, or the texts of a dialog's labels.
QString WindowText(QDialog &ADialog) {
  if (auto *box = qobject_cast<QMessageBox *>(&ADialog))
    return box->text();
  QStringList texts;
  for (QLabel *label : ADialog.findChildren<QLabel *>())
    if (!label->text().isEmpty())
      texts << label->text();
  return texts.join(QLatin1Char(' '));
}

int ExecDialog(QDialog &ADialog) { return ADialog.exec(); }
} // namespace

void AbandonIfEnding() {
  DeliverPendingClose();
  if (Ending())
    throw EAbandon();
}

int ExecModal(QDialog &ADialog) { return ExecModal(ADialog, &ExecDialog); }

int ExecModal(QDialog &ADialog, int (*AExec)(QDialog &)) {
  AbandonIfEnding();
  if (ProgramEnd() == TProgramEnd::peClosingForSignal) {
    QString text = WindowText(ADialog);
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QString title = ADialog.windowTitle();
    std::fputs(((title.isEmpty() ? QString() : title + QStringLiteral(": ")) + text + QLatin1Char('\n'))
                   .toLocal8Bit()
                   .constData(),
               stderr);
    std::fflush(stderr);
    return QDialog::Rejected;
  }
  const int result = AExec(ADialog);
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
  // A request while the close runs (a message of the close itself) adds nothing to it.
  if (CloseBegun())
    return;
  const TProgramEnd state = ProgramEnd();
  if (QWidget *form = ApplicationMainForm()) {
    form->close();
  } else {
    SetProgramEnd(state == TProgramEnd::peSignalled ? TProgramEnd::peClosingForSignal : TProgramEnd::peClosing);
    CloseModalWindows();
    SetProgramEnd(TProgramEnd::peClosed);
  }
  // Also ends the loops of windows that would not close, and a run whose window was never shown.
  QCoreApplication::exit(0);
}

void InstallCloseSignals() {
  if (GWakeRead >= 0 || !QCoreApplication::instance())
    return;
  // A write beyond the file size limit fails with its error (EFBIG) instead of ending the program
  // where it stands, lock and all.
  ::signal(SIGXFSZ, SIG_IGN);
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
  // A signal the program was started to ignore (nohup, a background job's SIGINT) stays ignored.
  std::vector<int> caught;
  for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
    struct sigaction before {};
    if (::sigaction(signal, nullptr, &before) != 0 || before.sa_handler != SIG_IGN)
      caught.push_back(signal);
  }
  if (caught.empty())
    return;
  struct sigaction action {};
  action.sa_handler = CloseSignalHandler;
  action.sa_flags = SA_RESTART;
  // Neither handler runs inside the other: the deadline never meets a half-taken request.
  sigemptyset(&action.sa_mask);
  sigaddset(&action.sa_mask, SIGALRM);
  for (const int signal : caught)
    sigaddset(&action.sa_mask, signal);
  for (const int signal : caught)
    ::sigaction(signal, &action, nullptr);
  struct sigaction deadline = action;
  deadline.sa_handler = CloseDeadlineHandler;
  ::sigaction(SIGALRM, &deadline, nullptr);
}
