// test-option: locale
// The nine-box frame as a real window: its empty state, amounts written as money with Pay or
// Reclaim, the nil return, the workbook controls and their limits.
#include "vat/CFrame_VAT100.h"

#include "framework/CCombo.h"
#include "framework/CPanel.h"
#include "framework/CShared_Window.h"
#include "vat/CFiguresIO.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>

namespace {
// These are the label backgrounds the checks compare against. KNormal is what every box of a new
// frame shows, KError is what box 1 gets after an error hint, and KWarning is what every box gets
// under a nil return.
const QColor KNormal = TColorToQColor(0x8C9201);
const QColor KWarning = TColorToQColor(0x3A6CFF);
const QColor KError = TColorToQColor(0x1500D7);

// Reads the Window role of the label's palette, so the colour can be checked even on frames that
// are never shown, as in resetAfterPayClearsEverything.
QColor Background(const QLabel *ALabel) {
  return ALabel->palette().color(QPalette::Window);
}

QString FixturesDir() {
  return QStringLiteral(VORNALK_FIXTURES_DIR);
}
} // namespace

class TestFrame_VAT100 : public QObject {
  Q_OBJECT

  static void Exposed(QWidget &AWidget) {
    // A fixed size gives the layout checks known room to work in. Waiting for exposure lets the
    // docked panels settle before any geometry is read.
    AWidget.resize(984, 460);
    AWidget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&AWidget));
  }

  // This is the empty state expected of a new frame, after ResetBoxes and after a nil return is
  // switched off. A failing check returns only from this helper, but the calling test is still
  // recorded as failed.
  static void VerifyEmpty(const TFrame_VAT100 &AFrame) {
    for (int box = 1; box <= 9; ++box) {
      const TFrame_VAT100_Box &b = AFrame.Box(box);
      QVERIFY2(b.Amount->text().isEmpty(), qPrintable(b.Amount->text()));
      QCOMPARE(Background(b.Label), KNormal);
      QVERIFY(b.Panel->toolTip().isEmpty());
    }
    QVERIFY(AFrame.LabelPayReclaim->text().isEmpty());
    QVERIFY(AFrame.FBoxFigures->Errors().isEmpty());
    QVERIFY(AFrame.FBoxFigures->Warnings().isEmpty());
  }

private slots:
  void newFrameIsEmptyAndLaidOutByBox() {
    TFrame_VAT100 frame;
    Exposed(frame);
    VerifyEmpty(frame);
    int previousBottom = -1;
    for (int box = 1; box <= 9; ++box) {
      const TFrame_VAT100_Box &b = frame.Box(box);
      QCOMPARE(b.Panel->objectName(), QStringLiteral("VAT100Box%1Panel").arg(box));
      QCOMPARE(b.Label->text(), QStringLiteral("%1  ").arg(box));
      QCOMPARE(b.Panel->height(), 34);
      // Rows in box order from the top, 4 pixels apart, inside the 16-pixel margin.
      const int top = b.Panel->mapTo(&frame, QPoint(0, 0)).y();
      // The rows stack down from the 16-pixel margin. For example, box 1 sits at 16 and ends at
      // 50, so box 2 starts at 54 and box 3 at 92.
      QCOMPARE(top, box == 1 ? 16 : previousBottom + 4);
      previousBottom = top + 34;
      QCOMPARE(b.Label->width(), 40);
      // Box 5's description is 40 pixels narrower than the others. This leaves room in its row for
      // the Pay or Reclaim label checked at the end.
      QVERIFY(b.Description->width() >= (box == 5 ? 340 : 380));
      QCOMPARE(b.Description->width(), frame.Box(1).Description->width() - (box == 5 ? 40 : 0));
      QCOMPARE(b.Sheet->width(), 160);
      QCOMPARE(b.Cell->width(), 80);
      // The description is readable in its row, the amount stands between it and the sheet name.
      QVERIFY2(b.Description->heightForWidth(b.Description->width()) <= 34, qPrintable(b.Description->text()));
      QVERIFY(b.Amount->x() > b.Description->x() + b.Description->width() - 1);
      QVERIFY(b.Amount->x() + b.Amount->width() <= b.Sheet->x());
    }
    QCOMPARE(frame.Box(5).Panel->Color(), KNormal);
    QCOMPARE(frame.Box(4).Panel->Color(), TColorToQColor(0xDCDBB4));
    QCOMPARE(frame.Box(2).Description->text(),
             QStringLiteral("VAT due in the period on acquisitions of goods made in \nNorthern Ireland from EU member "
                            "states:"));
    // "Pay" or "Reclaim" stands in box 5's row between its description and its amount.
    QCOMPARE(frame.LabelPayReclaim->parentWidget(), frame.Box(5).Panel);
    // The label must start at least 340 pixels into the description's row and end at least 50
    // pixels before box 5's amount.
    QVERIFY(frame.LabelPayReclaim->x() >= frame.Box(5).Description->x() + 340);
    QVERIFY(frame.LabelPayReclaim->x() + 50 <= frame.Box(5).Amount->x());
  }

  // Each row gives nine decimal texts for boxes 1 to 9, the money text expected in each box, and
  // the Pay or Reclaim text. Boxes 1 to 5 show pence and boxes 6 to 9 show whole pounds.
  void boxOutValues_data() {
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QString>("payReclaim");
    QTest::newRow("pay") << QStringList{"1000.5", "0", "1000.5", "200", "800.5", "5000", "1000", "0", "0"}
                         << QStringList{"£1,000.50", "£0.00", "£1,000.50", "£200.00", "£800.50", "£5,000", "£1,000",
                                        "£0", "£0"}
                         << "Pay";
    // Box 3 shows 0 and box 4 shows 50, so the label reads "Reclaim". In the row above, box 3's
    // 1000.5 is larger than box 4's 200, which gives "Pay". Equal boxes give no text.
    QTest::newRow("reclaim") << QStringList{"0", "0", "0", "50", "50", "0", "0", "0", "0"}
                             << QStringList{"£0.00", "£0.00", "£0.00", "£50.00", "£50.00", "£0", "£0", "£0", "£0"}
                             << "Reclaim";
    QTest::newRow("equal boxes 3 and 4") << QStringList{"10", "0", "10", "10", "0", "0", "0", "0", "0"}
                                         << QStringList{"£10.00", "£0.00", "£10.00", "£10.00", "£0.00", "£0", "£0",
                                                        "£0", "£0"}
                                         << "";
    // Whole pounds are rounded, halves away from zero on the decimal text, without any warning.
    QTest::newRow("rounding") << QStringList{"2.675", "1.005", "-0.001", "0.125", "-2.675", "5000.7", "-12.5", "0.5",
                                             "123456789012"}
                              << QStringList{"£2.68", "£1.01", "£0.00", "£0.13", "-£2.68", "£5,001", "-£13", "£1",
                                             "£123,456,789,012"}
                              << "Reclaim";
    // Pay or Reclaim follows the amounts as shown: 0.004 and 0.001 both show £0.00.
    QTest::newRow("equal as shown") << QStringList{"0", "0", "0.004", "0.001", "0", "0", "0", "0", "0"}
                                    << QStringList{"£0.00", "£0.00", "£0.00", "£0.00", "£0.00", "£0", "£0", "£0", "£0"}
                                    << "";
  }
  // The frame is never shown. Along with the text, the test checks that setting values leaves no
  // warning, no error and no tooltip on any box.
  void boxOutValues() {
    QFETCH(QStringList, values);
    QFETCH(QStringList, shown);
    QFETCH(QString, payReclaim);
    TFrame_VAT100 frame;
    frame.SetBoxOutValues(values);
    for (int box = 1; box <= 9; ++box)
      QCOMPARE(frame.Box(box).Amount->text(), shown[box - 1]);
    QCOMPARE(frame.LabelPayReclaim->text(), payReclaim);
    QVERIFY(frame.FBoxFigures->Warnings().isEmpty());
    QVERIFY(frame.FBoxFigures->Errors().isEmpty());
    for (int box = 1; box <= 9; ++box)
      QVERIFY(frame.Box(box).Panel->toolTip().isEmpty());
  }

  // A thousands separator in the input counts as no number. Eight values instead of nine raise the
  // program's own error, not a conversion error.
  void boxOutValuesRefusesWhatIsNoNumber() {
    TFrame_VAT100 frame;
    QVERIFY_THROWS_EXCEPTION(EConvertError, frame.SetBoxOutValues({"1", "2", "3", "4", "5", "6", "seven", "8", "9"}));
    QVERIFY_THROWS_EXCEPTION(EConvertError, frame.SetBoxOutValues({"1,000", "0", "0", "0", "0", "0", "0", "0", "0"}));
    QVERIFY_THROWS_EXCEPTION(EVornalkError, frame.SetBoxOutValues({"1", "2", "3", "4", "5", "6", "7", "8"}));
  }

  // The hints target boxes 1 and 5 through zero-based indexes 0 and 4. Once CopyDataOutToLabels
  // copies the hints to the labels, box 1 takes the error background.
  void nilReturnReplacesErrorsWithZeroWarnings() {
    TFrame_VAT100 frame;
    Exposed(frame);
    // A reading that left errors and a warning behind.
    frame.FBoxFigures->SetDataHint(0, QStringLiteral("The specified figure is not a monetary value."),
                                   frame.Box(1).Panel, frame.Box(1).Label, true);
    frame.FBoxFigures->SetDataHint(4, QStringLiteral("Box 5 is unacceptable because it uses Boxes 3 and 4."),
                                   frame.Box(5).Panel, frame.Box(5).Label, true);
    frame.CopyDataOutToLabels();
    QCOMPARE(Background(frame.Box(1).Label), KError);

    // A nil return drops the earlier errors and puts one zero warning on each of the nine boxes.
    // All the amounts are zero, so boxes 3 and 4 are equal and the Pay or Reclaim label stays
    // empty.
    frame.SetNilReturn(true);
    QVERIFY(frame.FBoxFigures->Errors().isEmpty());
    QCOMPARE(frame.FBoxFigures->Warnings().size(), 9);
    for (int box = 1; box <= 9; ++box) {
      const TFrame_VAT100_Box &b = frame.Box(box);
      QCOMPARE(b.Amount->text(), box <= 5 ? QStringLiteral("£0.00") : QStringLiteral("£0"));
      QCOMPARE(Background(b.Label), KWarning);
      QCOMPARE(b.Panel->toolTip(),
               QStringLiteral("[WARNING]The figure is assumed to be zero because Nil VAT return is selected (ticked)."));
    }
    QVERIFY(frame.LabelPayReclaim->text().isEmpty());

    // Turning the nil return off does not bring back the earlier errors; the frame returns to its
    // empty state.
    frame.SetNilReturn(false);
    VerifyEmpty(frame);
  }

  // The frame starts with box 3 at 100 and box 4 at 30, so it reads "Pay", and box 3 also carries
  // a hint. ResetBoxes must clear the amounts, the label and the hint together.
  void resetAfterPayClearsEverything() {
    TFrame_VAT100 frame;
    frame.SetBoxOutValues({"100", "0", "100", "30", "70", "500", "150", "0", "0"});
    frame.FBoxFigures->SetDataHint(2, QStringLiteral("The box 3 figure has been calculated. Confirm this is correct."),
                                   frame.Box(3).Panel, frame.Box(3).Label, false);
    QCOMPARE(frame.LabelPayReclaim->text(), QStringLiteral("Pay"));
    frame.ResetBoxes();
    VerifyEmpty(frame);
  }

  void workbookControlsHideTogether() {
    TFrame_VAT100 frame;
    Exposed(frame);
    const int amountRight = frame.Box(1).Amount->x() + frame.Box(1).Amount->width();
    frame.XLSControls(false);
    // The events are processed so the layout can run again before the amount's right edge is
    // measured.
    QCoreApplication::processEvents();
    for (int box = 1; box <= 9; ++box) {
      const TFrame_VAT100_Box &b = frame.Box(box);
      QVERIFY(!b.Sheet->isVisible() && !b.Cell->isVisible());
      QVERIFY(b.Amount->isVisible() && b.Label->isVisible() && b.Description->isVisible());
    }
    // The amounts take the room the workbook controls leave.
    QVERIFY(frame.Box(1).Amount->x() + frame.Box(1).Amount->width() > amountRight);
    frame.XLSControls(true);
    for (int box = 1; box <= 9; ++box)
      QVERIFY(frame.Box(box).Sheet->isVisible() && frame.Box(box).Cell->isVisible());
  }

  void sheetAndCellLimits() {
    TFrame_VAT100 frame;
    Exposed(frame);
    const TFrame_VAT100_Box &b = frame.Box(4);
    // Letters typed into the cell box are turned to capitals. Six characters are accepted and a
    // seventh is refused. The sheet name stops at 64 of the 70 characters typed.
    QTest::keyClicks(b.Cell, QStringLiteral("b12x7q"));
    QCOMPARE(b.Cell->text(), QStringLiteral("B12X7Q"));
    QTest::keyClicks(b.Cell, QStringLiteral("z"));
    QCOMPARE(b.Cell->text(), QStringLiteral("B12X7Q"));
    QTest::keyClicks(b.Sheet->lineEdit(), QString(70, QLatin1Char('s')));
    QCOMPARE(b.Sheet->currentText().size(), 64);
    QCOMPARE(b.Sheet->maxVisibleItems(), 16);
    // The limits are for typing: what the program sets (a stored setting, a pick in the preview)
    // stays whole, as a cut address would name another cell. Typing can shorten it, not lengthen it.
    b.Cell->setText(QStringLiteral("AB15001"));
    QCOMPARE(b.Cell->text(), QStringLiteral("AB15001"));
    b.Cell->setFocus();
    b.Cell->end(false);
    QTest::keyClicks(b.Cell, QStringLiteral("9"));
    QCOMPARE(b.Cell->text(), QStringLiteral("AB15001"));
    QTest::keyClick(b.Cell, Qt::Key_Backspace);
    QCOMPARE(b.Cell->text(), QStringLiteral("AB1500"));
    const QString longSheet = QString(70, QLatin1Char('L'));
    b.Sheet->setEditText(longSheet);
    QCOMPARE(b.Sheet->currentText(), longSheet);
  }

  void sheetListIsSortedAndKeepsTheTypedName_data() {
    QTest::addColumn<QString>("file");
    QTest::newRow("xlsx") << "formats.xlsx";
    QTest::newRow("xls") << "formats.xls";
  }
  // The same four names are expected from both workbook formats, sorted and including the name
  // with a bar. A name set before the list is filled stays as the current text. A box left empty
  // gets the four items but no current text.
  void sheetListIsSortedAndKeepsTheTypedName() {
    QFETCH(QString, file);
    TFrame_VAT100 frame;
    Exposed(frame);
    frame.FBoxFigures->SetInputFile(FixturesDir() + QStringLiteral("/workbooks/") + file);
    TCombo *sheet = frame.Box(1).Sheet;
    // A name restored from the business's settings, before the list is filled.
    sheet->setEditText(QStringLiteral("VAT Return"));
    frame.FBoxFigures->XLS_GetSheetNames(sheet);
    QStringList items;
    for (int i = 0; i < sheet->count(); ++i)
      items << sheet->itemText(i);
    QCOMPARE(items, (QStringList{"Kinds", "Matrix", "Q1|2024", "VAT Return"}));
    QCOMPARE(sheet->currentText(), QStringLiteral("VAT Return"));
    // Into an empty box the list puts nothing by itself.
    TCombo *empty = frame.Box(2).Sheet;
    frame.FBoxFigures->XLS_GetSheetNames(empty);
    QCOMPARE(empty->count(), 4);
    QVERIFY(empty->currentText().isEmpty());
  }
};

QTEST_MAIN(TestFrame_VAT100)
#include "TestFrame_VAT100.moc"
