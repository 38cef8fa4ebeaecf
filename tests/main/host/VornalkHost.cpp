// The program's own main block with a test hand on it, run as a separate process by the tests of
// tests/main. It answers modal windows and reports them on standard output, one line each:
//
//   MODAL <objectName>|<window title>|<texts of its labels, joined by " / ">
//
// and answers with the buttons listed in VORNALK_HOST_ANSWERS (comma-separated, used in order;
// a window without a listed answer is closed as by its close box; the answer "hold" leaves the
// window open; "A+B" clicks A, then B). VORNALK_HOST_CLIPBOARD, when set, is put on the clipboard
// at the start. "RUNNING" is printed once the start-up has finished; the line "close" on standard
// input closes the main window as the user would, "title" prints its caption, "shown" prints its
// visible page, "menu <id>" clicks that side-menu entry, "stubborn" opens a question that its close
// box cannot close and "stall" keeps the main thread busy for a minute.
#include "framework/CApplication.h"
#include "framework/CProgramEnd.h"
#include "main/CMain.h"
#include "mainwindow/CMainForm.h"
#include "mainwindow/CMainForm_Menu.h"
#include "support/ModalDriver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QSocketNotifier>
#include <QStackedWidget>
#include <QTimer>
#include <cstdio>
#include <unistd.h>

namespace {

void Say(const QString &ALine) {
  std::fputs((ALine + QLatin1Char('\n')).toUtf8().constData(), stdout);
  std::fflush(stdout);
}

// Prints "PAINTED" when the main window is first painted (a paint event reaches it or one of its
// widgets), at that moment, whatever the main thread does next; then goes.
class TPaintWatch : public QObject {
public:
  using QObject::QObject;
  bool eventFilter(QObject *AWatched, QEvent *AEvent) override {
    if (AEvent->type() == QEvent::Paint && AWatched->isWidgetType() && ApplicationMainForm() &&
        static_cast<QWidget *>(AWatched)->window() == ApplicationMainForm()) {
      Say(QStringLiteral("PAINTED"));
      deleteLater();
      qApp->removeEventFilter(this);
    }
    return false;
  }
};

void InstallHand() {
  qApp->installEventFilter(new TPaintWatch(qApp));
  // VORNALK_HOST_PAUSE set: once the application object is being made (after the start's check of
  // the threads), "PAUSED" is printed and the program waits for a line on standard input.
  if (qEnvironmentVariableIsSet("VORNALK_HOST_PAUSE")) {
    Say(QStringLiteral("PAUSED"));
    char c = 0;
    while (::read(STDIN_FILENO, &c, 1) == 1 && c != '\n') {
    }
  }
  auto *timer = new QTimer(qApp);
  auto answers = std::make_shared<QStringList>(
      qEnvironmentVariable("VORNALK_HOST_ANSWERS").split(QLatin1Char(','), Qt::SkipEmptyParts));
  auto lastModal = std::make_shared<QPointer<QWidget>>();
  auto saidRunning = std::make_shared<bool>(false);
  QObject::connect(timer, &QTimer::timeout, qApp, [=] {
    if (auto *form = qobject_cast<TMainForm *>(ApplicationMainForm()); form && form->Running() && !*saidRunning) {
      *saidRunning = true;
      Say(QStringLiteral("RUNNING"));
    }
    QWidget *modal = QApplication::activeModalWidget();
    if (!modal || modal == *lastModal)
      return;
    *lastModal = modal;
    QStringList texts;
    for (QLabel *label : modal->findChildren<QLabel *>())
      if (!label->text().isEmpty())
        texts << label->text().replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    Say(QStringLiteral("MODAL %1|%2|%3").arg(modal->objectName(), modal->windowTitle(), texts.join(QStringLiteral(" / "))));
    QPointer<QWidget> target = modal;
    const QString answer = answers->isEmpty() ? QString() : answers->takeFirst();
    if (answer == QLatin1String("hold"))
      return;
    QTimer::singleShot(0, qApp, [target, answer] {
      if (!target)
        return;
      if (answer.isEmpty()) {
        target->close();
        return;
      }
      for (const QString &name : answer.split(QLatin1Char('+')))
        if (QAbstractButton *button = target ? FindButton(target, name) : nullptr)
          button->click();
    });
  });
  timer->start(20);
  if (const QString text = qEnvironmentVariable("VORNALK_HOST_CLIPBOARD"); !text.isEmpty())
    QGuiApplication::clipboard()->setText(text);

  auto *input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, qApp);
  QObject::connect(input, &QSocketNotifier::activated, qApp, [input] {
    char buffer[256];
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n <= 0) {
      input->setEnabled(false);
      return;
    }
    for (const QByteArray &line : QByteArray(buffer, int(n)).split('\n')) {
      QWidget *form = ApplicationMainForm();
      if (line == "close" && form)
        form->close();
      else if (line == "title" && form)
        Say(QStringLiteral("TITLE ") + form->windowTitle());
      else if (line.startsWith("menu ") && form)
        MainForm_Menu->Click(line.mid(5).toInt());
      else if (line == "stubborn") {
        QTimer::singleShot(0, qApp, [] {
          // Two answers, and neither is one that Escape or the close box would mean.
          QMessageBox box(QMessageBox::Question, QStringLiteral("Stubborn"), QStringLiteral("Stay?"),
                          QMessageBox::Yes | QMessageBox::YesToAll, ApplicationMainForm());
          box.setObjectName(QStringLiteral("StubbornBox"));
          box.setEscapeButton(static_cast<QAbstractButton *>(nullptr));
          RunGuarded([&box] { ExecModal(box); });
        });
      } else if (line == "stall")
        QTimer::singleShot(0, qApp, [] {
          Say(QStringLiteral("STALLING"));
          // A signal cuts a sleep short; the minute is kept all the same.
          QElapsedTimer busy;
          busy.start();
          while (busy.elapsed() < 60000)
            ::usleep(10000);
        });
      else if (line == "shown" && form)
        Say(QStringLiteral("SHOWN ") +
            form->findChild<QStackedWidget *>(QStringLiteral("MainCardPanel"))->currentWidget()->objectName());
    }
  });
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(InstallHand)

int main(int argc, char *argv[]) { return VornalkMain(argc, argv); }
