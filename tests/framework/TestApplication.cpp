// The application object: the general error report (the error box shows, the handler is
// abandoned, the loop goes on) and the private messages posted between windows.
#include "framework/CApplication.h"
#include "framework/CShared_Window.h"
#include "records/CShared_Types.h"
#include "support/ModalDriver.h"

#include <QDialog>
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <stdexcept>

namespace {
// A custom event type in Qt's user range, so it cannot clash with the types Qt or the posted
// messages use.
constexpr int KThrowMessage = QEvent::User + 1;

// Records the posted messages it receives; KThrowMessage makes its handler fail half-way.
class TReceiver : public QObject {
public:
  QList<QList<qintptr>> FReceived;
  // Set only on the line after the throw; the first test checks it stays false, which shows the
  // handler stops at the throw.
  bool FAfterThrow = false;

  // The exception thrown here leaves event() itself, so the application must catch it, show the
  // error box and keep the loop running.
  bool event(QEvent *AEvent) override {
    if (AEvent->type() == KThrowMessage) {
      throw EVornalkError(QStringLiteral("The file could not be read."));
      FAfterThrow = true;
    }
    if (AEvent->type() == WM_AFTER_SHOW || AEvent->type() == WM_MAIN_FORM_ACTION) {
      auto *m = static_cast<TPostedMessage *>(AEvent);
      // Each message is kept as its type, WParam and LParam, the form the tests compare against.
      FReceived.append({AEvent->type(), m->WParam, m->LParam});
      return true;
    }
    return QObject::event(AEvent);
  }
};

// Answers the next error box and keeps its text.
void AnswerErrorBox(ModalDriver &ADriver, QString &AText) {
  ADriver.Then(QStringLiteral("MessageDialog"), [&AText](QWidget *w) {
    // Text and title are joined with '|' so one comparison checks both, e.g. "The file could not
    // be read.|Vornalk".
    AText = w->property("text").toString() + QLatin1Char('|') + w->windowTitle();
    FindButton(w, QStringLiteral("OK"))->click();
  });
}
} // namespace

class TestApplication : public QObject {
  Q_OBJECT
private slots:
  void failingPostedHandlerIsReportedAndTheLoopGoesOn() {
    TReceiver receiver;
    ModalDriver driver;
    QString shown;
    AnswerErrorBox(driver, shown);
    // The failing event is posted before WM_AFTER_SHOW, so receiving WM_AFTER_SHOW proves the loop
    // went on after the failure.
    QCoreApplication::postEvent(&receiver, new QEvent(QEvent::Type(KThrowMessage)));
    PostMessageTo(&receiver, WM_AFTER_SHOW, 0, 0);
    QTRY_COMPARE(receiver.FReceived.size(), 1);
    QVERIFY2(driver.Done(), qPrintable(driver.Failure()));
    QCOMPARE(shown, QStringLiteral("The file could not be read.|Vornalk"));
    QVERIFY(!receiver.FAfterThrow);
  }

  void guardedSlotsReportEveryKindOfError_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");
    // Kind picks what the slot throws: 0 the program's own error (its text shown), 1 a standard
    // exception (its what() shown), 2 anything else (a general text).
    QTest::newRow("program error") << 0 << "CSV variable not found.";
    QTest::newRow("standard exception") << 1 << "bad thing";
    QTest::newRow("anything else") << 2 << "An unexpected error occurred.";
  }
  void guardedSlotsReportEveryKindOfError() {
    QFETCH(int, kind);
    QFETCH(QString, text);
    QPushButton button(QStringLiteral("Go"));
    bool finished = false;
    // Guarded wraps the slot so any exception from it is reported in the error box.
    QObject::connect(&button, &QPushButton::clicked, &button, Guarded([&] {
                       if (kind == 0)
                         throw EVornalkError(QStringLiteral("CSV variable not found."));
                       if (kind == 1)
                         throw std::runtime_error("bad thing");
                       throw 42;
                       finished = true;
                     }));
    ModalDriver driver;
    QString shown;
    AnswerErrorBox(driver, shown);
    button.click();
    QVERIFY2(driver.Done(), qPrintable(driver.Failure()));
    QCOMPARE(shown, text + QStringLiteral("|Vornalk"));
    QVERIFY(!finished);
  }

  void postedMessagesKeepTheirOrderAlsoInsideModalWindows() {
    TReceiver receiver;
    QDialog dialog;
    dialog.setObjectName(QStringLiteral("SomeDialog"));
    ModalDriver driver;
    // The first step posts two messages while the dialog's own loop runs; the second closes the
    // dialog only once all three have arrived.
    driver.Then(QStringLiteral("SomeDialog"), [&](QWidget *) {
      PostMessageTo(&receiver, WM_MAIN_FORM_ACTION, 1, qintptr(TMTD_Type::mtdVAT));
      PostMessageTo(&receiver, WM_MAIN_FORM_ACTION, 3, 0);
    });
    driver.Then(QStringLiteral("SomeDialog"), [&](QWidget *w) {
      // Both were delivered by the modal window's own loop, before it closes.
      if (receiver.FReceived.size() == 3)
        static_cast<QDialog *>(w)->done(mrOk);
    });
    PostMessageTo(&receiver, WM_AFTER_SHOW);
    // A message posted with no receiver must not reach the receiver, so the expected list holds a
    // single WM_AFTER_SHOW.
    PostMessageTo(nullptr, WM_AFTER_SHOW);
    QCOMPARE(dialog.exec(), mrOk);
    QVERIFY2(driver.Done(), qPrintable(driver.Failure()));
    const QList<QList<qintptr>> expected{
        {WM_AFTER_SHOW, 0, 0}, {WM_MAIN_FORM_ACTION, 1, qintptr(TMTD_Type::mtdVAT)}, {WM_MAIN_FORM_ACTION, 3, 0}};
    QCOMPARE(receiver.FReceived, expected);
  }

  void programLook() {
    QCOMPARE(QApplication::style()->name().toLower(), QStringLiteral("fusion"));
    QCOMPARE(QApplication::font().family(), QStringLiteral("DejaVu Sans"));
    QCOMPARE(QApplication::font().pixelSize(), 13);
  }
};

int main(int argc, char **argv) {
  // The tests rely on TApplication's error reporting and look, so it is created before they run.
  TApplication app(argc, argv);
  TestApplication test;
  return QTest::qExec(&test, argc, argv);
}
#include "TestApplication.moc"
