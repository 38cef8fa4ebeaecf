// test-option: locale
// Reading and checking the nine boxes of a return from real text files and real workbooks into a
// real frame: missing boxes taken as zero or calculated, boxes 3 and 5 compared with the others,
// errors passed on to the boxes that use them, Pay or Reclaim and the legend.
#include "vat/CVAT_ReturnFigures.h"

#include "framework/CCombo.h"
#include "framework/CPanel.h"
#include "framework/CShared_Window.h"
#include "support/TestEnv.h"
#include "vat/CFiguresIO.h"
#include "vat/CFrame_FiguresIO_Indicators.h"
#include "vat/CFrame_FiguresIO_Information.h"
#include "vat/CFrame_VAT100.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

namespace {
// Label background colours that Verify expects for a box with no mark, a warning and an error, in
// that order. Each is compared with the Window role of the box label's palette.
const QColor KNormal = TColorToQColor(0x8C9201);
const QColor KWarning = TColorToQColor(0x3A6CFF);
const QColor KError = TColorToQColor(0x1500D7);

// The message expected on a box left empty in a text file, compared once its tooltip prefix is
// stripped. The "\r" is part of the message text.
const QString KZeroCSV = QStringLiteral("The figure is assumed to be zero because the CSV file is missing the associated "
                                        "value.\rSpecify a value in the CSV file if this is not applicable.");
// The workbook counterpart of KZeroCSV, for a box whose setting is "|", so it has neither a sheet
// nor a cell; see box 2 of the "box 1 sheet not found" row.
const QString KZeroXLS = QStringLiteral("The figure is assumed to be zero because Sheet Name and Cell are missing.\r"
                                        "Select a Sheet Name and specify a Cell if this is not applicable.");
// Builds the warning for a blank box that was filled in from the others. For example,
// Calculated(5) gives "The box 5 figure has been calculated. Confirm this is correct."
QString Calculated(int ABox) {
  return QStringLiteral("The box %1 figure has been calculated. Confirm this is correct.").arg(ABox);
}
// Builds the error that passes on to a box from a box it depends on. For example, Unacceptable(5,
// 3, 4) gives "Box 5 is unacceptable because it uses Boxes 3 and 4."
QString Unacceptable(int ABox, int A, int B) {
  return QStringLiteral("Box %1 is unacceptable because it uses Boxes %2 and %3.").arg(ABox).arg(A).arg(B);
}
const QString KNotMoney = QStringLiteral("The specified figure is not a monetary value.");
// Ends in "\r" so that each row can append its own worked subtraction, larger figure first, such
// as "£100.00 (box 4) - £30.00 (box 3) = £70.00 not £60.00."
const QString KBox5Difference =
    QStringLiteral("The box 5 figure must be the positive difference between the box 3 and box 4 figures.\r");

// Box number and the message its panel must carry (after its prefix).
using TMessages = QList<QPair<int, QString>>;

// The whole screen part of a return: the frame, its legend and the information line.
struct TReturnView {
  // Owns the frame, the legend and the information line through Qt parenting, so the three
  // pointers below are not owned and die with it.
  QWidget FWindow;
  TFrame_VAT100 *FFrame;
  TFrame_FiguresIO_Indicators *FIndicators;
  TFrame_FiguresIO_Information *FInformation;

  // Stacks the frame, the legend and the information line, gives the last two fixed heights, and
  // makes the background white and the size fixed so that screenshots come out alike.
  TReturnView() {
    auto *layout = new QVBoxLayout(&FWindow);
    layout->setContentsMargins(0, 0, 0, 8);
    FFrame = new TFrame_VAT100(&FWindow);
    FIndicators = new TFrame_FiguresIO_Indicators(&FWindow);
    FIndicators->setFixedHeight(44);
    FInformation = new TFrame_FiguresIO_Information(&FWindow);
    FInformation->setFixedHeight(40);
    layout->addWidget(FFrame);
    layout->addWidget(FIndicators);
    layout->addWidget(FInformation);
    FWindow.setStyleSheet(QString());
    FWindow.setAutoFillBackground(true);
    QPalette pal = FWindow.palette();
    pal.setColor(QPalette::Window, Qt::white);
    FWindow.setPalette(pal);
    FWindow.resize(984, 540);
  }
};

} // namespace

class TestVAT_ReturnFigures : public QObject {
  Q_OBJECT

  std::unique_ptr<TestEnv> FEnv;

  // VORNALK_FIXTURES_DIR is a string literal, so the folder is joined to "/workbooks/" at compile
  // time, and the file name is appended at run time.
  static QString Workbook(const QString &AName) {
    return QStringLiteral(VORNALK_FIXTURES_DIR "/workbooks/") + AName;
  }

  // Every box as expected: output text, mark ('-' none, 'W' warning, 'E' error), the messages
  // named; then Pay or Reclaim and the legend, which follow the marks.
  static void Verify(const TReturnView &AView, bool AResult, const QStringList &AShown, const QString &AKinds,
                     const TMessages &AMessages, const QString &APayReclaim) {
    // For each box 1 to 9, checks the shown text, whether the box is in the error or warning set,
    // the label colour and the tooltip prefix. "where" carries the box's text and tooltip into any
    // failure message.
    const TFrame_VAT100 &frame = *AView.FFrame;
    for (int box = 1; box <= 9; ++box) {
      const TFrame_VAT100_Box &b = frame.Box(box);
      const QChar kind = AKinds[box - 1];
      const QString where = QStringLiteral("box %1: %2 / %3").arg(box).arg(b.Amount->text(), b.Panel->toolTip());
      QVERIFY2(b.Amount->text() == AShown[box - 1], qPrintable(where));
      // Errors() and Warnings() hold zero-based box indexes, so box 1 is looked up as 0.
      QVERIFY2(frame.FBoxFigures->Errors().contains(quint8(box - 1)) == (kind == u'E'), qPrintable(where));
      QVERIFY2(frame.FBoxFigures->Warnings().contains(quint8(box - 1)) == (kind == u'W'), qPrintable(where));
      const QColor colour = kind == u'E' ? KError : kind == u'W' ? KWarning : KNormal;
      QVERIFY2(b.Label->palette().color(QPalette::Window) == colour, qPrintable(where));
      // A box with no mark must have no tooltip. A marked box only has its prefix checked here;
      // the full text is checked below, and only for the boxes that AMessages names.
      if (kind == u'-')
        QVERIFY2(b.Panel->toolTip().isEmpty(), qPrintable(where));
      else
        QVERIFY2(b.Panel->toolTip().startsWith(kind == u'E' ? "[ERROR]" : "[WARNING]"), qPrintable(where));
    }
    // Boxes that carry a mark but are not listed in AMessages (box 8 in the first text-file row,
    // for example) are never checked beyond their prefix.
    for (const auto &[box, message] : AMessages) {
      QString hint = frame.Box(box).Panel->toolTip();
      // The call strips a recognised prefix from hint so that what remains can be compared with
      // the expected message. The check fails if the tooltip has neither prefix.
      QVERIFY(TFiguresIO::PrefixedError(hint) || TFiguresIO::PrefixedWarning(hint));
      QCOMPARE(hint, message);
    }
    // An empty APayReclaim expects a blank label; the rows expect it blank whenever any box is in
    // error, and when box 5 is zero.
    QCOMPARE(frame.LabelPayReclaim->text(), APayReclaim);
    // The read is expected to report success exactly when no box is marked 'E'; warnings alone do
    // not fail it.
    QCOMPARE(AResult, !AKinds.contains(u'E'));
    // isVisibleTo is used because the window is only shown when Shot runs. Plain isVisible would
    // be false on a hidden window whatever the legend does.
    QCOMPARE(AView.FIndicators->RedPanel->isVisibleTo(AView.FIndicators), AKinds.contains(u'E'));
    QCOMPARE(AView.FIndicators->OrangePanel->isVisibleTo(AView.FIndicators), AKinds.contains(u'W'));
  }

  // Reads a text file of the given lines into AView, as the submit window does.
  bool ReadText(TReturnView &AView, const QStringList &ALines, const QString &AExtension = QStringLiteral("csv")) {
    // Every call writes the same file name in the test folder, so a second read in one test
    // overwrites the first file. The lines are joined with CRLF.
    const QString file = FEnv->path(QStringLiteral("figures.") + AExtension);
    if (!writeFileBytes(file, ALines.join(QStringLiteral("\r\n")).toUtf8()))
      qFatal("cannot write %s", qPrintable(file));
    // The boxes are cleared before each read; rereadingStartsAfresh depends on nothing from an
    // earlier read surviving in the frame.
    AView.FFrame->ResetBoxes();
    AView.FFrame->FBoxFigures->SetInputFile(file);
    return VAT_ReadFigures(*AView.FFrame, *AView.FIndicators, file);
  }

  // Reads a workbook with the nine stored settings (sheet "|" cell) put into the frame's controls.
  static bool ReadWorkbook(TReturnView &AView, const QString &AFile, const QStringList &ASettings) {
    TFrame_VAT100 &frame = *AView.FFrame;
    for (int box = 1; box <= 9; ++box) {
      // The setting is split into a sheet and a cell. "|" gives an empty sheet and an empty cell,
      // and the "odd cells" row expects "Q1|2024|B1" to still find its figure.
      frame.Box(box).Sheet->setEditText(TFiguresIO::XLS_Sheet(ASettings[box - 1]));
      frame.Box(box).Cell->setText(TFiguresIO::XLS_Cell(ASettings[box - 1]));
    }
    // The same order as ReadText: the controls are filled first, then the boxes are cleared and
    // the file is named, then the figures are read.
    frame.ResetBoxes();
    frame.FBoxFigures->SetInputFile(AFile);
    return VAT_ReadFigures(frame, *AView.FIndicators, AFile);
  }

  // Does nothing unless VORNALK_SCREENSHOT_DIR is set, so in ordinary runs the window is never
  // shown.
  static void Shot(TReturnView &AView, const QString &AName) {
    const QString dir = qEnvironmentVariable("VORNALK_SCREENSHOT_DIR");
    if (dir.isEmpty())
      return;
    QDir().mkpath(dir);
    AView.FWindow.show();
    QVERIFY(QTest::qWaitForWindowExposed(&AView.FWindow));
    QVERIFY(AView.FWindow.grab().save(dir + QLatin1Char('/') + AName + QStringLiteral(".png")));
  }

private slots:
  void init() { FEnv = std::make_unique<TestEnv>(); }
  void cleanup() { FEnv.reset(); }

  // Each row holds the nine input lines, the nine expected texts, nine marks as one string, the
  // messages to compare in full, and the expected Pay or Reclaim label.
  void textFiles_data() {
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QString>("kinds");
    QTest::addColumn<TMessages>("messages");
    QTest::addColumn<QString>("payReclaim");
    // Boxes 6 to 9 are whole pounds, so their expected texts have no pence.
    const QStringList good{"£500", "£150", "£0", "£0"}; // boxes 6 to 9 of most rows

    // Boxes 2, 8 and 9 are taken as zero with a warning. Box 3 is calculated as 100 + 0 = 100, and
    // box 5 as 100 - 30 = 70; box 3 is the larger, so the label reads Pay.
    QTest::newRow("missing boxes zero or calculated")
        << QStringList{"100", "", "", "30", "", "500", "150", "", ""}
        << QStringList{"£100.00", "£0.00", "£100.00", "£30.00", "£70.00", "£500", "£150", "£0", "£0"} << "-WW-W--WW"
        << TMessages{{2, KZeroCSV}, {3, Calculated(3)}, {5, Calculated(5)}, {9, KZeroCSV}} << "Pay";
    // Nine comma-separated figures on the first line, with spaces around " 0 ", are read as the
    // nine boxes, and the "999" on the second line is not used.
    QTest::newRow("figures side by side on the first line")
        << QStringList{"100, 0 ,100,30,70,500,150,0,0", "999"}
        << QStringList{"£100.00", "£0.00", "£100.00", "£30.00", "£70.00"} + good << "---------" << TMessages{}
        << "Pay";
    // 100 + 20 = 120, not 125, so box 3 is an error. Blank box 5 is then not calculated: it shows
    // £0.00 and inherits an error from box 3.
    QTest::newRow("box 3 not the sum")
        << QStringList{"100", "20", "125", "30", "", "500", "150", "0", "0"}
        << QStringList{"£100.00", "£20.00", "£125.00", "£30.00", "£0.00"} + good << "--E-E----"
        << TMessages{{3, "The box 3 figure must be the sum of the box 1 and box 2 figures.\r£100.00 (box 1) + £20.00 "
                         "(box 2) = £120.00 not £125.00."},
                     {5, Unacceptable(5, 3, 4)}}
        << "";
    // A figure that is not money is shown as typed. Its error passes on to box 3, and from box 3
    // to box 5, and neither blank box is calculated.
    QTest::newRow("box 1 not money")
        << QStringList{"abc", "0", "", "30", "", "500", "150", "0", "0"}
        << QStringList{"abc", "£0.00", "£0.00", "£30.00", "£0.00"} + good << "E-E-E----"
        << TMessages{{1, KNotMoney}, {3, Unacceptable(3, 1, 2)}, {5, Unacceptable(5, 3, 4)}} << "";
    // A box 3 that is not money keeps its own message instead of Unacceptable(3, 1, 2), although
    // it still passes an error on to box 5.
    QTest::newRow("box 3 not money keeps its own error")
        << QStringList{"100", "0", "1-2", "30", "", "500", "150", "0", "0"}
        << QStringList{"£100.00", "£0.00", "1-2", "£30.00", "£0.00"} + good << "--E-E----"
        << TMessages{{3, KNotMoney}, {5, Unacceptable(5, 3, 4)}} << "";
    // Unlike boxes 2, 8 and 9, a missing box 4 is an error ("Blank value"), not a zero. Box 3 is
    // still calculated as 100 because its inputs are good.
    QTest::newRow("box 4 missing")
        << QStringList{"100", "0", "", "", "", "500", "150", "0", "0"}
        << QStringList{"£100.00", "£0.00", "£100.00", "Blank value", "£0.00"} + good << "--WEE----"
        << TMessages{{3, Calculated(3)}, {4, "The specified figure does not contain anything."},
                     {5, Unacceptable(5, 3, 4)}}
        << "";
    QTest::newRow("box 5 not money keeps its own error")
        << QStringList{"100", "0", "100", "30", "seventy", "500", "150", "0", "0"}
        << QStringList{"£100.00", "£0.00", "£100.00", "£30.00", "seventy"} + good << "----E----"
        << TMessages{{5, KNotMoney}} << "";
    // -70 is shown as £70.00 with a warning. It still matches 100 - 30, so box 5 is not an error.
    QTest::newRow("negative box 5 made positive")
        << QStringList{"100", "0", "100", "30", "-70", "500", "150", "0", "0"}
        << QStringList{"£100.00", "£0.00", "£100.00", "£30.00", "£70.00"} + good << "----W----"
        << TMessages{{5, "The box 5 figure has been changed to a positive because HMRC do not allow a negative."}}
        << "Pay";
    // Boxes 4 and 3 are named with the larger first: 100 - 30 = 70, not 60.
    QTest::newRow("box 5 wrong, box 4 larger")
        << QStringList{"30", "0", "30", "100", "60", "500", "150", "0", "0"}
        << QStringList{"£30.00", "£0.00", "£30.00", "£100.00", "£60.00"} + good << "----E----"
        << TMessages{{5, KBox5Difference + "£100.00 (box 4) - £30.00 (box 3) = £70.00 not £60.00."}} << "";
    QTest::newRow("box 5 wrong, box 3 larger")
        << QStringList{"100", "0", "100", "30", "60", "500", "150", "0", "0"}
        << QStringList{"£100.00", "£0.00", "£100.00", "£30.00", "£60.00"} + good << "----E----"
        << TMessages{{5, KBox5Difference + "£100.00 (box 3) - £30.00 (box 4) = £70.00 not £60.00."}} << "";
    // When boxes 3 and 4 are equal, the message takes the box-4-first form: 50 - 50 = 0.
    QTest::newRow("box 5 wrong, boxes 3 and 4 equal")
        << QStringList{"50", "0", "50", "50", "10", "500", "150", "0", "0"}
        << QStringList{"£50.00", "£0.00", "£50.00", "£50.00", "£10.00"} + good << "----E----"
        << TMessages{{5, KBox5Difference + "£50.00 (box 4) - £50.00 (box 3) = £0.00 not £10.00."}} << "";
    // 30 - 100 leaves box 4 the larger, so box 5 is calculated as 70 and the label reads Reclaim.
    QTest::newRow("box 5 calculated, reclaim")
        << QStringList{"30", "0", "30", "100", "", "500", "150", "0", "0"}
        << QStringList{"£30.00", "£0.00", "£30.00", "£100.00", "£70.00"} + good << "----W----"
        << TMessages{{5, Calculated(5)}} << "Reclaim";
    // In binary doubles, 0.1 + 0.2 does not equal 0.3. The rows expect no error, so the sum is
    // compared on the figures as written.
    QTest::newRow("sum agrees as written, not in binary")
        << QStringList{"0.1", "0.2", "0.3", "0", "0.3", "500", "150", "0", "0"}
        << QStringList{"£0.10", "£0.20", "£0.30", "£0.00", "£0.30"} + good << "---------" << TMessages{} << "Pay";
    // 100.004 is rounded to 100.00 with a warning, and box 3 is calculated from the rounded
    // 100.00.
    QTest::newRow("rounded box 1 feeds box 3")
        << QStringList{"100.004", "0", "", "0", "", "500", "150", "0", "0"}
        << QStringList{"£100.00", "£0.00", "£100.00", "£0.00", "£100.00"} + good << "W-W-W----"
        << TMessages{{1, "The figure can only have 2 decimal places.\r100.004 has been rounded to £100.00. Confirm this "
                         "is correct."},
                     {3, Calculated(3)}}
        << "Pay";
    // 2.675 becomes £2.68 and 1.005 becomes £1.01, so box 3 is 2.68 + 1.01 = 3.69. Only box 3's
    // message is compared in full.
    QTest::newRow("halves rounded away from zero")
        << QStringList{"2.675", "1.005", "", "0", "", "500", "150", "0", "0"}
        << QStringList{"£2.68", "£1.01", "£3.69", "£0.00", "£3.69"} + good << "WWW-W----"
        << TMessages{{3, Calculated(3)}} << "Pay";
    // "(100.00)" is read as -100. Box 3 is then -100, and box 5 is |-100 - 30| = 130; box 4 is the
    // larger, so the label reads Reclaim.
    QTest::newRow("bracketed negative")
        << QStringList{"(100.00)", "0", "", "30", "", "500", "150", "0", "0"}
        << QStringList{"-£100.00", "£0.00", "-£100.00", "£30.00", "£130.00"} + good << "--W-W----"
        << TMessages{{3, Calculated(3)}, {5, Calculated(5)}} << "Reclaim";
    // -0.001 rounds to zero and is shown as £0.00, not -£0.00. A zero box 5 leaves the Pay or
    // Reclaim label blank.
    QTest::newRow("a tiny negative never shows as minus zero")
        << QStringList{"-0.001", "0", "", "0", "", "500", "150", "0", "0"}
        << QStringList{"£0.00", "£0.00", "£0.00", "£0.00", "£0.00"} + good << "W-W-W----"
        << TMessages{{3, Calculated(3)}} << "";
    // Boxes 6 to 9 drop their pence: 500.99 becomes £500, rounded down rather than to the nearest
    // pound.
    QTest::newRow("whole pounds cut")
        << QStringList{"100", "0", "100", "30", "70", "500.99", "150", "0", "0"}
        << QStringList{"£100.00", "£0.00", "£100.00", "£30.00", "£70.00", "£500", "£150", "£0", "£0"} << "-----W---"
        << TMessages{{6, "The figure must be a whole number (0 decimal places).\r500.99 has been rounded down to £500. "
                         "Confirm this is correct."}}
        << "Pay";
  }
  // Each row is read twice into the same view, as ".csv" and then as ".TXT", so the second pass
  // also checks that a reread replaces the first.
  void textFiles() {
    QFETCH(QStringList, lines);
    QFETCH(QStringList, shown);
    QFETCH(QString, kinds);
    QFETCH(TMessages, messages);
    QFETCH(QString, payReclaim);
    TReturnView view;
    // The same figures from a ".txt" file read the same.
    for (const QString &extension : {QStringLiteral("csv"), QStringLiteral("TXT")}) {
      const bool result = ReadText(view, lines, extension);
      Verify(view, result, shown, kinds, messages, payReclaim);
      // Stops after the first failing pass so that one fault is not reported twice.
      if (QTest::currentTestFailed())
        return;
    }
  }

  // The first read leaves errors in the frame; Verify then expects only the second file's clean
  // result, with no leftover marks.
  void rereadingStartsAfresh() {
    // A file with errors, then a good one, into the same frame: nothing of the first stays.
    TReturnView view;
    ReadText(view, {"abc", "", "", "", "", "", "", "", ""});
    QVERIFY(!view.FFrame->FBoxFigures->Errors().isEmpty());
    const bool result = ReadText(view, {"100", "0", "100", "30", "70", "500", "150", "0", "0"});
    Verify(view, result, {"£100.00", "£0.00", "£100.00", "£30.00", "£70.00", "£500", "£150", "£0", "£0"}, "---------",
           {}, "Pay");
  }

  // Four rows are added for each workbook format: the sheet's own layout, boxes 3 and 5 left
  // blank, a missing sheet, and odd cells and settings.
  void workbooks_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("settings");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QString>("kinds");
    QTest::addColumn<TMessages>("messages");
    QTest::addColumn<QString>("payReclaim");
    // Box n is read from cell B(n+1) of "VAT Return", so box 1 is B2 and box 9 is B10.
    QStringList laidOut;
    for (int row = 2; row <= 10; ++row)
      laidOut << QStringLiteral("VAT Return|B%1").arg(row);
    const QStringList shownLaidOut{"£1,000.50", "£0.00", "£1,000.50", "£200.13", "£800.38",
                                   "£5,001",    "£1,000", "£0",      "-£13"};

    for (const char *name : {"formats.xlsx", "formats.xls", "formats.xlsm"}) {
      const QString file = QString::fromLatin1(name);
      // The sheet's own box 5 works on unrounded amounts; the figures as shown differ by a penny.
      QTest::addRow("%s: as laid out, box 5 a penny out", name)
          << file << laidOut << shownLaidOut << "----E----"
          << TMessages{{5, KBox5Difference + "£1,000.50 (box 3) - £200.13 (box 4) = £800.37 not £800.38."}} << "";

      // Boxes 3 and 5 get "|", so they are calculated. Box 5 becomes 1,000.50 - 200.13 = 800.37
      // and, unlike the sheet's own 800.38, matches the shown figures.
      QStringList calculated = laidOut;
      calculated[2] = calculated[4] = QStringLiteral("|");
      QStringList shownCalculated = shownLaidOut;
      shownCalculated[4] = QStringLiteral("£800.37");
      QTest::addRow("%s: boxes 3 and 5 left to the program", name)
          << file << calculated << shownCalculated << "--W-W----"
          << TMessages{{3, Calculated(3)}, {5, Calculated(5)}} << "Pay";

      // Box 1's sheet cannot be found, so it is an error. Box 2 is then zero with a warning, and
      // boxes 3 and 5 inherit errors and show £0.00.
      QStringList missingSheet = calculated;
      missingSheet[0] = QStringLiteral("Nowhere|B2");
      missingSheet[1] = QStringLiteral("|");
      QTest::addRow("%s: box 1 sheet not found", name)
          << file << missingSheet
          << QStringList{"Sheet not found", "£0.00", "£0.00", "£200.13", "£0.00", "£5,001", "£1,000", "£0", "-£13"}
          << "EWE-E----"
          << TMessages{{1, "The Sheet Name cannot be found.\rSelect the Sheet Name where the figure is located in the "
                           "spreadsheet."},
                       {2, KZeroXLS},
                       {3, Unacceptable(3, 1, 2)},
                       {5, Unacceptable(5, 3, 4)}}
          << "";

      // Text cells in brackets and with a typographic minus, an error value, a setting stored
      // without "|" (a sheet without a cell) and a sheet whose name holds "|".
      QTest::addRow("%s: odd cells and settings", name)
          << file
          << QStringList{"VAT Return|D2", "VAT Return|D3", "|", "VAT Return|D4", "|", "VAT Return", "Q1|2024|B1",
                         "|", "|"}
          << QStringList{"-£1,234.50", "#DIV/0!", "£0.00", "-£1,234.50", "£0.00", "Missing Cell", "£321", "£0", "£0"}
          << "-EE-EEWWW"
          << TMessages{{2, KNotMoney},
                       {6, "Cell is not specified.\rSpecify the Cell where the figure is located in the spreadsheet."},
                       {7, "The figure must be a whole number (0 decimal places).\r321.09 has been rounded down to "
                           "£321. Confirm this is correct."}}
          << "";
    }
  }
  void workbooks() {
    QFETCH(QString, file);
    QFETCH(QStringList, settings);
    QFETCH(QStringList, shown);
    QFETCH(QString, kinds);
    QFETCH(TMessages, messages);
    QFETCH(QString, payReclaim);
    TReturnView view;
    const bool result = ReadWorkbook(view, Workbook(file), settings);
    Verify(view, result, shown, kinds, messages, payReclaim);
  }

  // Each block builds a fresh view, reads a return and puts one message into the information line
  // before saving a picture.
  void screenshots() {
    if (qEnvironmentVariableIsEmpty("VORNALK_SCREENSHOT_DIR"))
      QSKIP("VORNALK_SCREENSHOT_DIR not set");
    // Copies a box's tooltip, without its prefix, into the information line in the colour the
    // caller picks. The error prefix is tried first, then the warning prefix.
    const auto information = [](TReturnView &AView, int ABox, TFrame_FiguresIO_Information_Color AColor) {
      QString hint = AView.FFrame->Box(ABox).Panel->toolTip();
      if (!TFiguresIO::PrefixedError(hint))
        TFiguresIO::PrefixedWarning(hint);
      AView.FInformation->SetInformation(hint, AColor);
    };
    // Disables every sheet and cell control, as the submit window does for text files, so that the
    // text-file pictures look the same.
    const auto textMode = [](TReturnView &AView) {
      for (int box = 1; box <= 9; ++box) {
        AView.FFrame->Box(box).Sheet->setEnabled(false);
        AView.FFrame->Box(box).Cell->setEnabled(false);
      }
    };
    {
      TReturnView view;
      textMode(view);
      ReadText(view, {"100", "20", "125", "30", "", "500", "150", "0", "0"});
      information(view, 3, fficRed);
      Shot(view, QStringLiteral("return-errors"));
    }
    {
      TReturnView view;
      textMode(view);
      ReadText(view, {"100", "", "", "30", "", "500.99", "150", "", ""});
      information(view, 6, fficOrange);
      Shot(view, QStringLiteral("return-warnings"));
    }
    {
      TReturnView view;
      textMode(view);
      ReadText(view, {"1000.5,0,1000.5,200.13,800.37,5001,1000,0,0"});
      view.FInformation->SetInformation(
          QStringLiteral("Figures must appear on the same line separated by a comma, or on separate lines without "
                         "commas."),
          fficGreen);
      Shot(view, QStringLiteral("return-clean"));
    }
    {
      TReturnView view;
      QStringList laidOut;
      for (int row = 2; row <= 10; ++row)
        laidOut << QStringLiteral("VAT Return|B%1").arg(row);
      laidOut[4] = QStringLiteral("|");
      ReadWorkbook(view, Workbook(QStringLiteral("formats.xlsx")), laidOut);
      // Fills each box's sheet list from the workbook after it is read, so that the picture shows
      // the lists.
      for (int box = 1; box <= 9; ++box)
        view.FFrame->FBoxFigures->XLS_GetSheetNames(view.FFrame->Box(box).Sheet);
      information(view, 5, fficOrange);
      Shot(view, QStringLiteral("return-workbook"));
    }
  }
};

QTEST_MAIN(TestVAT_ReturnFigures)
#include "TestVAT_ReturnFigures.moc"
