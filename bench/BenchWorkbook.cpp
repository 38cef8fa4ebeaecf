// Reading the nine figures from a large workbook: time and peak memory of the workbook layer beside
// Debian's python3-openpyxl in read-only mode on the same file and the same cells.
//
// The workbook (about 100 MB) is written at run time into a temporary folder: a data sheet of
// numbers and shared texts with the nine figures at its foot, where a user's totals would be, so
// both readers must go through the whole sheet. Each reader runs in a process of its own, so its
// peak memory is its own; both run the same number of times, and the best run of each counts.
//
//   BenchWorkbook [rows [runs]]           default 1000000 rows of 13 columns, 1 run each
//   BenchWorkbook --write FILE ROWS       only write the workbook (for profiling)
//   BenchWorkbook --read FILE FIRSTROW    only read the figures

#include "BenchProcess.h"
#include "workbook/CWorkbook.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>

namespace {

const int FigureRows = 9;
const int Columns = 13;

// Adds one part to the archive. Flag 0 means libzip neither copies nor frees the buffer and reads
// it only at zip_close, so AText must stay alive until the archive is closed.
void AddPart(zip_t *AZip, const char *AName, const std::string &AText) {
  zip_source_t *Source = zip_source_buffer(AZip, AText.data(), AText.size(), 0);
  if (!Source || zip_file_add(AZip, AName, Source, ZIP_FL_OVERWRITE) < 0)
    qFatal("cannot add %s", AName);
}

std::string ColumnName(int ACol) {
  return TWorkbook::ColumnLetters(ACol).toStdString();
}

// Writes the workbook; the figures are B(first)..B(first+8) of sheet "Data".
int WriteWorkbook(const QString &APath, int ARows) {
  std::mt19937 Random(20240331);
  std::uniform_int_distribution<int> Pence(0, 99999999);
  const int Strings = 50000;
  std::string Shared = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<sst "
                       "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";
  for (int i = 0; i < Strings; ++i)
    Shared += "<si><t>Supplier " + std::to_string(i * 7919 % 100003) + " &amp; Co</t></si>";
  Shared += "</sst>";

  std::string Sheet = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<worksheet "
                      "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>";
  // Reserves about 35 bytes per cell up front, so appending millions of cells does not keep
  // reallocating one very large string.
  Sheet.reserve(std::size_t(ARows) * 35 * Columns);
  char Buffer[64];
  // Rows are numbered from 1, and each cell carries its own reference, such as C5 for column 3 of
  // row 5.
  for (int Row = 1; Row <= ARows; ++Row) {
    std::string R = std::to_string(Row);
    Sheet += "<row r=\"" + R + "\">";
    for (int Col = 1; Col <= Columns; ++Col) {
      std::string Ref = ColumnName(Col) + R;
      if (Col == 1) {
        // t="s" makes the value an index into the shared strings, and taking it modulo Strings
        // keeps it in 0..49999.
        Sheet += "<c r=\"" + Ref + "\" t=\"s\"><v>" + std::to_string(Random() % Strings) + "</v></c>";
      } else {
        int Value = Pence(Random);
        // Splits a value in pence into pounds and pence, so 12345678 is written as 123456.78.
        std::snprintf(Buffer, sizeof Buffer, "%d.%02d", Value / 100, Value % 100);
        // s="1" selects the second cellXfs entry in Styles.
        Sheet += "<c r=\"" + Ref + "\" s=\"1\"><v>" + Buffer + "</v></c>";
      }
    }
    Sheet += "</row>";
  }
  // Leaves one empty row between the data and the figures. With 1000000 rows, the figures are in
  // B1000002..B1000010.
  int First = ARows + 2;
  for (int i = 0; i < FigureRows; ++i) {
    std::string R = std::to_string(First + i);
    // Each figure's cached value: for i = 2 this is "3007.250".
    std::snprintf(Buffer, sizeof Buffer, "%d.%03d", 1000 * (i + 1) + 7, 125 * i);
    // Each figure row has an inline text label in A and, in B, a SUM over the whole data column
    // with that cached value in <v> and style 2. Neither reader computes the formula; both are
    // asked for the cell.
    Sheet += "<row r=\"" + R + "\"><c r=\"A" + R + "\" t=\"inlineStr\"><is><t>Box " + std::to_string(i + 1) +
             "</t></is></c><c r=\"B" + R + "\" s=\"2\"><f>SUM(B1:B" + std::to_string(ARows) + ")</f><v>" + Buffer +
             "</v></c></row>";
  }
  Sheet += "</sheetData></worksheet>";

  // Declares a content type for each part added below. A part left out of the Override list would
  // be taken as plain XML.
  const std::string Types =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Types "
      "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default Extension=\"rels\" "
      "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/><Default Extension=\"xml\" "
      "ContentType=\"application/xml\"/><Override PartName=\"/xl/workbook.xml\" "
      "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/><Override "
      "PartName=\"/xl/worksheets/sheet1.xml\" "
      "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/><Override "
      "PartName=\"/xl/sharedStrings.xml\" "
      "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\"/><Override "
      "PartName=\"/xl/styles.xml\" "
      "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/></Types>";
  const std::string Rels =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Relationships "
      "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" "
      "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
      "Target=\"xl/workbook.xml\"/></Relationships>";
  // One sheet named "Data". Its r:id rId1 is resolved through BookRels, and both readers look it
  // up by this name.
  const std::string Book =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<workbook "
      "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
      "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets><sheet "
      "name=\"Data\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
  const std::string BookRels =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Relationships "
      "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" "
      "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
      "Target=\"worksheets/sheet1.xml\"/><Relationship Id=\"rId2\" "
      "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings\" "
      "Target=\"sharedStrings.xml\"/><Relationship Id=\"rId3\" "
      "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
      "Target=\"styles.xml\"/></Relationships>";
  // The sheet's s attributes are indexes into cellXfs: 0 is general, 1 is built-in format 4, and 2
  // is custom format 164. The count and order of the entries must stay in step with the s values
  // written above.
  const std::string Styles =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<styleSheet "
      "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><numFmts count=\"1\"><numFmt "
      "numFmtId=\"164\" formatCode=\"&quot;£&quot;#,##0.00;[Red]\\-&quot;£&quot;#,##0.00\"/></numFmts><fonts "
      "count=\"1\"><font/></fonts><fills count=\"1\"><fill><patternFill patternType=\"none\"/></fill></fills><borders count=\"1\"><border/></borders><cellXfs "
      "count=\"3\"><xf numFmtId=\"0\"/><xf numFmtId=\"4\"/><xf numFmtId=\"164\"/></cellXfs></styleSheet>";

  int Error = 0;
  // ZIP_TRUNCATE replaces any file already at APath instead of adding to it.
  zip_t *Zip = zip_open(APath.toUtf8().constData(), ZIP_CREATE | ZIP_TRUNCATE, &Error);
  if (!Zip)
    qFatal("cannot create %s", qPrintable(APath));
  AddPart(Zip, "[Content_Types].xml", Types);
  AddPart(Zip, "_rels/.rels", Rels);
  AddPart(Zip, "xl/workbook.xml", Book);
  AddPart(Zip, "xl/_rels/workbook.xml.rels", BookRels);
  AddPart(Zip, "xl/styles.xml", Styles);
  AddPart(Zip, "xl/sharedStrings.xml", Shared);
  AddPart(Zip, "xl/worksheets/sheet1.xml", Sheet);
  // libzip compresses and writes every part here, so most of the writing time is spent, and most
  // write errors show, at this call.
  if (zip_close(Zip) != 0)
    qFatal("cannot write %s", qPrintable(APath));
  // Returns the first figure row, which the caller passes to both readers.
  return First;
}

// Child mode: open, read the nine figures, print "seconds cpu-seconds peak-kB figure|figure|...".
int ReadFigures(const QString &APath, int AFirst) {
  QElapsedTimer Timer;
  // Wall and CPU time start before the workbook is constructed, so opening and reading the file
  // count toward this reader's time.
  Timer.start();
  double Cpu = CpuSeconds();
  TWorkbook Book;
  Book.Open(APath);
  Book.SetActiveSheetByName(QStringLiteral("Data"));
  QStringList Figures;
  for (int i = 0; i < FigureRows; ++i) {
    int Row = 0, Col = 0;
    // Turns the reference text "B<row>" into the row and column numbers that CellText takes.
    TWorkbook::CellReference(QStringLiteral("B%1").arg(AFirst + i), Row, Col);
    Figures << Book.CellText(Row, Col);
  }
  double Seconds = double(Timer.nsecsElapsed()) / 1e9;
  // A single line of space-separated fields that Run parses. The figures are joined with '|', so a
  // figure's own spaces survive only because Run joins every field from the fourth onward.
  QTextStream(stdout) << Seconds << ' ' << CpuSeconds() - Cpu << ' ' << PeakKilobytes() << ' '
                      << Figures.join(QLatin1Char('|')) << '\n';
  return 0;
}

// Does the same work as ReadFigures for openpyxl, with the same arguments and the same output
// line. VmHWM in /proc/self/status is already in kB, and data_only=True makes openpyxl return the
// cached <v> values.
const char *const OpenpyxlScript = R"(
import sys, time
from openpyxl import load_workbook
path, first = sys.argv[1], int(sys.argv[2])
start = time.perf_counter()
cpu = time.process_time()
book = load_workbook(path, read_only=True, data_only=True)
sheet = book["Data"]
figures = [row[0].value for row in sheet.iter_rows(min_row=first, max_row=first + 8, min_col=2, max_col=2)]
seconds = time.perf_counter() - start
peak = [l.split()[1] for l in open("/proc/self/status") if l.startswith("VmHWM:")][0]
print(seconds, time.process_time() - cpu, peak, "|".join(str(f) for f in figures))
)";

struct TRun {
  double Seconds = 0;
  double Cpu = 0;
  long PeakKb = 0;
  QString Figures;
};

// Waits for the child with no timeout and ends the benchmark, showing the child's stderr, if the
// child fails or exits nonzero. A missing output field reads as 0 through QStringList::value.
TRun Run(const QString &AProgram, const QStringList &AArguments) {
  QProcess Process;
  Process.start(AProgram, AArguments);
  if (!Process.waitForFinished(-1) || Process.exitCode() != 0)
    qFatal("%s failed: %s", qPrintable(AProgram), Process.readAllStandardError().constData());
  QStringList Parts = QString::fromUtf8(Process.readAllStandardOutput()).trimmed().split(QLatin1Char(' '));
  TRun R;
  R.Seconds = Parts.value(0).toDouble();
  R.Cpu = Parts.value(1).toDouble();
  R.PeakKb = Parts.value(2).toLong();
  R.Figures = Parts.mid(3).join(QLatin1Char(' '));
  return R;
}

// Keeps the whole run with the least CPU time, so its wall time, peak and figures all come from
// one run. On a tie the earlier run stays.
TRun Best(const QString &AProgram, const QStringList &AArguments, int ATimes) {
  TRun Best;
  for (int i = 0; i < ATimes; ++i) {
    TRun R = Run(AProgram, AArguments);
    if (i == 0 || R.Cpu < Best.Cpu)
      Best = R;
  }
  return Best;
}

} // namespace

int main(int argc, char **argv) {
  QCoreApplication App(argc, argv);
  QStringList Args = App.arguments();
  // The child modes need exactly three arguments after the program name; any other count runs the
  // full benchmark.
  if (Args.size() == 4 && Args[1] == QLatin1String("--read"))
    return ReadFigures(Args[2], Args[3].toInt());
  if (Args.size() == 4 && Args[1] == QLatin1String("--write")) {
    QTextStream(stdout) << "figures from row " << WriteWorkbook(Args[2], Args[3].toInt()) << "\n";
    return 0;
  }

  int Rows = Args.size() > 1 ? Args[1].toInt() : 1000000;
  // Runs is at least 1, so Best always stores a run; an argument that is not a number gives 1.
  int Runs = Args.size() > 2 ? std::max(1, Args[2].toInt()) : 1;
  // The folder and the workbook in it are removed when Dir goes out of scope at the end of main.
  QTemporaryDir Dir;
  QString Path = Dir.filePath(QStringLiteral("large.xlsx"));
  int First = WriteWorkbook(Path, Rows);
  QTextStream Out(stdout);
  const double FileBytes = double(QFileInfo(Path).size());
  Out << "Workbook: " << Rows << " rows x " << Columns << " columns, " << FileBytes / (1024.0 * 1024.0)
      << " MB; nine figures at B" << First << ":B" << First + 8 << "; best of " << Runs << " run(s) each\n";
  // Flushed so the header shows before the child runs, which can take minutes on a large workbook.
  Out.flush();

  // Runs this same executable in --read mode, so the workbook layer's peak memory is measured in a
  // process of its own.
  TRun Ours = Best(App.applicationFilePath(), {QStringLiteral("--read"), Path, QString::number(First)}, Runs);
  // With -c, the arguments after the script text become sys.argv[1] and sys.argv[2] in the script.
  TRun Theirs = Best(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(OpenpyxlScript), Path,
                                                       QString::number(First)},
                     Runs);
  // Peak per file byte is PeakKb*1024/FileBytes. For example, a 200000 kB peak on a 104857600-byte
  // file gives 204800000/104857600 ≈ 1.95.
  auto Line = [&](const QString &AName, const TRun &ARun) {
    Out << AName.leftJustified(22) << QString::number(ARun.Seconds, 'f', 3).rightJustified(12)
        << QString::number(ARun.Cpu, 'f', 3).rightJustified(12)
        << QString::number(ARun.PeakKb / 1024.0, 'f', 1).rightJustified(10)
        << QString::number(ARun.PeakKb * 1024.0 / FileBytes, 'f', 2).rightJustified(16) << "\n";
  };
  Out << QStringLiteral("reader").leftJustified(22) << QStringLiteral("wall s").rightJustified(12)
      << QStringLiteral("cpu s").rightJustified(12) << QStringLiteral("peak MB").rightJustified(10)
      << QStringLiteral("peak/file byte").rightJustified(16) << "\n";
  Line(QStringLiteral("workbook layer"), Ours);
  Line(QStringLiteral("openpyxl read-only"), Theirs);
  // Each ratio is openpyxl's time over the workbook layer's, so a value above 1 means the workbook
  // layer was faster.
  Out << "speed-up (cpu): " << QString::number(Theirs.Cpu / Ours.Cpu, 'f', 1) << "x, (wall): "
      << QString::number(Theirs.Seconds / Ours.Seconds, 'f', 1) << "x\n";
  // Both readers' figures are printed one above the other so they can be compared. The text may
  // differ, because the two sides format numbers differently.
  Out << "figures (workbook layer): " << Ours.Figures << "\n";
  Out << "values  (openpyxl):       " << Theirs.Figures << "\n";
  return 0;
}
