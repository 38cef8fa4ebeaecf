// Reading the nine figures of a text figures file at the size limit (16 MB), in the shapes that
// once cost time or memory out of all proportion to the file: one character repeated (double
// quotes, commas, blanks, letters, digits), quoted fields, digit groups, one huge line, millions of
// lines, and bytes that are not UTF-8. Each file is read in a process of its own, so the peak memory
// printed is that reading's: the whole process's high-water mark, Qt included.
//
//   BenchFiguresText [runs]        every shape, best of runs (default 1)
//   BenchFiguresText --read FILE   only read the nine figures of FILE

#include "BenchProcess.h"
#include "vat/CFiguresReader.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <functional>

namespace {

const int Figures = 9;

// Child mode: load the file, read and check the nine figures, print "seconds cpu-seconds peak-kB
// first-output".
int ReadFigures(const QString &APath) {
  QElapsedTimer Timer;
  Timer.start();
  const double Cpu = CpuSeconds();
  TFiguresReader Reader(Figures);
  Reader.SetInputFile(APath);
  for (int i = 0; i < Figures; ++i)
    Reader.ReadCSVFigure(i, 2, i % 2 == 1, QStringLiteral("zero"), {});
  const double Seconds = double(Timer.nsecsElapsed()) / 1e9;
  QTextStream(stdout) << Seconds << ' ' << CpuSeconds() - Cpu << ' ' << PeakKilobytes() << ' '
                      << Reader.DataOutAsString(0).left(20).toUtf8().toPercentEncoding() << '\n';
  return 0;
}

struct TShape {
  const char *Name;
  std::function<QByteArray(qsizetype)> Make;
};

// APiece repeated to ASize bytes.
QByteArray Repeated(const QByteArray &APiece, qsizetype ASize) {
  QByteArray Bytes;
  Bytes.reserve(ASize);
  while (Bytes.size() + APiece.size() <= ASize)
    Bytes += APiece;
  return Bytes;
}

const TShape Shapes[] = {
    {"double quotes, one line", [](qsizetype N) { return QByteArray(N, '"'); }},
    {"double quotes, lines of 80", [](qsizetype N) { return Repeated(QByteArray(79, '"') + '\n', N); }},
    {"commas, one line", [](qsizetype N) { return QByteArray(N, ','); }},
    {"blanks, one line", [](qsizetype N) { return QByteArray(N, ' '); }},
    {"quoted fields", [](qsizetype N) { return Repeated("\"1,234.50\",\"x\"\"y\",", N); }},
    {"digit groups", [](qsizetype N) { return "1" + Repeated(",234", N - 1); }},
    {"digits, one line", [](qsizetype N) { return QByteArray(N, '7'); }},
    {"letters, one line", [](qsizetype N) { return QByteArray(N, 'A'); }},
    {"empty lines", [](qsizetype N) { return QByteArray(N, '\n'); }},
    {"short lines", [](qsizetype N) { return Repeated("1.5\r\n", N); }},
    {"not UTF-8", [](qsizetype N) { return Repeated("\xA3\x31,", N); }},
};

struct TRun {
  double Seconds = 0, Cpu = 0;
  long PeakKb = 0;
  QString Output;
};

TRun Run(const QString &AProgram, const QString &AFile) {
  QProcess Process;
  Process.start(AProgram, {QStringLiteral("--read"), AFile});
  if (!Process.waitForFinished(-1) || Process.exitCode() != 0)
    qFatal("reading %s failed: %s", qPrintable(AFile), Process.readAllStandardError().constData());
  const QStringList Parts = QString::fromUtf8(Process.readAllStandardOutput()).trimmed().split(QLatin1Char(' '));
  return {Parts.value(0).toDouble(), Parts.value(1).toDouble(), Parts.value(2).toLong(),
          QString::fromUtf8(QByteArray::fromPercentEncoding(Parts.value(3).toUtf8()))};
}

} // namespace

int main(int argc, char **argv) {
  QCoreApplication App(argc, argv);
  const QStringList Args = App.arguments();
  if (Args.size() == 3 && Args[1] == QLatin1String("--read"))
    return ReadFigures(Args[2]);
  const int Runs = Args.size() > 1 ? std::max(1, Args[1].toInt()) : 1;

  QTemporaryDir Dir;
  const qsizetype Size = TFiguresReader::MaxTextFileSize;
  QTextStream Out(stdout);
  Out << "Text figures files of " << Size / (1024 * 1024) << " MB, nine figures read; best of " << Runs
      << " run(s) each; peak is the reading process's high-water mark\n";
  Out << QStringLiteral("shape").leftJustified(30) << QStringLiteral("wall s").rightJustified(9)
      << QStringLiteral("cpu s").rightJustified(9) << QStringLiteral("peak MB").rightJustified(9) << "  first figure\n";
  for (const TShape &Shape : Shapes) {
    const QString Path = Dir.filePath(QStringLiteral("figures.csv"));
    QFile File(Path);
    if (!File.open(QIODevice::WriteOnly | QIODevice::Truncate) || File.write(Shape.Make(Size)) < 0)
      qFatal("cannot write %s", qPrintable(Path));
    File.close();
    TRun Best;
    for (int i = 0; i < Runs; ++i) {
      const TRun R = Run(App.applicationFilePath(), Path);
      if (i == 0 || R.Cpu < Best.Cpu)
        Best = R;
    }
    Out << QString::fromLatin1(Shape.Name).leftJustified(30) << QString::number(Best.Seconds, 'f', 3).rightJustified(9)
        << QString::number(Best.Cpu, 'f', 3).rightJustified(9)
        << QString::number(Best.PeakKb / 1024.0, 'f', 1).rightJustified(9) << "  " << Best.Output << "\n";
    Out.flush();
  }
  return 0;
}
