// The information line: one mark at a time beside its text, nothing after Clear.
#include "vat/CFrame_FiguresIO_Information.h"

#include "framework/CImage.h"

#include <QLabel>
#include <QTest>

// Checks the information frame as a shown window. Each SetInformation call must leave just one of
// the three mark images visible and put the given text in the label. Clear hides every mark and
// empties the text. A second test, on a frame never shown, checks that carriage returns become
// line feeds and that the label keeps plain-text format.
class TestFrame_FiguresIO_Information : public QObject {
  Q_OBJECT

private slots:
  void oneMarkAtATime() {
    TFrame_FiguresIO_Information frame;
    frame.resize(500, 40);
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    QVERIFY(!frame.ImageGreen->isVisible() && !frame.ImageOrange->isVisible() && !frame.ImageRed->isVisible());

    // The order moves each mark to a different one, so a stale mark from the step before would
    // fail the visibility checks. The final green step follows orange rather than a fresh frame.
    const struct {
      TFrame_FiguresIO_Information_Color color;
      bool green, orange, red;
    } steps[] = {{fficGreen, true, false, false},
                 {fficRed, false, false, true},
                 {fficOrange, false, true, false},
                 {fficGreen, true, false, false}};
    for (const auto &step : steps) {
      frame.SetInformation(QStringLiteral("Text %1").arg(int(step.color)), step.color);
      QCOMPARE(frame.ImageGreen->isVisible(), step.green);
      QCOMPARE(frame.ImageOrange->isVisible(), step.orange);
      QCOMPARE(frame.ImageRed->isVisible(), step.red);
      QCOMPARE(frame.Information->text(), QStringLiteral("Text %1").arg(int(step.color)));
    }
    // The mark stands at the left and the text follows it.
    QVERIFY(frame.Information->x() >= frame.ImageGreen->x() + 20);

    frame.Clear();
    QVERIFY(!frame.ImageGreen->isVisible() && !frame.ImageOrange->isVisible() && !frame.ImageRed->isVisible());
    QVERIFY(frame.Information->text().isEmpty());
  }

  void messagesBreakAtCarriageReturns() {
    TFrame_FiguresIO_Information frame;
    frame.SetInformation(QStringLiteral("The Cell cannot be found.\rSpecify the Cell."), fficRed);
    QCOMPARE(frame.Information->text(), QStringLiteral("The Cell cannot be found.\nSpecify the Cell."));
    QCOMPARE(frame.Information->textFormat(), Qt::PlainText);
  }
};

QTEST_MAIN(TestFrame_FiguresIO_Information)
#include "TestFrame_FiguresIO_Information.moc"
