#include "framework/CProgramEnd.h"

#include "framework/CApplication.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QWidget>

#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {
// The signal thread wakes the message loop through this pipe: the write end is all it touches, so
// it never meets an application object that is going.
int GWakeRead = -1;
std::atomic<int> GWakeWrite{-1};

void WakeMainThread() {
  const int fd = GWakeWrite.load();
  if (fd >= 0) {
    // A full pipe already wakes the loop: a byte that does not fit is not needed.
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
  }
}

void DeliverPendingClose() {
  if (CloseToCarryOut())
    CloseProgram();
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
  if (MustAbandon())
    throw EAbandon();
}

int ExecModal(QDialog &ADialog) { return ExecModal(ADialog, &ExecDialog); }

int ExecModal(QDialog &ADialog, int (*AExec)(QDialog &)) {
  // Nobody may be there to answer: what the window says is kept where a log-out's close can be
  // read, before anything else, also when the handler is then abandoned (a return's receipt).
  if (!MayOpenWindows()) {
    QString text = WindowText(ADialog);
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QString title = ADialog.windowTitle();
    std::fputs(((title.isEmpty() ? QString() : title + QStringLiteral(": ")) + text + QLatin1Char('\n'))
                   .toLocal8Bit()
                   .constData(),
               stderr);
    std::fflush(stderr);
    AbandonIfEnding();
    return QDialog::Rejected;
  }
  AbandonIfEnding();
  // A window that the close shut, or whose loop the close ended, abandons its caller. One the user
  // answered before a close began lets the caller go on to its next step, which the close then
  // meets: a request is not sent, a window says its text where it can be read (a return's answer
  // is still told when a signal's close runs between the return's window and its message).
  bool answered = false;
  const QMetaObject::Connection finished =
      QObject::connect(&ADialog, &QDialog::finished, [&answered] { answered = !CloseBegun(); });
  const int result = AExec(ADialog);
  QObject::disconnect(finished);
  if (MustAbandon() && !answered)
    throw EAbandon();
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
  if (QWidget *form = ApplicationMainForm()) {
    form->close();
  } else {
    BeginClose();
    CloseModalWindows();
    EndClose();
  }
  // Also ends the loops of windows that would not close, and a run whose window was never shown.
  QCoreApplication::exit(0);
}

void InstallCloseSignals() {
  if (GWakeRead >= 0 || !QCoreApplication::instance())
    return;
  int fds[2];
  if (::pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0)
    return;
  GWakeRead = fds[0];
  auto *notifier = new QSocketNotifier(GWakeRead, QSocketNotifier::Read, QCoreApplication::instance());
  QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
    char buffer[64];
    while (::read(GWakeRead, buffer, sizeof buffer) > 0) {
    }
    RunGuarded([] { DeliverPendingClose(); });
  });
  GWakeWrite.store(fds[1]);
  // A signal taken before the loop could be woken is carried out as soon as the loop runs.
  WakeMainThread();
}

bool StartCloseSignals() { return StartCloseSignalThread(&WakeMainThread); }
