// Arbitrary text files through the figures reader: every figure of the file read as pounds and
// pence and as whole pounds, and its output read back as a number.
#include "vat/CFiguresReader.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *AData, std::size_t ASize) {
  static QTemporaryDir Folder;
  static const QString Path = Folder.path() + QStringLiteral("/figures.csv");
  {
    QFile File(Path);
    if (!File.open(QIODevice::WriteOnly | QIODevice::Truncate))
      return 0;
    File.write(reinterpret_cast<const char *>(AData), qint64(ASize));
  }
  TFiguresReader Figures(9);
  try {
    Figures.SetInputFile(Path);
  } catch (const std::exception &) {
    return 0;
  }
  for (int i = 0; i < 9; ++i) {
    Figures.ReadCSVFigure(i, i % 2 ? 0 : 2, i == 8, QStringLiteral("zero"), {});
    (void)Figures.DataOutAsFloat(i);
  }
  return 0;
}
