// Builds the obscured string store from its clear-text source at build time:
//   vornalk_obscure <clear text file> <store file>
// Every line must consist of characters U+0000 to U+00FF, the only ones the store's obscured form
// keeps; a line with any other character fails the build rather than shipping a mangled text.
#include "records/CObscuredStrings.h"
#include "records/CShared_Types.h"

#include <QFile>
#include <QString>
#include <QStringList>

#include <cstdio>

int main(int argc, char *argv[]) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <clear text file> <store file>\n", argv[0]);
    return 2;
  }
  const QString input = QString::fromLocal8Bit(argv[1]);
  const QString output = QString::fromLocal8Bit(argv[2]);
  QFile file(input);
  if (!file.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "%s: cannot read %s\n", argv[0], argv[1]);
    return 1;
  }
  const QString text = QString::fromUtf8(file.readAll());
  const QStringList lines = text.split(QLatin1Char('\n'));
  for (qsizetype i = 0; i < lines.size(); ++i) {
    for (const QChar c : lines.at(i)) {
      if (c.unicode() > 0xFF) {
        std::fprintf(stderr, "%s:%lld: character U+%04X cannot be kept in the store\n", argv[1],
                     static_cast<long long>(i + 1), static_cast<unsigned>(c.unicode()));
        return 1;
      }
    }
  }
  try {
    TObscuredStrings::ObscureFile(input, output);
  } catch (const EVornalkError &error) {
    std::fprintf(stderr, "%s: %s\n", argv[0], error.what());
    return 1;
  }
  return 0;
}
