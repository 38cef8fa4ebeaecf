// test-option: locale
// The workbook layer against real workbooks written by a spreadsheet program (see
// tests/fixtures/workbooks/make-fixtures.sh): every cell's text must be what that program shows.

#include "support/TestEnv.h"
#include "support/WorkbookParts.h"
#include "workbook/CWorkbook.h"
#include "workbook/CWorkbookData.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <map>
#include <string>

namespace {

QString Fixture(const QString &AName) {
  return QStringLiteral(VORNALK_FIXTURES_DIR "/workbooks/") + AName;
}

// Whether this process holds the file open (any of its descriptors names it).
bool HeldOpen(const QString &APath) {
  const QString Target = QFileInfo(APath).canonicalFilePath();
  const QFileInfoList Fds = QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::AllEntries | QDir::System);
  return std::any_of(Fds.begin(), Fds.end(), [&](const QFileInfo &F) { return F.symLinkTarget() == Target; });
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

// An XLSX whose sheet entry declares ADeclared bytes unpacked but unpacks to more than the
// workbook layer's whole limit. The sheet's XML is valid as far as it goes (many short texts
// between empty elements), so only the count of the bytes really unpacked can stop it. The deflate
// stream is made of one piece compressed once and repeated: each piece ends in a full flush, so it
// depends on nothing before it, and a gigabyte of XML costs about a megabyte here.
QByteArray ZipBombWorkbook(quint32 ADeclared) {
  z_stream Z{};
  if (deflateInit2(&Z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK)
    qFatal("deflateInit2");
  auto Deflate = [&](const std::string &AText, int AFlush) {
    std::string Out(AText.size() + 1024, '\0');
    Z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(AText.data()));
    Z.avail_in = uInt(AText.size());
    Z.next_out = reinterpret_cast<Bytef *>(Out.data());
    Z.avail_out = uInt(Out.size());
    if (deflate(&Z, AFlush) == Z_STREAM_ERROR || Z.avail_in != 0)
      qFatal("deflate");
    Out.resize(Out.size() - Z.avail_out);
    return Out;
  };
  const std::string Piece = "<a/>" + std::string(65532, ' ');
  const qint64 Pieces = TWorkbook::MaxUnpackedSize / qint64(Piece.size()) + 64;
  std::string Data = Deflate("<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                             "<sheetData>",
                             Z_FULL_FLUSH);
  const std::string Repeated = Deflate(Piece, Z_FULL_FLUSH);
  Data.reserve(Data.size() + std::size_t(Pieces) * Repeated.size() + 64);
  for (qint64 i = 0; i < Pieces; ++i)
    Data += Repeated;
  Data += Deflate("</sheetData></worksheet>", Z_FINISH);
  deflateEnd(&Z);

  // The other parts as a real archive, then this entry added by hand with the declared size.
  TParts Parts = SmallWorkbookParts(1);
  Parts.erase("xl/worksheets/sheet1.xml");
  QByteArray Zip = ZipOf(Parts);
  auto U16 = [](QByteArray &A, quint16 V) { A.append(char(V & 0xFF)).append(char(V >> 8)); };
  auto U32 = [&](QByteArray &A, quint32 V) {
    U16(A, quint16(V & 0xFFFF));
    U16(A, quint16(V >> 16));
  };
  const QByteArray Name = "xl/worksheets/sheet1.xml";
  const qsizetype Directory = Zip.indexOf(QByteArray("PK\x01\x02", 4));
  const qsizetype End = Zip.lastIndexOf(QByteArray("PK\x05\x06", 4));
  const QByteArray Files = Zip.left(Directory);
  QByteArray Entries = Zip.mid(Directory, End - Directory);
  const int Count = int(quint8(Zip[End + 10])) | int(quint8(Zip[End + 11])) << 8;
  QByteArray Local("PK\x03\x04", 4);
  U16(Local, 20), U16(Local, 0), U16(Local, 8), U16(Local, 0), U16(Local, 0x21);
  U32(Local, 0), U32(Local, quint32(Data.size())), U32(Local, ADeclared);
  U16(Local, quint16(Name.size())), U16(Local, 0);
  Local += Name;
  QByteArray Central("PK\x01\x02", 4);
  U16(Central, 20), U16(Central, 20), U16(Central, 0), U16(Central, 8), U16(Central, 0), U16(Central, 0x21);
  U32(Central, 0), U32(Central, quint32(Data.size())), U32(Central, ADeclared);
  U16(Central, quint16(Name.size())), U16(Central, 0), U16(Central, 0), U16(Central, 0), U16(Central, 0);
  U32(Central, 0), U32(Central, quint32(Files.size()));
  Central += Name;
  QByteArray Out = Files + Local + QByteArray::fromRawData(Data.data(), qsizetype(Data.size()));
  const quint32 DirectoryAt = quint32(Out.size());
  Entries += Central;
  Out += Entries;
  QByteArray Tail("PK\x05\x06", 4);
  U16(Tail, 0), U16(Tail, 0), U16(Tail, quint16(Count + 1)), U16(Tail, quint16(Count + 1));
  U32(Tail, quint32(Entries.size())), U32(Tail, DirectoryAt), U16(Tail, 0);
  return Out + Tail;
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

  // An entry that declares fewer bytes than it unpacks to is stopped at the whole workbook's limit
  // of unpacked bytes: the bytes really unpacked are counted, not the sizes the archive declares.
  void anEntryUnpackingBeyondItsDeclaredSizeIsStopped_data() {
    QTest::addColumn<quint32>("declared");
    QTest::newRow("declared small") << quint32(4096);
    QTest::newRow("declared half the limit") << quint32(TWorkbook::MaxUnpackedSize / 2);
  }
  void anEntryUnpackingBeyondItsDeclaredSizeIsStopped() {
    QFETCH(quint32, declared);
    TWorkbook Book;
    QString Message;
    try {
      Book.OpenData(ZipBombWorkbook(declared), QStringLiteral("bomb.xlsx"));
      Book.SetActiveSheet(1);
      Book.CellText(1, 1);
    } catch (const EVornalkError &E) {
      Message = E.message();
    }
    QCOMPARE(Message, QStringLiteral("The workbook \"bomb.xlsx\" is too large to be read."));
  }

  // Package shapes that once crashed the reader or let one part be unpacked again and again.
  void damagedPackagesAreRefused_data() {
    QTest::addColumn<QByteArray>("bytes");
    TParts Parts = SmallWorkbookParts();
    Replace(Parts, "_rels/.rels", "Target=\"xl/workbook.xml\"", "Target=\"../../xl/workbook.xml\"");
    QTest::newRow("workbook above the package root") << ZipOf(Parts);
    Parts = SmallWorkbookParts();
    Replace(Parts, "_rels/.rels", "Target=\"xl/workbook.xml\"", "Target=\"/xl/../../workbook.xml\"");
    QTest::newRow("absolute target climbing out") << ZipOf(Parts);
    Parts = SmallWorkbookParts(2);
    Replace(Parts, "xl/_rels/workbook.xml.rels", "Target=\"worksheets/sheet2.xml\"", "Target=\"../../../sheet2.xml\"");
    QTest::newRow("sheet above the package root") << ZipOf(Parts);
    Parts = SmallWorkbookParts(100);
    for (int i = 2; i <= 100; ++i) {
      std::string N = std::to_string(i);
      Replace(Parts, "xl/_rels/workbook.xml.rels", "worksheets/sheet" + N + ".xml\"", "worksheets/sheet1.xml\"");
    }
    QTest::newRow("a hundred sheets on one part") << ZipOf(Parts);
  }
  void damagedPackagesAreRefused() {
    QFETCH(QByteArray, bytes);
    TWorkbook Book;
    try {
      Book.OpenData(bytes, "crafted.xlsx");
      for (int i = 1; i <= Book.SheetCount(); ++i)
        Book.SetActiveSheet(i);
      QFAIL("opened");
    } catch (const EVornalkError &E) {
      QVERIFY2(E.message().contains("\"crafted.xlsx\" is damaged or incomplete"), qPrintable(E.message()));
    }
    QCOMPARE(Book.SheetCount(), 0);
  }

  // The same small workbook, with what is sound but unusual: a relationship this reader never
  // follows may point anywhere; ".." inside the package is fine.
  void soundPackagesOpen() {
    TParts Parts = SmallWorkbookParts(2);
    Replace(Parts, "_rels/.rels", "</Relationships>",
            "<Relationship Id=\"rId9\" Type=\"http://example.com/thumbnail\" Target=\"../../../t.png\"/></Relationships>");
    Replace(Parts, "xl/_rels/workbook.xml.rels", "Target=\"worksheets/sheet2.xml\"",
            "Target=\"../xl/./worksheets/sheet2.xml\"");
    QByteArray Zip = ZipOf(Parts);
    // Writers that set the local headers' times apart from the directory's: libzip's consistency
    // check refuses that, but every part reads.
    QByteArray Loose = Zip;
    for (qsizetype At = Loose.indexOf("PK\x03\x04"); At >= 0; At = Loose.indexOf("PK\x03\x04", At + 4))
      Loose[At + 10] = char(Loose[At + 10] ^ 0x5A);
    QVERIFY(Loose != Zip);
    for (const QByteArray &Bytes : {Zip, Loose}) {
      TWorkbook Book;
      Book.OpenData(Bytes, "sound.xlsx");
      QCOMPARE(Book.SheetCount(), 2);
      Book.SetActiveSheet(2);
      QCOMPARE(Book.CellText(1, 1), QStringLiteral("2"));
    }
  }

  // Files users have: an XLS protected only against changes is encrypted with the spreadsheet
  // programs' default password and opens without one (the office suite's own RC4 file, and the
  // CryptoAPI form current spreadsheet programs write, made by make_xls_variants.py); a BIFF8
  // stream under BIFF5's name "BOOK" opens. Each reads like the plain file, cell for cell.
  void filesAUserMayHaveOpen_data() {
    QTest::addColumn<QString>("file");
    QTest::newRow("default password, RC4") << Fixture("return-sheet-default-password.xls");
    QTest::newRow("default password, RC4 CryptoAPI") << Fixture("return-sheet-cryptoapi.xls");
    QTest::newRow("stream named BOOK") << Fixture("return-sheet-book-stream.xls");
  }
  void filesAUserMayHaveOpen() {
    QFETCH(QString, file);
    TWorkbook Plain, Book;
    Plain.Open(Fixture("return-sheet.xls"));
    Book.Open(file);
    QCOMPARE(Book.SheetCount(), 3);
    QVERIFY(Book.SheetHidden(3));
    QVERIFY(!Book.SheetHidden(1));
    QCOMPARE(Book.CellText(1, 1), QStringLiteral("VAT due on sales and other outputs"));
    QCOMPARE(Book.CellText(1, 2), QStringLiteral("1,000.50"));
    int Compared = 0;
    for (int Sheet = 1; Sheet <= 3; ++Sheet) {
      Plain.SetActiveSheet(Sheet);
      Book.SetActiveSheet(Sheet);
      QCOMPARE(Book.SheetName(Sheet), Plain.SheetName(Sheet));
      QCOMPARE(Book.RowCount(), Plain.RowCount());
      for (int Row = 1; Row <= Plain.RowCount(); ++Row)
        for (int Col = 1; Col <= Plain.ColCount(); ++Col, ++Compared)
          QCOMPARE(Book.CellText(Row, Col), Plain.CellText(Row, Col));
      QCOMPARE(Book.ColumnWidth(1), Plain.ColumnWidth(1));
    }
    QVERIFY(Compared >= 27);
  }

  void filesInOtherFormsSayWhy_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    QTest::newRow("another password") << readFileBytes(Fixture("return-sheet-other-password.xls"))
                                      << "protected by a password";
    const QString Old = QStringLiteral("is in an old format that cannot be read. Save it as XLS or XLSX.");
    QTest::newRow("BIFF5") << readFileBytes(Fixture("return-sheet-biff5.xls")) << Old;
    // BIFF2 to BIFF4 files have no container: a BOF record of their version, then cells.
    QTest::newRow("BIFF2") << QByteArray::fromHex("090004000200100001000200000000000a000000") << Old;
    QTest::newRow("BIFF3") << QByteArray::fromHex("0902060000031000000001000000") << Old;
    QTest::newRow("BIFF4") << QByteArray::fromHex("0904060000041000000001000000") << Old;
  }
  void filesInOtherFormsSayWhy() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    TWorkbook Book;
    try {
      Book.OpenData(bytes, "old.xls");
      QFAIL("opened");
    } catch (const EVornalkError &E) {
      QVERIFY2(E.message().contains(message), qPrintable(E.message()));
      QVERIFY2(E.message().contains("\"old.xls\""), qPrintable(E.message()));
    }
  }

  // Column ranges no column can have are passed over, also ends far beyond any whole number (the
  // sanitized build would stop at converting them); a sound range beside them still counts.
  void impossibleColumnRangesArePassedOver() {
    TParts Parts = SmallWorkbookParts();
    Replace(Parts, "xl/worksheets/sheet1.xml", "<sheetData>",
            "<cols><col min=\"1e10\" max=\"5\" width=\"30\"/><col min=\"inf\" max=\"2\" width=\"30\"/>"
            "<col min=\"4\" max=\"3\" width=\"30\"/><col min=\"1\" max=\"1e300\" width=\"30\"/>"
            "<col min=\"2\" max=\"2\" width=\"20\"/></cols><sheetData>");
    TWorkbook Book;
    Book.OpenData(ZipOf(Parts), "columns.xlsx");
    const double Default = Book.ColumnWidth(300);
    QCOMPARE(Book.ColumnWidth(1), Default);
    QCOMPARE(Book.ColumnWidth(2), 20.0);
    QCOMPARE(Book.ColumnWidth(3), Default);
    QCOMPARE(Book.ColumnWidth(5), Default);
  }

  // The default width is taken as given, or from a count of digits to which the cell's margins
  // (5/7 of a digit) are added; a width no column can have is passed over, the digits then
  // standing in for it.
  void defaultColumnWidth_data() {
    QTest::addColumn<QString>("format");
    QTest::addColumn<double>("width");
    QTest::newRow("given") << "defaultColWidth=\"12.5\"" << 12.5;
    QTest::newRow("digits") << "baseColWidth=\"8\"" << 8 + 5.0 / 7;
    QTest::newRow("given wins") << "defaultColWidth=\"12.5\" baseColWidth=\"8\"" << 12.5;
    QTest::newRow("no column has it") << "defaultColWidth=\"0\" baseColWidth=\"8\"" << 8 + 5.0 / 7;
    QTest::newRow("far too wide") << "defaultColWidth=\"1e300\"" << 0.0;
    QTest::newRow("digits at most wide") << "baseColWidth=\"255\"" << 255.0;
    QTest::newRow("digits too many") << "baseColWidth=\"256\"" << 0.0;
    QTest::newRow("digits below none") << "baseColWidth=\"-1\"" << 0.0;
  }
  void defaultColumnWidth() {
    QFETCH(QString, format);
    QFETCH(double, width);
    TParts Parts = SmallWorkbookParts();
    Replace(Parts, "xl/worksheets/sheet1.xml", "<sheetData>",
            "<sheetFormatPr " + format.toStdString() + "/><sheetData>");
    TWorkbook Book;
    Book.OpenData(ZipOf(Parts), "default.xlsx");
    QCOMPARE(Book.ColumnWidth(300), width);
  }

  // Widths as the spreadsheet program saved them (1/100 mm there), in characters of its digit
  // with the cell's margins.
  void columnWidthsAndHiddenSheets_data() {
    QTest::addColumn<QString>("file");
    QTest::newRow("xlsx") << Fixture("return-sheet.xlsx");
    QTest::newRow("xls") << Fixture("return-sheet.xls");
  }
  void columnWidthsAndHiddenSheets() {
    QFETCH(QString, file);
    TWorkbook Book;
    Book.Open(file);
    QCOMPARE(Book.SheetCount(), 3);
    QCOMPARE(QList<bool>({Book.SheetHidden(1), Book.SheetHidden(2), Book.SheetHidden(3)}),
             QList<bool>({false, false, true}));
    QVERIFY2(Book.ColumnWidth(1) > 40 && Book.ColumnWidth(1) < 55, qPrintable(QString::number(Book.ColumnWidth(1))));
    QVERIFY2(Book.ColumnWidth(2) > 10 && Book.ColumnWidth(2) < 13, qPrintable(QString::number(Book.ColumnWidth(2))));
    QVERIFY2(Book.ColumnWidth(3) > 4 && Book.ColumnWidth(3) < 6.5, qPrintable(QString::number(Book.ColumnWidth(3))));
    QVERIFY(Book.ColumnWidth(300) > 0); // the sheet's default
    QVERIFY_THROWS_EXCEPTION(EVornalkError, Book.SheetHidden(4));
  }

  // The packed cells give back every value bit for bit, whatever its form, also across the
  // blocks they are kept in and when cells come out of order.
  void packedCellsKeepEveryValue() {
    const double Values[] = {0.0, -0.0, 1, -1, 2.675, 1.005, -0.001, 0.1 + 0.2, 123456789012.0, 2147483647.0,
                             -2147483648.0, 21474836.48, 1e-300, 1e300, 0.000012, 45382.75, 1.0 / 3,
                             std::numeric_limits<double>::infinity(), 5e-324};
    TCellStore Store;
    std::vector<TCell> Added;
    std::uint32_t Row = 1;
    // Enough cells for several blocks; some with style indexes that need four bytes.
    for (int i = 0; i < 300000; ++i) {
      TCell C;
      C.Row = Row;
      C.Col = std::uint16_t(1 + i % 13);
      if (C.Col == 13)
        ++Row;
      C.Xf = std::uint32_t(i % 7 == 0 ? 70000 + i : i % 200);
      if (i % 5 == 4) {
        C.Kind = TCellKind::ckText;
        C.String = std::uint32_t(i);
      } else {
        C.Kind = TCellKind::ckNumber;
        C.Number = Values[std::size_t(i) % std::size(Values)];
      }
      Store.Add(C);
      Added.push_back(C);
    }
    // Out of order: an earlier address again (replaces), and a cell before the others.
    TCell Again = Added[13];
    Again.Number = -7.5;
    Store.Add(Again);
    Added[13] = Again;
    TCell Early;
    Early.Row = 1;
    Early.Col = 200;
    Early.Kind = TCellKind::ckBoolean;
    Early.Number = 1;
    Store.Add(Early);
    Store.Finish();
    auto Same = [](const TCell &A, const TCell &B) {
      return A.Row == B.Row && A.Col == B.Col && A.Xf == B.Xf && A.Kind == B.Kind &&
             (A.Kind == TCellKind::ckText ? A.String == B.String
                                           : std::memcmp(&A.Number, &B.Number, sizeof(double)) == 0);
    };
    for (const TCell &C : Added) {
      TCell Found;
      QVERIFY(Store.Find(C.Row, C.Col, Found));
      QVERIFY2(Same(Found, C), qPrintable(QStringLiteral("R%1C%2").arg(C.Row).arg(C.Col)));
    }
    TCell Found;
    QVERIFY(Store.Find(1, 200, Found));
    QCOMPARE(Found.Kind, TCellKind::ckBoolean);
    QVERIFY(!Store.Find(1, 14, Found));
    QVERIFY(!Store.Find(Row + 1, 1, Found));
    std::size_t Visited = 0;
    Store.ForEach([&](const TCell &) { ++Visited; });
    QCOMPARE(Visited, Added.size() + 1);
    QCOMPARE(Store.MaxCol(), 200);
  }

  // An XLSX is read from its file as sheets are made active; once every sheet has been read the
  // file is let go, and every sheet still answers.
  void theFileIsLetGoOnceEverySheetIsRead() {
    TestEnv Env;
    const QString Path = Env.path("figures.xlsx");
    QVERIFY(writeFileBytes(Path, readFileBytes(Fixture("formats.xlsx"))));
    TWorkbook Book;
    Book.Open(Path);
    QVERIFY(HeldOpen(Path));
    Book.SetActiveSheet(3);
    Book.SetActiveSheet(1);
    Book.SetActiveSheet(2);
    QVERIFY(HeldOpen(Path));
    Book.SetActiveSheet(4);
    QVERIFY(!HeldOpen(Path));
    QCOMPARE(Book.CellText(1, 2), QStringLiteral("321.09"));
    QVERIFY(Book.SetActiveSheetByName("VAT Return"));
    QCOMPARE(Book.CellText(2, 2), QStringLiteral("£1,000.50"));

    // A workbook of one sheet is let go as soon as it is open; opening another lets go of the first.
    Book.Open(Path);
    QVERIFY(HeldOpen(Path));
    const QString Single = Env.path("single.xlsx");
    QVERIFY(writeFileBytes(Single, ZipOf(SmallWorkbookParts())));
    Book.Open(Single);
    QVERIFY(!HeldOpen(Path));
    QVERIFY(!HeldOpen(Single));
    QCOMPARE(Book.CellText(1, 1), QStringLiteral("1"));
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
