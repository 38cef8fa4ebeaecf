// The modal driver that window tests rely on: each queued answer lands on the window it was meant
// for, also when a window's answer opens a nested window and goes on working after it has closed.
#include "support/ModalDriver.h"

#include <QDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// A dialog named like every message box, with one button per caption; a click runs AOnClick.
QPushButton *AddButton(QDialog &ADialog, const QString &ACaption, std::function<void()> AOnClick) {
  if (!ADialog.layout())
    new QVBoxLayout(&ADialog);
  auto *b = new QPushButton(ACaption, &ADialog);
  ADialog.layout()->addWidget(b);
  QObject::connect(b, &QPushButton::clicked, &ADialog, std::move(AOnClick));
  return b;
}

// Closes ADialog from the event queue, as the program's windows close after a click.
void AcceptLater(QDialog &ADialog) { QMetaObject::invokeMethod(&ADialog, &QDialog::accept, Qt::QueuedConnection); }

} // namespace

class TestModalDriver : public QObject {
  Q_OBJECT
private slots:
  void nestedAnswerLeavesTheNextStepForTheNextWindow() {
    const QString name = QStringLiteral("Box");
    QStringList clicks;
    QDialog outer;
    outer.setObjectName(name);
    AddButton(outer, QStringLiteral("Open"), [&] {
      clicks << QStringLiteral("outer Open");
      QDialog nested(&outer);
      nested.setObjectName(name);
      AddButton(nested, QStringLiteral("OK"), [&] { AcceptLater(nested); });
      nested.exec();
      // The outer answer goes on after the nested window has gone, then closes its own window.
      AcceptLater(outer);
    });
    AddButton(outer, QStringLiteral("Yes"), [&] { clicks << QStringLiteral("outer Yes"); });

    QDialog next;
    next.setObjectName(name);
    AddButton(next, QStringLiteral("Yes"), [&] {
      clicks << QStringLiteral("next Yes");
      AcceptLater(next);
    });

    ModalDriver driver(3000);
    driver.Click(name, QStringLiteral("Open"));
    driver.Then(name, [](QWidget *w) {
      // The nested window closes at once and events run while the outer answer is still inside
      // the nested loop: the driver's timer ticks here with the outer window active again.
      static_cast<QDialog *>(w)->accept();
      QTest::qWait(50);
    });
    driver.Click(name, QStringLiteral("Yes"));
    QCOMPARE(outer.exec(), int(QDialog::Accepted));
    // Should the step have gone astray, nothing answers this window: close it so the test fails
    // rather than hangs.
    QTimer::singleShot(20000, &next, &QDialog::reject);
    QCOMPARE(next.exec(), int(QDialog::Accepted));
    QVERIFY2(driver.Done(), qPrintable(driver.Failure()));
    QCOMPARE(clicks, (QStringList{"outer Open", "next Yes"}));
  }

  void windowAnsweredTwiceTakesTheSecondStepAfterTheFirstHasSettled() {
    QDialog box;
    box.setObjectName(QStringLiteral("Box"));
    int more = 0;
    AddButton(box, QStringLiteral("More"), [&] { ++more; });
    AddButton(box, QStringLiteral("OK"), [&] { AcceptLater(box); });
    ModalDriver driver(3000);
    driver.Click(QStringLiteral("Box"), QStringLiteral("More"))
        .Click(QStringLiteral("Box"), QStringLiteral("More"))
        .Click(QStringLiteral("Box"), QStringLiteral("OK"));
    QCOMPARE(box.exec(), int(QDialog::Accepted));
    QVERIFY2(driver.Done(), qPrintable(driver.Failure()));
    QCOMPARE(more, 2);
    QCOMPARE(driver.Seen().size(), 1);
  }
};

QTEST_MAIN(TestModalDriver)
#include "TestModalDriver.moc"
