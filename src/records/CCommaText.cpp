/*
 * Turns a list of lines into one comma-separated text and back, quoting a line only when it holds
 * a blank, control character, comma or quotation mark; for example ["a b","x"] is written as "a b"
 * in quotation marks followed by ",x".
 */
#include "records/CCommaText.h"

namespace {
bool IsBlank(QChar C) { return C.unicode() >= 1 && C.unicode() <= 0x20; }
} // namespace

QString CommaTextFromLines(const QStringList &ALines) {
  // Written bare, a single empty line would give an empty text, which reads back as no lines.
  if (ALines.size() == 1 && ALines.first().isEmpty())
    return QStringLiteral("\"\"");
  QString result;
  for (qsizetype i = 0; i < ALines.size(); ++i) {
    const QString &line = ALines[i];
    bool quote = false;
    for (QChar c : line) {
      // A NUL character ends the scan, as it always did: the rest of the line is not examined.
      if (c.unicode() == 0)
        break;
      if (c.unicode() <= 0x20 || c == u'"' || c == u',') {
        quote = true;
        break;
      }
    }
    if (i > 0)
      result += u',';
    if (quote) {
      QString inner = line;
      inner.replace(u'"', QStringLiteral("\"\""));
      result += u'"' + inner + u'"';
    } else {
      // An empty line among others is written as nothing between commas: ["a",""] gives "a,".
      result += line;
    }
  }
  return result;
}

QStringList CommaTextToLines(const QString &AText) {
  QStringList lines;
  const qsizetype n = AText.size();
  qsizetype p = 0;
  // Past the end this gives NUL, so a quotation mark as the last character closes the line.
  auto at = [&](qsizetype k) { return k < n ? AText[k] : QChar(0); };
  while (p < n && IsBlank(AText[p]))
    ++p;
  while (p < n && AText[p].unicode() != 0) {
    QString line;
    if (AText[p] == u'"') {
      ++p;
      for (;;) {
        if (p >= n)
          break;
        if (AText[p] == u'"') {
          if (at(p + 1) == u'"') {
            line += u'"';
            p += 2;
            continue;
          }
          ++p;
          break;
        }
        line += AText[p++];
      }
    } else {
      const qsizetype start = p;
      while (p < n && AText[p].unicode() > 0x20 && AText[p] != u',')
        ++p;
      line = AText.mid(start, p - start);
    }
    lines << line;
    while (p < n && IsBlank(AText[p]))
      ++p;
    if (p < n && AText[p] == u',') {
      // "a," gives ["a",""]; in "a,,b" the second comma starts an empty unquoted line, giving
      // ["a","","b"].
      if (p + 1 >= n || AText[p + 1].unicode() == 0)
        lines << QString();
      do
        ++p;
      while (p < n && IsBlank(AText[p]));
    }
  }
  return lines;
}
