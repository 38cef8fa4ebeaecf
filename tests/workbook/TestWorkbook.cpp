// test-option: locale
// The workbook layer against real workbooks written by a spreadsheet program (see
// tests/fixtures/workbooks/make-fixtures.sh): every cell's text must be what that program shows.

#include "support/TestEnv.h"
#include "workbook/CWorkbook.h"

#include <QFile>
#include <QTest>

namespace {

QString Fixture(const QString &AName) {
  return QStringLiteral(VORNALK_FIXTURES_DIR "/workbooks/") + AName;
}

// The program's "as shown" export: UTF-8 CSV, fields in double quotes where needed.
QList<QStringList> ReadCsv(const QString &APath) {
  QFile File(APath);
  if (!File.open(QIODevice::ReadOnly))
    qFatal("missing fixture %s", qPrintable(APath));
  QString Text = QString::fromUtf8(File.readAll());
  QList<QStringList> Rows;
  QStringList Row;
  QString Field;
  bool Quoted = false;
  for (qsizetype i = 0; i < Text.size(); ++i) {
    QChar C = Text[i];
    if (Quoted) {
      if (C == QLatin1Char('"') && i + 1 < Text.size() && Text[i + 1] == QLatin1Char('"')) {
        Field += C;
        ++i;
      } else if (C == QLatin1Char('"')) {
        Quoted = false;
      } else {
        Field += C;
      }
    } else if (C == QLatin1Char('"')) {
      Quoted = true;
    } else if (C == QLatin1Char(',')) {
      Row << Field;
      Field.clear();
    } else if (C == QLatin1Char('\n')) {
      Row << Field;
      Rows << Row;
      Row.clear();
      Field.clear();
    } else if (C != QLatin1Char('\r')) {
      Field += C;
    }
  }
  if (!Row.isEmpty() || !Field.isEmpty()) {
    Row << Field;
    Rows << Row;
  }
  return Rows;
}

// Cells where the spreadsheet program's own display is not what the file says, with the reason.
struct TKnownDifference {
  const char *Tag; // null: every file
  int Sheet;
  const char *Cell;
  const char *Ours;
};
const TKnownDifference KnownDifferences[] = {
    // SQRT(-1): the file stores the error #VALUE!; the spreadsheet program recalculates and shows its own code.
    {"xlsx", 2, "B9", "#VALUE!"},
    {"xlsm", 2, "B9", "#VALUE!"},
    {"xls", 2, "B9", "#VALUE!"},
    // In XLS the spreadsheet program shows a Boolean formula result as 1 or 0; the file stores a Boolean.
    {"xls", 2, "B12", "TRUE"},
    {"xls", 2, "B13", "FALSE"},
    // The spreadsheet program recalculates the unknown function to #N/A; the file keeps #NAME?.
    {"xls", 2, "B8", "#NAME?"},
    // 1.005 as a percentage is 100.5%, which rounds half away from zero to 101%; the spreadsheet program rounds
    // the binary product 100.4999999999999... down.
    {"xlsx", 1, "D20", "101%"},
    {"xlsm", 1, "D20", "101%"},
    {"xls", 1, "D20", "101%"},
    // A conditional format's first two sections show a negative number without a minus of their own in the
    // spreadsheet program that writes these file formats; this office suite adds one ("-minus 1234.50"). The
    // reader follows the program that writes the format.
    // This office suite shows a fraction of a number over 10^11 as #FMT; the spreadsheet program that writes
    // these file formats writes it, with the blanks of an empty fraction.
    {nullptr, 1, "F44", "123456789012    "},
    {nullptr, 1, "P44", "1000000000000000    "},
    {nullptr, 1, "H29", "minus 1234.50"},
    {nullptr, 1, "I29", "minus 2.68"},
    {nullptr, 1, "O29", "minus 0.50"},
};

QString KnownDifference(const QString &ATag, int ASheet, const QString &ACell) {
  for (const auto &K : KnownDifferences)
    if ((!K.Tag || ATag == QLatin1String(K.Tag)) && ASheet == K.Sheet && ACell == QLatin1String(K.Cell))
      return QString::fromUtf8(K.Ours);
  return QString();
}

// The system long date ([$-F800]) is the user's system form: this office suite writes the weekday
// and the day without a leading zero ("Sunday 31 March 2024"); the spreadsheet program that writes
// these file formats shows the United Kingdom system form, "31 March 2024". Whatever the export
// shows for a system-long-date cell, the reader shows the latter.
QString SystemLongDate(const QString &AShown) {
  QStringList Words = AShown.split(QLatin1Char(' '));
  if (Words.size() != 4)
    return AShown; // "#FMT"
  return Words[1].rightJustified(2, QLatin1Char('0')) + QLatin1Char(' ') + Words[2] + QLatin1Char(' ') + Words[3];
}

} // namespace

class TestWorkbook : public QObject {
  Q_OBJECT
private slots:
  void everyCellReadsAsTheSpreadsheetShowsIt_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("tag");
    QTest::newRow("xlsx") << Fixture("formats.xlsx") << "xlsx";
    QTest::newRow("xlsm") << Fixture("formats.xlsm") << "xlsm";
    QTest::newRow("xls") << Fixture("formats.xls") << "xls";
    // The 1904 date system: dates move by 1462 days, elapsed times stay.
    QTest::newRow("1904 xlsx") << Fixture("dates1904.xlsx") << "1904-xlsx";
    QTest::newRow("1904 xls") << Fixture("dates1904.xls") << "1904-xls";
  }
  void everyCellReadsAsTheSpreadsheetShowsIt() {
    QFETCH(QString, file);
    QFETCH(QString, tag);
    TWorkbook Book;
    Book.Open(file);
    QCOMPARE(Book.SheetCount(), tag.startsWith("1904") ? 1 : 4);
    QStringList Faults;
    int Compared = 0;
    for (int Sheet = 1; Sheet <= Book.SheetCount(); ++Sheet) {
      Book.SetActiveSheet(Sheet);
      QList<QStringList> Shown = ReadCsv(Fixture(QStringLiteral("shown-%1-%2.csv").arg(tag).arg(Sheet)));
      int Rows = std::max<int>(int(Shown.size()), Book.RowCount());
      for (int Row = 1; Row <= Rows; ++Row) {
        QStringList Line = Row <= Shown.size() ? Shown[Row - 1] : QStringList();
        int Cols = std::max<int>(int(Line.size()), Book.ColCount());
        for (int Col = 1; Col <= Cols; ++Col) {
          QString Expected = Col <= Line.size() ? Line[Col - 1] : QString();
          QString Cell = TWorkbook::CellAddress(Row, Col);
          QString Known = KnownDifference(tag, Sheet, Cell);
          if (!Known.isEmpty())
            Expected = Known;
          else if (Sheet == 1 && Col > 1 && !Line.isEmpty() && Line[0].startsWith(QLatin1String("[$-F800]")))
            Expected = SystemLongDate(Expected);
          QString Actual = Book.CellText(Row, Col);
          ++Compared;
          if (Actual != Expected)
            Faults << QStringLiteral("%1!%2: got \"%3\", shown \"%4\"").arg(Book.SheetName(Sheet), Cell, Actual, Expected);
        }
      }
    }
    QVERIFY2(Faults.isEmpty(), qPrintable(Faults.join(QLatin1Char('\n'))));
    QVERIFY(Compared > (tag.startsWith("1904") ? 5 : 600));
  }

  void sheetsAndTheActiveSheetComeFromTheFile_data() {
    QTest::addColumn<QString>("file");
    QTest::newRow("xlsx") << Fixture("formats.xlsx");
    QTest::newRow("xlsm") << Fixture("formats.xlsm");
    QTest::newRow("xls") << Fixture("formats.xls");
  }
  void sheetsAndTheActiveSheetComeFromTheFile() {
    QFETCH(QString, file);
    TWorkbook Book;
    Book.Open(file);
    QStringList Names;
    for (int i = 1; i <= Book.SheetCount(); ++i)
      Names << Book.SheetName(i);
    QCOMPARE(Names, (QStringList{"Matrix", "Kinds", "VAT Return", "Q1|2024"}));
    // Saved with the first sheet active (the hand-made workbook below has another one active).
    QCOMPARE(Book.ActiveSheet(), 1);
    QCOMPARE(Book.SheetIndex("VAT Return"), 3);
    QCOMPARE(Book.SheetIndex("vat return"), 3);
    QCOMPARE(Book.SheetIndex("Q1|2024"), 4);
    QCOMPARE(Book.SheetIndex("VAT Return "), -1);
    QCOMPARE(Book.SheetIndex(""), -1);
    QVERIFY(Book.SetActiveSheetByName("kinds"));
    QVERIFY(!Book.SetActiveSheetByName("Missing"));
    QCOMPARE(Book.ActiveSheet(), 2);
    QVERIFY(Book.SetActiveSheetByName("Q1|2024"));
    QCOMPARE(Book.CellText(1, 2), QStringLiteral("321.09"));
    QCOMPARE(Book.CellText(1, 3), QString());
    QCOMPARE(Book.CellText(1000000, 16000), QString());
    QVERIFY_THROWS_EXCEPTION(EVornalkError, Book.SheetName(5));
    QVERIFY_THROWS_EXCEPTION(EVornalkError, Book.SetActiveSheet(0));
  }

  void theFormatComesFromTheContentNotTheName_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("saveAs");
    QTest::newRow("xls named xlsx") << Fixture("formats.xls") << "book.xlsx";
    QTest::newRow("xlsx named xls") << Fixture("formats.xlsx") << "book.xls";
    QTest::newRow("xlsm without extension") << Fixture("formats.xlsm") << "book";
  }
  void theFormatComesFromTheContentNotTheName() {
    QFETCH(QString, file);
    QFETCH(QString, saveAs);
    TestEnv Env;
    QVERIFY(writeFileBytes(Env.path(saveAs), readFileBytes(file)));
    TWorkbook Book;
    Book.Open(Env.path(saveAs));
    QVERIFY(Book.SetActiveSheetByName("VAT Return"));
    QCOMPARE(Book.CellText(2, 2), QStringLiteral("£1,000.50"));
    QCOMPARE(Book.CellText(10, 2), QStringLiteral("-£13"));
  }

  void unreadableFilesRaiseAClearError_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    QByteArray Xlsx = readFileBytes(Fixture("formats.xlsx"));
    QByteArray Xls = readFileBytes(Fixture("formats.xls"));
    QTest::newRow("xlsx cut in half") << Xlsx.left(Xlsx.size() / 2) << "damaged or incomplete";
    QTest::newRow("xlsx without its end") << Xlsx.chopped(10) << "damaged or incomplete";
    QTest::newRow("xls cut in half") << Xls.left(Xls.size() / 2) << "damaged or incomplete";
    QTest::newRow("xls header only") << Xls.left(512) << "damaged or incomplete";
    QTest::newRow("xlsx with a password") << readFileBytes(Fixture("encrypted.xlsx")) << "protected by a password";
    QTest::newRow("xls with a password") << readFileBytes(Fixture("encrypted.xls")) << "protected by a password";
    QTest::newRow("zip of something else") << readFileBytes(Fixture("not-a-workbook.zip")) << "is not a workbook";
    QTest::newRow("text") << QByteArray("100.00\n20.00\n") << "is not a workbook";
    QTest::newRow("empty") << QByteArray() << "is not a workbook";
  }
  void unreadableFilesRaiseAClearError() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    TestEnv Env;
    QString Path = Env.path("figures.xlsx");
    QVERIFY(writeFileBytes(Path, bytes));
    TWorkbook Book;
    Book.Open(Fixture("formats.xlsx"));
    try {
      Book.Open(Path);
      QFAIL("opened");
    } catch (const EVornalkError &E) {
      QVERIFY2(E.message().contains(message), qPrintable(E.message()));
      QVERIFY2(E.message().contains("figures.xlsx"), qPrintable(E.message()));
    }
    // A failed open leaves no workbook: nothing of the one before answers for the new name.
    QCOMPARE(Book.SheetCount(), 0);
    QCOMPARE(Book.ActiveSheet(), 0);
    QCOMPARE(Book.SheetIndex("VAT Return"), -1);
    QCOMPARE(Book.CellText(2, 2), QString());
  }

  void aMissingFileRaisesAClearError() {
    TestEnv Env;
    TWorkbook Book;
    Book.Open(Fixture("formats.xls"));
    QVERIFY_THROWS_EXCEPTION(EVornalkError, Book.Open(Env.path("absent.xlsx")));
    QCOMPARE(Book.SheetCount(), 0);
    QCOMPARE(Book.CellText(2, 2), QString());
  }

  // What the spreadsheet program never writes but other writers do: inline strings, cells without
  // references, prefixed element names, phonetic runs, the 1904 date system, a formula without a
  // cached result.
  void handWrittenPartsAreRead() {
    TWorkbook Book;
    Book.Open(Fixture("handmade.xlsx"));
    QCOMPARE(Book.SheetCount(), 2);
    QCOMPARE(Book.ActiveSheet(), 2);
    QCOMPARE(Book.CellText(1, 1), QStringLiteral("42"));
    QCOMPARE(Book.SheetName(1), QStringLiteral("Only"));
    Book.SetActiveSheet(1);
    struct {
      const char *Cell;
      const char *Text;
      TCellKind Kind;
    } Cases[] = {
        {"A2", "inline A2", TCellKind::ckText},  {"B2", "£1,234.57", TCellKind::ckNumber},
        {"C2", "Tokyo & more", TCellKind::ckText}, {"B3", "01/01/1904", TCellKind::ckNumber},
        {"C3", "rich inline", TCellKind::ckText}, {"D3", " ", TCellKind::ckText},
        {"E3", "#N/A", TCellKind::ckError},       {"F3", "TRUE", TCellKind::ckBoolean},
        {"G3", "ab", TCellKind::ckText},          {"H3", "", TCellKind::ckEmpty},
        {"I3", "1,000.00", TCellKind::ckNumber},  {"A1", "", TCellKind::ckEmpty},
    };
    for (const auto &C : Cases) {
      int Row = 0, Col = 0;
      TWorkbook::CellReference(C.Cell, Row, Col);
      QCOMPARE(Book.CellText(Row, Col), QString::fromUtf8(C.Text));
      QCOMPARE(Book.CellKind(Row, Col), C.Kind);
    }
    TCellAlignment Align = Book.CellAlignment(3, 9);
    QCOMPARE(Align.Horizontal, THorizontalAlignment::haCenter);
    QCOMPARE(Align.Vertical, TVerticalAlignment::vaTop);
    QVERIFY(Align.Wrap);
    QCOMPARE(Book.CellAlignment(2, 2).Horizontal, THorizontalAlignment::haGeneral);
    QCOMPARE(Book.RowCount(), 3);
    QCOMPARE(Book.ColCount(), 9);
  }

  void cellReferences_data() {
    QTest::addColumn<QString>("reference");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("col");
    QTest::newRow("plain") << "B7" << 7 << 2;
    QTest::newRow("absolute") << "$B$7" << 7 << 2;
    QTest::newRow("mixed") << "B$7" << 7 << 2;
    QTest::newRow("lower case") << "ab12" << 12 << 28;
    QTest::newRow("last cell") << "XFD1048576" << 1048576 << 16384;
    for (const char *Bad : {"", "2B", "B", "7", "B0", "XFE1", "B1048577", "B7 ", " B7", "B-7", "$$B7", "B7$", "AAAA1",
                            "Sheet1!B7", "B７"})
      QTest::newRow(Bad) << QString::fromUtf8(Bad) << 0 << 0;
  }
  void cellReferences() {
    QFETCH(QString, reference);
    QFETCH(int, row);
    QFETCH(int, col);
    int Row = -1, Col = -1;
    if (row == 0) {
      QVERIFY_THROWS_EXCEPTION(EVornalkError, TWorkbook::CellReference(reference, Row, Col));
      return;
    }
    TWorkbook::CellReference(reference, Row, Col);
    QCOMPARE(Row, row);
    QCOMPARE(Col, col);
    QCOMPARE(TWorkbook::CellAddress(Row, Col), reference.toUpper().remove('$'));
  }
};

QTEST_GUILESS_MAIN(TestWorkbook)
#include "TestWorkbook.moc"
