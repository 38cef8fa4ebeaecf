// test-option: locale
// The figures reader on real files: text files in the encodings and line ends users have, and
// the workbooks written by a spreadsheet program (tests/fixtures/workbooks). Its window side (the
// panel and label that show a figure's message) is TestFiguresIO.

#include "support/TestEnv.h"
#include "support/WorkbookParts.h"
#include "vat/CFiguresReader.h"
#include "workbook/CWorkbook.h"

#include <QDir>
#include <QTest>

#include <charconv>
#include <cmath>
#include <sys/stat.h>

namespace {

QString Fixture(const QString &AName) {
  return QStringLiteral(VORNALK_FIXTURES_DIR "/workbooks/") + AName;
}

const QString NullHint = QStringLiteral("Taken as zero.");
const QString RoundedHint =
    QStringLiteral("The figure can only have 2 decimal places.\r%1 has been rounded to %2. Confirm this is correct.");
const QString WholeHint = QStringLiteral(
    "The figure must be a whole number (0 decimal places).\r%1 has been rounded down to %2. Confirm this is correct.");
const QString BlankHint = QStringLiteral("[ERROR]The specified figure does not contain anything.");
const QString NotMoneyHint = QStringLiteral("[ERROR]The specified figure is not a monetary value.");

// Where a figure's message went, as a window would show it.
struct TShown {
  QString Hint;
  bool Shown = false, Error = false;
  TFiguresHint Sink() {
    return [this](const QString &AHint, bool AIsError) {
      Hint = AHint;
      Error = AIsError;
      Shown = true;
    };
  }
  QString toolTip() const { return Shown ? (Error ? QStringLiteral("[ERROR]") : QStringLiteral("[WARNING]")) + Hint : QString(); }
};

// The workbook with one byte of a sheet's packed data changed: it opens (that sheet is not the
// active one), but the sheet itself cannot be read.
QByteArray WithDamagedSheet(const QString &AFixture, const QByteArray &APart) {
  QByteArray Bytes = readFileBytes(Fixture(AFixture));
  qsizetype Header = Bytes.indexOf(QByteArray("PK\x03\x04", 4));
  for (; Header >= 0; Header = Bytes.indexOf(QByteArray("PK\x03\x04", 4), Header + 4)) {
    auto Word = [&](qsizetype AAt) { return int(quint8(Bytes[AAt])) | int(quint8(Bytes[AAt + 1])) << 8; };
    int NameSize = Word(Header + 26), ExtraSize = Word(Header + 28);
    if (Bytes.mid(Header + 30, NameSize) != APart)
      continue;
    qsizetype Data = Header + 30 + NameSize + ExtraSize;
    Bytes[Data + 40] = char(Bytes[Data + 40] ^ 0x5A);
    return Bytes;
  }
  qFatal("no part %s in %s", APart.constData(), qPrintable(AFixture));
}

// A workbook whose sheet S1 holds one number in A1 (the text AText instead, when given) under
// number format AId: the file's own code ACode, or, when ACode is empty, the built-in format of
// that id, which the file names only by its id (as files written in other locales do).
QByteArray OneCellWorkbook(double AValue, int AId, const std::string &ACode = {}, const QString &AText = {}) {
  TParts Parts = SmallWorkbookParts(1);
  Replace(Parts, "xl/_rels/workbook.xml.rels", "</Relationships>",
          "<Relationship Id=\"rIdStyles\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
          "relationships/styles\" Target=\"styles.xml\"/></Relationships>");
  std::string Code = ACode;
  for (std::size_t At = 0; (At = Code.find('"', At)) != std::string::npos; At += 6)
    Code.replace(At, 1, "&quot;");
  const std::string Id = std::to_string(AId);
  Parts["xl/styles.xml"] =
      "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">" +
      (ACode.empty() ? std::string()
                     : "<numFmts count=\"1\"><numFmt numFmtId=\"" + Id + "\" formatCode=\"" + Code + "\"/></numFmts>") +
      "<cellXfs count=\"2\"><xf numFmtId=\"0\"/><xf numFmtId=\"" + Id +
      "\" applyNumberFormat=\"1\"/></cellXfs></styleSheet>";
  // Written without the process locale, which may use a decimal comma.
  char Value[64];
  const auto End = std::to_chars(Value, Value + sizeof Value, AValue).ptr;
  // A control character has no place in XML: the file writes it as _xHHHH_, as spreadsheets do.
  QString Escaped;
  for (QChar C : AText.toHtmlEscaped())
    Escaped += C.unicode() < 0x20 ? QStringLiteral("_x%1_").arg(C.unicode(), 4, 16, QLatin1Char('0')) : QString(C);
  const std::string Cell =
      AText.isNull() ? "<c r=\"A1\" s=\"1\"><v>" + std::string(Value, End) + "</v></c>"
                     : "<c r=\"A1\" s=\"1\" t=\"inlineStr\"><is><t>" + Escaped.toStdString() + "</t></is></c>";
  Replace(Parts, "xl/worksheets/sheet1.xml", "<c r=\"A1\"><v>1</v></c>", Cell);
  return ZipOf(Parts);
}

QByteArray OneNumberWorkbook(double AValue, int AId, const std::string &ACode = {}) {
  return OneCellWorkbook(AValue, AId, ACode);
}

// The XLS fixture with every style of the format "0.00" pointed at the number format AId instead,
// which the file does not define: the office suite writes a code of its own for every format it
// uses, so a built-in id only comes from a patched file.
QByteArray XlsWithBuiltInFormat(int AId) {
  QByteArray Bytes = readFileBytes(Fixture("formats.xls"));
  // The format record: type 0x041E, its length, the id, then the code as a string of 8-bit
  // characters (length, flags 0). The office suite writes the code with its locale.
  const QByteArray Code = QByteArray("\x0B\x00\x00", 3) + "[$-809]0.00";
  qsizetype At = -1;
  for (qsizetype From = 0; (At = Bytes.indexOf(Code, From)) >= 0; From = At + 1)
    if (At >= 6 && Bytes.mid(At - 6, 2) == QByteArray("\x1E\x04", 2))
      break;
  if (At < 0)
    qFatal("no format [$-809]0.00 in formats.xls");
  const QByteArray Id = Bytes.mid(At - 2, 2);
  int Patched = 0;
  // Style records: type 0x00E0, length 20, font, then the format id.
  const QByteArray Xf("\xE0\x00\x14\x00", 4);
  for (qsizetype X = Bytes.indexOf(Xf); X >= 0; X = Bytes.indexOf(Xf, X + 1)) {
    if (Bytes.mid(X + 6, 2) != Id)
      continue;
    Bytes[X + 6] = char(AId & 0xFF);
    Bytes[X + 7] = char(AId >> 8);
    ++Patched;
  }
  if (Patched == 0)
    qFatal("no style of the format 0.00 in formats.xls");
  return Bytes;
}

// Writes ABytes as APath and reads the figure of one cell: its text and whether it is refused.
void CheckOneCell(const QString &APath, const QByteArray &ABytes, const QString &ASheet, const QString &ACell,
                  const QString &AOutput, bool AError) {
  QVERIFY(writeFileBytes(APath, ABytes));
  TFiguresReader Figures(1);
  Figures.SetInputFile(APath);
  TShown Shown;
  Figures.ReadXLSFigure(0, 2, false, NullHint, Shown.Sink(), ASheet, ACell);
  QCOMPARE(Figures.DataOutAsString(0), AOutput);
  QCOMPARE(Shown.toolTip(), AError ? NotMoneyHint : QString());
}
} // namespace

class TestFiguresReader : public QObject {
  Q_OBJECT
private slots:
  // Each file is read as four figures of two decimals, none optional.
  void textFiles_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("outputs");
    QTest::newRow("one per line") << QByteArray("100.00\n0\n100.00\n") << "£100.00|£0.00|£100.00|Blank value";
    QTest::newRow("side by side, later lines ignored")
        << QByteArray("100, 20 ,120\n5\n6\n7\n") << "£100.00|£20.00|£120.00|Blank value";
    QTest::newRow("thousands comma splits the first line")
        << QByteArray("£1,234.56\n7\n") << "£1.00|£234.56|Blank value|Blank value";
    QTest::newRow("empty file") << QByteArray() << "Blank value|Blank value|Blank value|Blank value";
    QTest::newRow("empty lines are lines") << QByteArray("1\n\n3\n4") << "£1.00|Blank value|£3.00|£4.00";
    QTest::newRow("CR line ends") << QByteArray("1\r2\r3\r4\r") << "£1.00|£2.00|£3.00|£4.00";
    QTest::newRow("CR LF line ends") << QByteArray("1\r\n2\r\n3\r\n4\r\n") << "£1.00|£2.00|£3.00|£4.00";
    QTest::newRow("UTF-8 with BOM") << QByteArray("\xEF\xBB\xBF£5\n6\n7\n8\n") << "£5.00|£6.00|£7.00|£8.00";
    QTest::newRow("UTF-16 LE with BOM") << QByteArray("\xFF\xFE" "5\0\n\0" "6\0\n\0" "7\0\n\0" "8\0", 16)
                                         << "£5.00|£6.00|£7.00|£8.00";
    QTest::newRow("UTF-16 BE with BOM") << QByteArray("\xFE\xFF\0" "5\0\n\0" "6\0\n\0" "7\0\n\0" "8", 16)
                                         << "£5.00|£6.00|£7.00|£8.00";
    QTest::newRow("Windows-1252 pound sign") << QByteArray("\xA3" "5\n6\n7\n8\n") << "£5.00|£6.00|£7.00|£8.00";
    QTest::newRow("blanks and tabs around") << QByteArray(" 1 \n\t2\t\n3\n4") << "£1.00|£2.00|£3.00|£4.00";
    // The size limit: a file of exactly that size is read, one a byte larger is refused whole.
    QByteArray AtLimit("1\n2\n3\n4\n");
    AtLimit += QByteArray(TFiguresReader::MaxTextFileSize - AtLimit.size(), 'x');
    QTest::newRow("at the size limit") << AtLimit << "£1.00|£2.00|£3.00|£4.00";
    QTest::newRow("a byte over the size limit") << AtLimit + 'x' << "is too large to be a figures file";
  }
  void textFiles() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, outputs); // or what the refusal of the whole file says
    TestEnv Env;
    QString Path = Env.path("figures.csv");
    QVERIFY(writeFileBytes(Path, bytes));
    TFiguresReader Figures(4);
    if (!outputs.contains(QLatin1Char('|'))) {
      try {
        Figures.SetInputFile(Path);
        QFAIL("the file was taken");
      } catch (const EVornalkError &E) {
        QCOMPARE(E.message(), QStringLiteral("The file \"%1\" %2.").arg(Path, outputs));
      }
      return;
    }
    Figures.SetInputFile(Path);
    TShown Shown;
    QStringList Got;
    for (int i = 0; i < 4; ++i) {
      Figures.ReadCSVFigure(i, 2, false, NullHint, Shown.Sink());
      Got << Figures.DataOutAsString(i);
    }
    QCOMPARE(Got.join(QLatin1Char('|')), outputs);
  }

  void theFoundTextIsKept() {
    TestEnv Env;
    QString Path = Env.path("figures.txt");
    QVERIFY(writeFileBytes(Path, QByteArray("\xA3" "1.5\n")));
    TFiguresReader Figures(1);
    Figures.SetInputFile(Path);
    Figures.ReadCSVFigure(0, 2, false, NullHint, {});
    QCOMPARE(Figures.DataOutAsString(0), QStringLiteral("£1.50"));
    QVERIFY(Figures.Errors().isEmpty() && Figures.Warnings().isEmpty());
  }

  // One figure read from line 1 of a text file (line 0 holds no comma, so the file is one figure
  // per line): its output, the kind of mark and the message.
  void singleFigures_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("digits");
    QTest::addColumn<bool>("canBeNull");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("hint");
    QTest::newRow("blanks around") << "  12.5  " << 2 << false << "£12.50" << "";
    QTest::newRow("rounded half away from zero")
        << "12.345" << 2 << false << "£12.35" << "[WARNING]" + RoundedHint.arg("12.345", "£12.35");
    QTest::newRow("2.675 is not binary 2.67")
        << "2.675" << 2 << false << "£2.68" << "[WARNING]" + RoundedHint.arg("2.675", "£2.68");
    QTest::newRow("1.005 is not binary 1.00")
        << "1.005" << 2 << false << "£1.01" << "[WARNING]" + RoundedHint.arg("1.005", "£1.01");
    QTest::newRow("no negative zero")
        << "-0.001" << 2 << false << "£0.00" << "[WARNING]" + RoundedHint.arg("-0.001", "£0.00");
    QTest::newRow("large pounds and pence") << "123456789012.345" << 2 << false << "£123,456,789,012.35"
                                            << "[WARNING]" + RoundedHint.arg("123456789012.345", "£123,456,789,012.35");
    QTest::newRow("whole pounds cut") << "99.99" << 0 << false << "£99" << "[WARNING]" + WholeHint.arg("99.99", "£99");
    QTest::newRow("negative cut toward zero")
        << "-12.7" << 0 << false << "-£12" << "[WARNING]" + WholeHint.arg("-12.7", "-£12");
    QTest::newRow("half a pound below zero")
        << "-0.5" << 0 << false << "£0" << "[WARNING]" + WholeHint.arg("-0.5", "£0");
    QTest::newRow("thousands") << "1,000" << 0 << false << "£1,000" << "";
    QTest::newRow("zero decimals written") << "12.00" << 0 << false << "£12" << "";
    QTest::newRow("pound sign and blanks") << " £ 1,234.5 " << 2 << false << "£1,234.50" << "";
    // A minus before the number or brackets around it is negative, wherever the currency stands.
    QTest::newRow("currency outside brackets") << "£(1,234.50)" << 2 << false << "-£1,234.50" << "";
    QTest::newRow("currency inside brackets") << "(£1,234.50)" << 2 << false << "-£1,234.50" << "";
    QTest::newRow("dollar outside brackets") << " $(255,924.38)" << 2 << false << "-£255,924.38" << "";
    QTest::newRow("minus before the currency") << "-£12.00" << 2 << false << "-£12.00" << "";
    QTest::newRow("minus after the currency") << "€-12.00" << 2 << false << "-£12.00" << "";
    QTest::newRow("currency code after brackets") << "(1,234.50) GBP" << 2 << false << "-£1,234.50" << "";
    QTest::newRow("currency code before") << "USD 1,234.50" << 2 << false << "£1,234.50" << "";
    QTest::newRow("a long figure in its general form (15 digits)")
        << "123,456,789,012,345,678,901.23" << 2 << false << "£123,456,789,012,346,000,000.00"
        << "";
    QTest::newRow("400 digits") << "1" + QString(399, '0') << 0 << false
                                << "£1" + QString(",000").repeated(133) << "";
    // The longest number text taken: 400 digits, their thousands commas and a point.
    QTest::newRow("400 digits with their commas and a point")
        << "1" + QString(",000").repeated(133) + "." << 0 << false << "£1" + QString(",000").repeated(133) << "";
    // Anything else beside the number makes it no money.
    QTest::newRow("a second minus") << "--1,234.50" << 2 << false << "--1,234.50" << NotMoneyHint;
    QTest::newRow("minus and brackets") << "-(1,234.50)" << 2 << false << "-(1,234.50)" << NotMoneyHint;
    QTest::newRow("open bracket only") << "(1,234.50" << 2 << false << "(1,234.50" << NotMoneyHint;
    QTest::newRow("two currencies") << "£12 GBP" << 2 << false << "£12 GBP" << NotMoneyHint;
    QTest::newRow("label before") << "Box 1,1000.50" << 2 << false << "Box 1,1000.50" << NotMoneyHint;
    QTest::newRow("label and digit groups") << "Box 6 5000" << 2 << false << "Box 6 5000" << NotMoneyHint;
    QTest::newRow("digit groups split by blanks") << "£ 1 234.5" << 2 << false << "£ 1 234.5" << NotMoneyHint;
    QTest::newRow("word after") << "12.50 pounds" << 2 << false << "12.50 pounds" << NotMoneyHint;
    QTest::newRow("code not upper case") << "Gbp 12.50" << 2 << false << "Gbp 12.50" << NotMoneyHint;
    // Only the codes of the currencies whose signs are taken are codes: other letters beside a
    // number are a label or a marker, never a currency.
    QTest::newRow("euro code after") << "12.50 EUR" << 2 << false << "£12.50"
                                     << "";
    QTest::newRow("pound code before, minus") << "-GBP 12.50" << 2 << false << "-£12.50"
                                              << "";
    QTest::newRow("label of three letters") << "BOX 6" << 2 << false << "BOX 6" << NotMoneyHint;
    QTest::newRow("VAT label") << "VAT 1000" << 2 << false << "VAT 1000" << NotMoneyHint;
    QTest::newRow("NET label after") << "100 NET" << 2 << false << "100 NET" << NotMoneyHint;
    QTest::newRow("other currency code") << "CHF 100" << 2 << false << "CHF 100" << NotMoneyHint;
    QTest::newRow("code and sign") << "GBP £100" << 2 << false << "GBP £100" << NotMoneyHint;
    QTest::newRow("credit marker") << "1,234.50 CR" << 2 << false << "1,234.50 CR" << NotMoneyHint;
    QTest::newRow("debit marker before") << "DR 500" << 2 << false << "DR 500" << NotMoneyHint;
    QTest::newRow("one-letter marker") << "500 C" << 2 << false << "500 C" << NotMoneyHint;
    QTest::newRow("per mille") << "12\u2030" << 2 << false << "12\u2030" << NotMoneyHint;
    QTest::newRow("date") << "01/06/2022" << 2 << false << "01/06/2022" << NotMoneyHint;
    QTest::newRow("time") << "12:30" << 2 << false << "12:30" << NotMoneyHint;
    QTest::newRow("fraction") << "1 1/4" << 2 << false << "1 1/4" << NotMoneyHint;
    QTest::newRow("exponent") << "1.23E+22" << 2 << false << "1.23E+22" << NotMoneyHint;
    QTest::newRow("percentage") << "12%" << 2 << false << "12%" << NotMoneyHint;
    QTest::newRow("decimal comma") << "1,2" << 2 << false << "1,2" << NotMoneyHint;
    QTest::newRow("misplaced thousands comma") << "12,34.5" << 2 << false << "12,34.5" << NotMoneyHint;
    QTest::newRow("leading comma") << ",500" << 2 << false << ",500" << NotMoneyHint;
    QTest::newRow("leading comma before a group") << ",123.45" << 2 << false << ",123.45" << NotMoneyHint;
    QTest::newRow("comma after the point") << "1.234,5" << 2 << false << "1.234,5" << NotMoneyHint;
    QTest::newRow("more than 400 digits") << QString(401, '1') << 0 << false << QString(401, '1') << NotMoneyHint;
    QTest::newRow("error text Err:502") << "Err:502" << 2 << false << "Err:502" << NotMoneyHint;
    QTest::newRow("error text #N/A") << "#N/A" << 2 << false << "#N/A" << NotMoneyHint;
    QTest::newRow("brackets are negative") << "(1,234.50)" << 2 << false << "-£1,234.50" << "";
    QTest::newRow("typographic minus") << "\u22121,234.50" << 2 << false << "-£1,234.50" << "";
    QTest::newRow("lone minus") << "-" << 2 << false << "-" << NotMoneyHint;
    QTest::newRow("lone point") << "." << 0 << false << "." << NotMoneyHint;
    QTest::newRow("minus after a digit") << "1-2" << 2 << false << "1-2" << NotMoneyHint;
    QTest::newRow("two points") << "1.2.3" << 2 << false << "1.2.3" << NotMoneyHint;
    QTest::newRow("letters only") << "n/a" << 2 << false << "n/a" << NotMoneyHint;
    QTest::newRow("error value as text") << "#DIV/0!" << 2 << false << "#DIV/0!" << NotMoneyHint;
    QTest::newRow("narrow column marks") << "####" << 2 << false << "####" << NotMoneyHint;
    QTest::newRow("empty, required") << "" << 2 << false << "Blank value" << BlankHint;
    QTest::newRow("empty, optional") << "" << 2 << true << "£0.00" << "[WARNING]" + NullHint;
    QTest::newRow("empty, optional whole") << "" << 0 << true << "£0" << "[WARNING]" + NullHint;
  }
  void singleFigures() {
    QFETCH(QString, text);
    QFETCH(int, digits);
    QFETCH(bool, canBeNull);
    QFETCH(QString, output);
    QFETCH(QString, hint);
    TestEnv Env;
    QString Path = Env.path("figures.txt");
    QVERIFY(writeFileBytes(Path, "first\n" + text.toUtf8() + "\n"));
    TFiguresReader Figures(2);
    Figures.SetInputFile(Path);
    TShown Shown;
    Figures.ReadCSVFigure(1, digits, canBeNull, NullHint, Shown.Sink());
    QCOMPARE(Figures.DataOutAsString(1), output);
    QCOMPARE(Shown.toolTip(), hint);
    QCOMPARE(Figures.Errors().contains(1), hint.startsWith("[ERROR]"));
    QCOMPARE(Figures.Warnings().contains(1), hint.startsWith("[WARNING]"));
    QCOMPARE(Figures.DataIn_Null(1), canBeNull && text.isEmpty());
  }

  // Figures from the workbooks: the text the spreadsheet shows is what is read.
  void workbookFigures_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<QString>("cell");
    QTest::addColumn<int>("digits");
    QTest::addColumn<bool>("canBeNull");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("hint");
    for (const char *File : {"formats.xlsx", "formats.xls"}) {
      auto Row = [&](const char *AName) -> QTestData & { return QTest::addRow("%s %s", File, AName) << Fixture(File); };
      Row("pounds and pence") << "VAT Return" << "B2" << 2 << false << "£1,000.50" << "";
      Row("shown rounded by its format") << "VAT Return" << "B5" << 2 << false << "£200.13" << "";
      Row("four decimals shown as two") << "VAT Return" << "D5" << 2 << false << "£1,234.57" << "";
      Row("whole pounds, negative") << "VAT Return" << "B10" << 0 << false << "-£13" << "";
      Row("formula result") << "VAT Return" << "B4" << 2 << false << "£1,000.50" << "";
      Row("absolute reference") << "VAT Return" << "$B$2" << 2 << false << "£1,000.50" << "";
      Row("sheet name in other case") << "vat return" << "B2" << 2 << false << "£1,000.50" << "";
      Row("sheet name holding a bar") << "Q1|2024" << "B1" << 2 << false << "£321.09" << "";
      Row("brackets") << "VAT Return" << "D2" << 2 << false << "-£1,234.50" << "";
      Row("typographic minus") << "VAT Return" << "D4" << 2 << false << "-£1,234.50" << "";
      Row("error value") << "VAT Return" << "D3" << 2 << false << "#DIV/0!" << NotMoneyHint;
      Row("error from a formula") << "Kinds" << "B5" << 2 << false << "#N/A" << NotMoneyHint;
      Row("text, trimmed") << "Kinds" << "B14" << 2 << false << "padded text" << NotMoneyHint;
      Row("formula giving empty text") << "Kinds" << "B11" << 2 << false << "Blank value" << BlankHint;
      Row("Boolean") << "Kinds" << "B12" << 2 << false << "TRUE" << NotMoneyHint;
      Row("empty cell, even when optional") << "VAT Return" << "Z99" << 2 << true << "Blank value" << BlankHint;
      Row("no cell reference") << "VAT Return" << "2B" << 2 << false << "Cell not found"
                               << "[ERROR]The Cell cannot be found.\rSpecify the Cell where the figure is located in "
                                  "the spreadsheet.";
      Row("sheet absent, before the cell is looked at")
          << "Nope" << "2B" << 2 << false << "Sheet not found"
          << "[ERROR]The Sheet Name cannot be found.\rSelect the Sheet Name where the figure is located in the "
             "spreadsheet.";
      Row("no sheet") << "" << "B2" << 2 << true << "Missing Sheet Name"
                      << "[ERROR]Sheet Name is not selected.\rSelect the Sheet Name where the figure is located in "
                         "the spreadsheet.";
      Row("no cell") << "VAT Return" << "" << 2 << true << "Missing Cell"
                     << "[ERROR]Cell is not specified.\rSpecify the Cell where the figure is located in the "
                        "spreadsheet.";
      // Number cells: the sign from the stored value, the amount as shown, the format's words kept.
      Row("accounting zero shown as a dash") << "Matrix" << "B16" << 2 << false << "£0.00" << "";
      Row("zero section showing nothing") << "Matrix" << "B50" << 2 << false << "£0.00" << "";
      Row("accounting zero, no currency") << "Matrix" << "B17" << 0 << false << "£0" << "";
      Row("accounting negative") << "Matrix" << "H16" << 2 << false << "-£1,234.50" << "";
      Row("negative in brackets") << "Matrix" << "H18" << 2 << false << "-£1,234.50" << "";
      Row("negative rounded to zero in brackets") << "Matrix" << "E18" << 2 << false << "£0.00" << "";
      Row("words of the format") << "Matrix" << "H27" << 2 << false << "-£1,234.50" << "";
      Row("words before, minus before them") << "Matrix" << "H28" << 2 << false << "-£1,234.50" << "";
      Row("conditional section") << "Matrix" << "H29" << 2 << false << "-£1,234.50" << "";
      // Thousands scaled away show another amount than the cell holds: 1,234,567.891 as "1,235".
      Row("scaled to thousands") << "Matrix"
                                 << "K22" << 2 << false << "1,235" << NotMoneyHint;
      Row("scaled to thousands, zero") << "Matrix"
                                       << "B22" << 2 << false << "£0.00"
                                       << "";
      Row("currency before the brackets") << "Matrix" << "H38" << 2 << false << "-£1,234.50" << "";
      Row("dollar accounting zero") << "Matrix" << "B38" << 2 << false << "£0.00" << "";
      Row("red negative without a sign") << "Matrix" << "H39" << 2 << false << "-£1,234.50" << "";
      Row("text second section") << "Matrix" << "H40" << 2 << false << "-£1,234.50" << "";
      Row("condition with its own minus") << "Matrix" << "H42" << 2 << false << "-£1,234.50" << "";
      Row("credit") << "Matrix" << "H43" << 2 << false << "-£1,234.50" << "";
      Row("debit") << "Matrix" << "G43" << 2 << false << "£1,234.50" << "";
      Row("fraction") << "Matrix" << "G44" << 2 << false << "1234 1/2" << NotMoneyHint;
      Row("elapsed hours") << "Matrix" << "G45" << 2 << false << "29628:00:00" << NotMoneyHint;
      Row("AM/PM alone") << "Matrix" << "G46" << 2 << false << "PM" << NotMoneyHint;
      // A percentage is no amount, whatever its value: 0.2 shows as 20.00%, and 0 as 0%.
      Row("percentage") << "Matrix"
                        << "J21" << 2 << false << "50.00%" << NotMoneyHint;
      Row("whole percentage, negative") << "Matrix"
                                        << "H20" << 2 << false << "-123450%" << NotMoneyHint;
      Row("zero percentage") << "Matrix"
                             << "B20" << 2 << false << "0%" << NotMoneyHint;
      Row("exponent") << "Matrix" << "G24" << 2 << false << "1.23E+03" << NotMoneyHint;
      Row("date") << "Matrix" << "G30" << 2 << false << "18/05/1903" << NotMoneyHint;
      Row("month and year") << "Matrix" << "G37" << 2 << false << "May-03" << NotMoneyHint;
      Row("optional, neither given") << "" << "" << 0 << true << "£0" << "[WARNING]" + NullHint;
    }
  }
  void workbookFigures() {
    QFETCH(QString, file);
    QFETCH(QString, sheet);
    QFETCH(QString, cell);
    QFETCH(int, digits);
    QFETCH(bool, canBeNull);
    QFETCH(QString, output);
    QFETCH(QString, hint);
    TFiguresReader Figures(9);
    Figures.SetInputFile(file);
    TShown Shown;
    Figures.ReadXLSFigure(8, digits, canBeNull, NullHint, Shown.Sink(), sheet, cell);
    QCOMPARE(Figures.DataOutAsString(8), output);
    QCOMPARE(Shown.toolTip(), hint);
    QCOMPARE(Figures.Errors().contains(8), hint.startsWith("[ERROR]"));
  }

  // Every built-in number format id is known, in both file formats: a date or time id shows a date
  // and is refused as one, a number id shows the number as that format does. Ids without a form in
  // any locale, and those a file uses without defining, are General. 45382.75 is 31 March 2024,
  // 18:00.
  void builtInFormatsAreKnown_data() {
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("output");
    QTest::addColumn<bool>("error");
    const QString Date = QStringLiteral("31/03/2024");
    for (int Id : {14, 27, 28, 29, 31, 36, 50, 51, 54, 57, 58, 71, 81})
      QTest::addRow("date %d", Id) << Id << Date << true;
    QTest::newRow("short date 30") << 30 << "31/03/24" << true;
    QTest::newRow("time 32") << 32 << "18:00" << true;
    QTest::newRow("time 33") << 33 << "18:00:00" << true;
    QTest::newRow("time 75") << 75 << "18:00" << true;
    QTest::newRow("date and time 77") << 77 << "31/03/2024 18:00" << true;
    for (int Id : {34, 52, 55})
      QTest::addRow("month and year %d", Id) << Id << "03/2024" << true;
    for (int Id : {35, 53, 56})
      QTest::addRow("day and month %d", Id) << Id << "31/03" << true;
    QTest::newRow("month name 74") << 74 << "Mar-24" << true;
    QTest::newRow("whole number 59") << 59 << "£45,383.00" << false;
    QTest::newRow("two decimals 60") << 60 << "£45,382.75" << false;
    QTest::newRow("thousands 61") << 61 << "£45,383.00" << false;
    QTest::newRow("thousands and decimals 62") << 62 << "£45,382.75" << false;
    QTest::newRow("percentage 68") << 68 << "4538275.00%" << true;
    QTest::newRow("fraction 69") << 69 << "45382 3/4" << true;
    for (int Id : {23, 26, 63, 66, 82, 163, 300})
      QTest::addRow("General %d", Id) << Id << "£45,382.75" << false;
  }
  void builtInFormatsAreKnown() {
    QFETCH(int, id);
    QFETCH(QString, output);
    QFETCH(bool, error);
    TestEnv Env;
    struct TFile {
      QString Name, Sheet, Cell;
      QByteArray Bytes;
    };
    for (const TFile &F : {TFile{"built-in.xlsx", "S1", "A1", OneNumberWorkbook(45382.75, id)},
                           TFile{"built-in.xls", "Matrix", "L4", XlsWithBuiltInFormat(id)}}) {
      CheckOneCell(Env.path(F.Name), F.Bytes, F.Sheet, F.Cell, output, error);
      if (QTest::currentTestFailed())
        return;
    }
  }

  // A figure is read from the text the cell shows, and only where that text reads as the cell's own
  // value rounded to the decimals it shows. A format may write digits of its own: they are read
  // where they say what the cell holds (a zero section spelt "0.00", pence written after whole
  // pounds) and refused where they make the text another amount. A text that shows no digit is zero
  // only when the value is zero: any other value shown as words is refused. So is a format that
  // shows an error value's whole text, in whatever letters read as one.
  void shownTextReadsAsTheValue_data() {
    QTest::addColumn<QVariant>("value"); // a number, or the text of a text cell
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("output");
    QTest::addColumn<bool>("error");
    auto Row = [](const char *AName, const QVariant &AValue, const QString &ACode, const QString &AOutput,
                  bool AError) { QTest::newRow(AName) << AValue << ACode << AOutput << AError; };
    Row("negative shown as a word", -500.0, "#,##0.00;\"Credit\"", "Credit", true);
    Row("positive shown as a note", 7.0, "\"see note\"", "see note", true);
    Row("a fraction shown as a note", 0.001, "\"see note\"", "see note", true);
    Row("zero shown as a note", 0.0, "\"see note\"", "£0.00", false);
    Row("zero shown as a word", 0.0, "#,##0.00;-#,##0.00;\"nil\"", "£0.00", false);
    Row("the positive of the same format", 500.0, "#,##0.00;\"Credit\"", "£500.00", false);
    Row("an error text in small letters", 1234.5, "\"#div/0!\"", "#div/0!", true);
    Row("an error text with a dotless i", 1234.5, "\"#D\u0131V/0!\"", "#D\u0131V/0!", true);
    Row("an error text with a Kelvin sign", 0.0, "\"#BLOC\u212AED!\"", "#BLOC\u212AED!", true);
    // An error value's name is the whole text, never the start of it.
    Row("an error name before the number", 5.0, "\"#N/A \"0", "£5.00", false);
    Row("an error code before the number", 5.0, "\"Err:\"0", "Err:5", true);
    Row("an error code's start before the number", 5.0, "\"Err:\"0\" GBP\"", "£5.00", false);
    // The format's own digits that spell the value: a zero section, a condition, written pence.
    Row("a zero section spelt with decimals", 0.0, "#,##0.00;-#,##0.00;\"0.00\"", "£0.00", false);
    Row("a zero section spelt with the pound", 0.0, "#,##0.00;-#,##0.00;\"£0.00\"", "£0.00", false);
    Row("a zero section spelt as a zero", 0.0, "#,##0.00;-#,##0.00;\"0\"", "£0.00", false);
    Row("a condition spelling zero", 0.0, "[=0]\"0.00\";#,##0.00", "£0.00", false);
    Row("the other section of that condition", 1234.5, "[=0]\"0.00\";#,##0.00", "£1,234.50", false);
    Row("a condition alone spelling zero", 0.0, "[=0]\"0.00\"", "£0.00", false);
    Row("whole pounds, pence written", 1234.0, "#,##0\".00\"", "£1,234.00", false);
    Row("pound and whole pounds, pence written", 1234.0, "\"£\"#,##0\".00\"", "£1,234.00", false);
    Row("pence written, the value's pence round to them", 1234.004, "#,##0\".00\"", "£1,234.00", false);
    Row("a zero written before the value", 5.0, "\"0\"0", "£5.00", false);
    Row("a zero written after the decimals", 1.5, "0.0\\0", "£1.50", false);
    Row("a label whose digit is the value", 6.0, "\"Box 6\"", "£6.00", false);
    Row("a label's zero at zero", 0.0, "\"Box 0\"", "£0.00", false);
    // The value as the text shows it: rounded, half away from zero, from its 15 significant digits
    // as the spreadsheet rounds it (the value held just below 1.245 is 1.245 to 15 digits, shown as
    // 1.25, but 1.2449999999999999 to 17), and with fewer decimals than it has.
    Row("rounded from the 15 digits shown", 1.2449999999999999, "0.00", "£1.25", false);
    Row("a rounding remainder shown as zero", 1.1368683772161603e-13, "#,##0.00", "£0.00", false);
    Row("fewer decimals than the value", 1234.4, "0", "£1,234.00", false);
    Row("a half rounded away from zero", -1234.5, "#,##0", "-£1,235.00", false);
    // Digits of the format's own text that make it another amount.
    Row("a zero spelt for another value", 1234.0, "\"0.00\"", "0.00", true);
    Row("a condition spelling zero for another value", -5.0, "[<0]\"0.00\";0.00", "0.00", true);
    Row("a digit written after the decimals", 1.5, "0.00\\2", "1.502", true);
    Row("a digit written after rounded decimals", 2.675, "0.00\"0\"", "2.680", true);
    Row("pence written beside pence", 1234.4, "#,##0\".00\"", "1,234.00", true);
    Row("pence written beside a rounded pound", 1234.5, "#,##0\".00\"", "1,235.00", true);
    Row("an error text, negative", -7.25, "\"#DIV/0!\"", "-#DIV/0!", true);
    Row("an error code, negative", -1.0, "\"Err:502\"", "-Err:502", true);
    Row("an error text with a dotted capital I", 5.0, "\"#D\u0130V/0!\"", "#D\u0130V/0!", true);
    Row("a label's zero", 5.0, "\"Box 0\"", "Box 0", true);
    Row("a label's digit", 5.0, "\"Box 6\"", "Box 6", true);
    Row("an escaped digit after the value's", 5.0, "0\\6", "56", true);
    Row("a digit of another script", 0.0, "\"\uFF16\"", "\uFF16", true);
    Row("a half written after the value", 5.0, "0\"\u00BD\"", "5\u00BD", true);
    Row("thousands scaled away", 1234.0, "#,##0,", "1", true);
    Row("thousands scaled away, the digits kept", 2000.0, "#,##0,", "2", true);
    Row("a percentage", 5.0, "0%", "500%", true);
    Row("a zero percentage", 0.0, "0%", "0%", true);
    Row("an exponent", 5.0, "0.0E+0", "5.0E+0", true);
    // A text section shows a text cell, and a number only where it stands for a number section.
    Row("a text section's digit", QStringLiteral("5"), "0.00;-0.00;0.00;\"6\"@", "65", true);
    Row("a text section's minus", QStringLiteral("5"), "0.00;-0.00;0.00;\"-\"@", "-5", true);
    Row("a text section's words", QStringLiteral("5"), "0.00;-0.00;0.00;\"GBP \"@", "£5.00", false);
    Row("a text section's pence", QStringLiteral("5"), "@\".00\"", "£5.00", false);
    Row("a number beside a text format", 5.0, "\"6\"@", "£5.00", false);
    Row("a number in a text section's place", 5.0, "\"6\"@;0", "65", true);
    // Invisible control characters at the ends of a text are no part of the text shown, nor of the
    // text held (a bell around a formula's digits, an end-of-file mark after pasted ones).
    Row("a text between bells", QStringLiteral("\a7\a"), "General", "£7.00", false);
    Row("a text before an end-of-file mark", QStringLiteral("1234.50\u001A"), "General", "£1,234.50", false);
    Row("a text with a bell between its digits", QStringLiteral("12\a34"), "General", "12\a34", true);
  }
  void shownTextReadsAsTheValue() {
    QFETCH(QVariant, value);
    QFETCH(QString, code);
    QFETCH(QString, output);
    QFETCH(bool, error);
    TestEnv Env;
    const bool Text = value.typeId() == QMetaType::QString;
    CheckOneCell(
        Env.path("words.xlsx"),
        OneCellWorkbook(Text ? 0 : value.toDouble(), 164, code.toStdString(), Text ? value.toString() : QString()),
        "S1", "A1", output, error);
  }

  void aWorkbookRenamedAsAnotherStillReads() {
    TestEnv Env;
    QString Path = Env.path("figures.xlsx");
    QVERIFY(writeFileBytes(Path, readFileBytes(Fixture("formats.xls"))));
    TFiguresReader Figures(1);
    Figures.SetInputFile(Path);
    Figures.ReadXLSFigure(0, 2, false, NullHint, {}, "VAT Return", "B2");
    QCOMPARE(Figures.DataOutAsString(0), QStringLiteral("£1,000.50"));
  }

  // A good file is read, then another name is given. Whatever that name turns out to be (a damaged
  // workbook, one that is no workbook, a file that is not there), nothing of the good file may
  // answer for it afterwards: no sheet, no cell, no line.
  void aNewFileForgetsTheOneBefore_data() {
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes"); // written to name; none: the file is not there
    QTest::addColumn<bool>("raises");
    QByteArray Xlsx = readFileBytes(Fixture("formats.xlsx"));
    QByteArray Xls = readFileBytes(Fixture("formats.xls"));
    QTest::newRow("xlsx, then a damaged xlsx") << "good.xlsx" << "new.xlsx" << Xlsx.left(Xlsx.size() / 2) << true;
    QTest::newRow("xls, then a damaged xls") << "good.xls" << "new.xls" << Xls.left(Xls.size() / 2) << true;
    QTest::newRow("xlsx, then one with a damaged sheet")
        << "good.xlsx" << "new.xlsx" << WithDamagedSheet("formats.xlsx", "xl/worksheets/sheet4.xml") << true;
    QTest::newRow("xlsx, then text named xlsx") << "good.xlsx" << "new.xlsx" << QByteArray("100\n") << true;
    QTest::newRow("text, then a damaged xlsx") << "good.csv" << "new.xlsx" << Xlsx.left(Xlsx.size() / 2) << true;
    QTest::newRow("xlsx, then an absent file") << "good.xlsx" << "new.xlsx" << QByteArray() << false;
    QTest::newRow("text, then an absent file") << "good.csv" << "new.csv" << QByteArray() << false;
  }
  void aNewFileForgetsTheOneBefore() {
    QFETCH(QString, before);
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, raises);
    TestEnv Env;
    QString Good = Env.path(before);
    QByteArray GoodBytes = before.endsWith(".csv") ? QByteArray("100.00\n200.00\n")
                                                   : readFileBytes(Fixture("formats" + before.mid(4)));
    QVERIFY(writeFileBytes(Good, GoodBytes));
    QString Path = Env.path(name);
    if (!bytes.isEmpty())
      QVERIFY(writeFileBytes(Path, bytes));
    TFiguresReader Figures(2);
    Figures.SetInputFile(Good);
    if (raises)
      QVERIFY_THROWS_EXCEPTION(EVornalkError, Figures.SetInputFile(Path));
    else
      Figures.SetInputFile(Path);
    // The file types go by the name and the file being there, not by what could be read.
    QCOMPARE(TFiguresReader::ValidFile(Path), !bytes.isEmpty());
    QCOMPARE(TFiguresReader::IsXLS(Path), !bytes.isEmpty() && !name.endsWith(".csv"));
    QVERIFY(Figures.Errors().isEmpty() && Figures.Warnings().isEmpty());
    QVERIFY(Figures.XLS_SheetNames().isEmpty());
    Figures.ReadXLSFigure(0, 2, false, NullHint, {}, "VAT Return", "B2");
    QCOMPARE(Figures.DataOutAsString(0), QStringLiteral("Sheet not found"));
    Figures.ReadCSVFigure(1, 2, false, NullHint, {});
    QCOMPARE(Figures.DataOutAsString(1), QStringLiteral("Blank value"));
  }

  // A pipe given a figures file's name is no figures file, and reading it anyway (text or
  // workbook) is refused at once with a clear error: it is never opened to wait for a writer.
  void aPipeIsNoFiguresFile_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("text") << "figures.csv";
    QTest::newRow("workbook") << "figures.xlsx";
  }
  void aPipeIsNoFiguresFile() {
    QFETCH(QString, name);
    TestEnv Env;
    const QString Path = Env.path(name);
    QCOMPARE(::mkfifo(QFile::encodeName(Path).constData(), 0600), 0);
    QVERIFY(!TFiguresReader::ValidFile(Path));
    QString Message;
    try {
      if (name.endsWith(".csv")) {
        LoadTextLines(Path);
      } else {
        TWorkbook Workbook;
        Workbook.Open(Path);
      }
    } catch (const EVornalkError &E) {
      Message = E.message();
    }
    QCOMPARE(Message, QStringLiteral("The file \"%1\" cannot be opened: Not a regular file").arg(Path));
  }

  // Something named as a figures file that is no regular file (a pipe, a folder, a link to a
  // device) is refused when it is given, with one clear reason, and is never read or waited on.
  // The file read before it is forgotten.
  void aFiguresNameThatIsNoRegularFileSaysSo_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("name");
    for (const char *Kind : {"pipe", "folder", "device"})
      for (const char *Name : {"figures.csv", "figures.TXT", "figures.xlsx", "figures.xls"})
        QTest::addRow("%s %s", Kind, Name) << Kind << Name;
  }
  void aFiguresNameThatIsNoRegularFileSaysSo() {
    QFETCH(QString, kind);
    QFETCH(QString, name);
    TestEnv Env;
    const QString Path = Env.path(name);
    if (kind == "pipe")
      QCOMPARE(::mkfifo(QFile::encodeName(Path).constData(), 0600), 0);
    else if (kind == "folder")
      QVERIFY(QDir().mkpath(Path));
    else
      QVERIFY(QFile::link(QStringLiteral("/dev/zero"), Path));
    const QString Good = Env.path("good.csv");
    QVERIFY(writeFileBytes(Good, "100\n"));
    TFiguresReader Figures(1);
    Figures.SetInputFile(Good);
    QString Message;
    try {
      Figures.SetInputFile(Path);
    } catch (const EVornalkError &E) {
      Message = E.message();
    }
    QCOMPARE(Message, QStringLiteral("The file \"%1\" cannot be opened: Not a regular file").arg(Path));
    Figures.ReadCSVFigure(0, 2, false, NullHint, {});
    QCOMPARE(Figures.DataOutAsString(0), QStringLiteral("Blank value"));
  }

  // Clear is what the callers do before they read every figure again: the figures and both sets
  // go, the file stays.
  void clearKeepsTheFile() {
    TFiguresReader Figures(2);
    Figures.SetInputFile(Fixture("formats.xlsx"));
    Figures.ReadXLSFigure(0, 2, false, NullHint, {}, "VAT Return", "B2");
    Figures.ReadXLSFigure(1, 2, false, NullHint, {}, "VAT Return", "Z99");
    QVERIFY(Figures.Errors().contains(1));
    Figures.Clear();
    QVERIFY(Figures.Errors().isEmpty() && Figures.Warnings().isEmpty());
    QCOMPARE(Figures.DataOutAsString(0), QString());
    QCOMPARE(Figures.DataOutAsString(1), QString());
    Figures.ReadXLSFigure(0, 2, false, NullHint, {}, "VAT Return", "B2");
    QCOMPARE(Figures.DataOutAsString(0), QStringLiteral("£1,000.50"));
  }

  void sheetNamesInOrder() {
    TFiguresReader Figures(1);
    Figures.SetInputFile(Fixture("formats.xlsm"));
    QCOMPARE(Figures.XLS_SheetNames(), (QStringList{"Matrix", "Kinds", "VAT Return", "Q1|2024"}));
  }

  void storedSettings_data() {
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<QString>("cell");
    QTest::newRow("sheet and cell") << "VAT Return|B2" << "VAT Return" << "B2";
    QTest::newRow("bar in the sheet name") << "Q1|2024|B1" << "Q1|2024" << "B1";
    QTest::newRow("no bar") << "VAT Return" << "VAT Return" << "";
    QTest::newRow("empty") << "" << "" << "";
    QTest::newRow("sheet only") << "VAT Return|" << "VAT Return" << "";
  }
  void storedSettings() {
    QFETCH(QString, setting);
    QFETCH(QString, sheet);
    QFETCH(QString, cell);
    QCOMPARE(TFiguresReader::XLS_Sheet(setting), sheet);
    QCOMPARE(TFiguresReader::XLS_Cell(setting), cell);
    if (setting.contains('|'))
      QCOMPARE(TFiguresReader::XLS_CSV(sheet, cell), setting);
  }

  void fileTypes() {
    TestEnv Env;
    for (const char *Name : {"a.CSV", "b.txt", "c.xls", "d.XLSM", "e.xlsx", "f.csv.bak", "g"})
      QVERIFY(writeFileBytes(Env.path(Name), "1"));
    QVERIFY(QDir().mkpath(Env.path("folder.csv")));
    struct {
      const char *Name;
      bool Csv, Txt, Xls;
    } Cases[] = {{"a.CSV", true, false, false},      {"b.txt", false, true, false},  {"c.xls", false, false, true},
                 {"d.XLSM", false, false, true},     {"e.xlsx", false, false, true}, {"f.csv.bak", false, false, false},
                 {"g", false, false, false},         {"absent.csv", false, false, false},
                 {"folder.csv", false, false, false}};
    for (const auto &C : Cases) {
      QString Path = Env.path(C.Name);
      QCOMPARE(TFiguresReader::IsCSV(Path), C.Csv);
      QCOMPARE(TFiguresReader::IsTXT(Path), C.Txt);
      QCOMPARE(TFiguresReader::IsXLS(Path), C.Xls);
      QCOMPARE(TFiguresReader::ValidFile(Path), C.Csv || C.Txt || C.Xls);
    }
  }

  void hintsAndSets() {
    TFiguresReader Figures(300);
    TShown Shown;
    Figures.SetDataHint(3, "bad", Shown.Sink(), true);
    QVERIFY(Shown.Error);
    Figures.SetDataHint(3, "careful", Shown.Sink(), false);
    // An error then a warning: in both sets, orange, showing the warning.
    QVERIFY(Figures.Errors().contains(3) && Figures.Warnings().contains(3));
    QVERIFY(!Shown.Error);
    QCOMPARE(Shown.toolTip(), QStringLiteral("[WARNING]careful"));
    // A later error takes the figure out of the warnings.
    Figures.SetDataHint(3, "bad again", Shown.Sink(), true);
    QVERIFY(Figures.Errors().contains(3) && !Figures.Warnings().contains(3));
    // Beyond 255 a figure is marked but in neither set.
    Figures.SetDataHint(299, "far", Shown.Sink(), true);
    QCOMPARE(Figures.Errors().size(), 1);
    QCOMPARE(Shown.toolTip(), QStringLiteral("[ERROR]far"));
    Figures.Clear();
    QVERIFY(Figures.Errors().isEmpty() && Figures.Warnings().isEmpty());
  }

  void outputsAsNumbers() {
    TFiguresReader Figures(4);
    Figures.SetDataOutAsFloat(0, "1234", 0);
    Figures.SetDataOutAsFloat(1, "-12", 2);
    Figures.SetDataOutAsFloat(2, "5000.7", 0);
    QCOMPARE(Figures.DataOutAsString(0), QStringLiteral("£1,234"));
    QCOMPARE(Figures.DataOutAsString(1), QStringLiteral("-£12.00"));
    QCOMPARE(Figures.DataOutAsString(2), QStringLiteral("£5,001"));
    QCOMPARE(double(Figures.DataOutAsFloat(0)), 1234.0);
    QCOMPARE(double(Figures.DataOutAsFloat(1)), -12.0);
    QVERIFY(std::isnan(double(Figures.DataOutAsFloat(3))));
    QVERIFY_THROWS_EXCEPTION(EConvertError, Figures.SetDataOutAsFloat(3, "twelve", 2));
    QVERIFY_THROWS_EXCEPTION(EVornalkError, Figures.DataOutAsString(4));
    // The longest figure the reader accepts still has its value.
    Figures.SetDataOutAsFloat(3, "1" + QString(399, '0'), 2);
    QVERIFY(std::fabs(Figures.DataOutAsFloat(3) / 1e399L - 1) < 1e-15L);
  }

  void prefixes_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("error");
    QTest::addColumn<bool>("warning");
    QTest::addColumn<QString>("rest");
    QTest::newRow("error") << "[ERROR]Bad." << true << false << "Bad.";
    QTest::newRow("warning") << "[WARNING]Check." << false << true << "Check.";
    QTest::newRow("blank before") << " [ERROR]Bad." << false << false << " [ERROR]Bad.";
    QTest::newRow("other case") << "[error]Bad." << false << false << "[error]Bad.";
    QTest::newRow("none") << "" << false << false << "";
  }
  void prefixes() {
    QFETCH(QString, text);
    QFETCH(bool, error);
    QFETCH(bool, warning);
    QFETCH(QString, rest);
    QString A = text, B = text;
    QCOMPARE(TFiguresReader::PrefixedError(A), error);
    QCOMPARE(TFiguresReader::PrefixedWarning(B), warning);
    QCOMPARE(error ? A : B, rest);
  }
};

QTEST_GUILESS_MAIN(TestFiguresReader)
#include "TestFiguresReader.moc"
