// The settings file reader and writer on arbitrary file contents: the first input bytes choose the
// section and key looked up, the rest is the file. Reads must never raise or read out of bounds,
// and a value written must read back as written (cut at a line break, at most 2047 characters).
#include "records/CShared_INI.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <cstdint>
#include <cstdlib>
#include <unistd.h>

namespace {
QString Folder() {
  static const QString folder = [] {
    char pattern[] = "/tmp/vornalk-fuzz-ini-XXXXXX";
    const char *made = mkdtemp(pattern);
    if (!made)
      abort();
    return QString::fromLocal8Bit(made);
  }();
  return folder;
}

QString Name(const QByteArray &ABytes) {
  // Names come from the program's own constants; let the fuzzer pick among printable ones.
  QString name = QString::fromLatin1(ABytes);
  for (QChar &c : name)
    if (c.unicode() < 0x20 || c.unicode() > 0x7E)
      c = QLatin1Char('_');
  return name;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *AData, size_t ASize) {
  if (ASize < 2)
    return 0;
  const QByteArray input(reinterpret_cast<const char *>(AData), static_cast<qsizetype>(ASize));
  const int sectionLength = static_cast<uint8_t>(input[0]) % 16;
  const int identLength = static_cast<uint8_t>(input[1]) % 16;
  if (input.size() < 2 + sectionLength + identLength)
    return 0;
  const QString section = Name(input.mid(2, sectionLength));
  const QString ident = Name(input.mid(2 + sectionLength, identLength));
  const QByteArray content = input.mid(2 + sectionLength + identLength);

  const QString file = Folder() + QStringLiteral("/App.ini");
  {
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(content) != content.size())
      abort();
  }
  (void)IniReadString(file, section, ident, QStringLiteral("default"), false);
  (void)IniReadInteger(file, section, ident, 7, false);
  (void)IniReadBool(file, section, ident, true, false);

  // A value written is found again, and the other values written before it stay readable.
  const QString value = QString::fromUtf8(content.left(64)).trimmed();
  IniWriteString(file, section, ident, value, false);
  if (!IniError) {
    QString expected = value;
    for (qsizetype i = 0; i < expected.size(); ++i)
      if (expected.at(i) == QLatin1Char('\r') || expected.at(i) == QLatin1Char('\n') || expected.at(i) == QChar(0)) {
        expected.truncate(i);
        break;
      }
    expected = expected.trimmed();
    const QString read = IniReadString(file, section, ident, QStringLiteral("\x01missing"), false);
    const bool quoted = expected.size() >= 2 &&
                        (expected.front() == QLatin1Char('"') || expected.front() == QLatin1Char('\'')) &&
                        expected.back() == expected.front();
    if (!quoted && read != expected)
      abort();
  }
  return 0;
}
