// The legend under the boxes: each line only for the kinds present, orange above red.
#include "vat/CFrame_FiguresIO_Indicators.h"

#include "framework/CPanel.h"

#include <QLabel>
#include <QTest>

class TestFrame_FiguresIO_Indicators : public QObject {
  Q_OBJECT

private slots:
  void linesFollowTheKindsPresent_data() {
    QTest::addColumn<bool>("error");
    QTest::addColumn<bool>("warning");
    QTest::newRow("none") << false << false;
    QTest::newRow("error only") << true << false;
    QTest::newRow("warning only") << false << true;
    QTest::newRow("both") << true << true;
  }
  void linesFollowTheKindsPresent() {
    QFETCH(bool, error);
    QFETCH(bool, warning);
    TFrame_FiguresIO_Indicators frame;
    frame.resize(300, 44);
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    // From the opposite state first, so a line that never changes cannot pass.
    frame.SetIndicators(!error, !warning);
    frame.SetIndicators(error, warning);
    QCOMPARE(frame.RedPanel->isVisible(), error);
    QCOMPARE(frame.OrangePanel->isVisible(), warning);
    QCOMPARE(frame.OrangeLabel->text(), QStringLiteral("Orange is a warning."));
    QCOMPARE(frame.RedLabel->text(), QStringLiteral("Red is an error."));
    // The visible lines stack from the top: orange first, red under it.
    const int top = frame.IndicatorsPanel->mapTo(&frame, QPoint(0, 0)).y();
    if (warning)
      QCOMPARE(frame.OrangePanel->mapTo(&frame, QPoint(0, 0)).y(), top);
    if (error)
      QCOMPARE(frame.RedPanel->mapTo(&frame, QPoint(0, 0)).y(), warning ? top + 20 : top);
  }
};

QTEST_MAIN(TestFrame_FiguresIO_Indicators)
#include "TestFrame_FiguresIO_Indicators.moc"
