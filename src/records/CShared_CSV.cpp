/*
 * Splits a text into fields on one separator, with positions counted from 1: CSVVariable walks the
 * separators to a field's start, then takes characters up to the next one. Whole numbers are
 * parsed by TryStrToInt, which StrToInt and StrToIntDef wrap.
 */
#include "records/CShared_CSV.h"

#include "records/CShared_Types.h"

#include <limits>

int CSVFieldCount(const QString &AText, QChar ASeparator) {
  if (AText.isEmpty())
    return 0;
  return static_cast<int>(AText.count(ASeparator)) + 1;
}

int CSVFieldStart(int AIndex, const QString &AText, QChar ASeparator) {
  qsizetype position = 1;
  while (AIndex > 0) {
    // The search starts at the 0-based index of the 1-based position, and the next field begins
    // just past the separator. For "a|bc", index 1: the separator is found at 1, so the position
    // is 3 and the field is "bc".
    const qsizetype found = AText.indexOf(ASeparator, position - 1);
    if (found < 0)
      throw EVornalkError(QStringLiteral("CSV variable not found."));
    position = found + 2;
    --AIndex;
  }
  return static_cast<int>(position);
}

int CSVFieldLength(int AStart, const QString &AText, QChar ASeparator) {
  int length = 0;
  // A start below 1 counts as 1.
  for (qsizetype i = qMax(AStart, 1) - 1; i < AText.size() && AText.at(i) != ASeparator; ++i)
    ++length;
  return length;
}

QString CSVVariable(int AIndex, const QString &AText, QChar ASeparator) {
  const int start = CSVFieldStart(AIndex, AText, ASeparator);
  return AText.mid(start - 1, CSVFieldLength(start, AText, ASeparator));
}

bool TryStrToInt(const QString &AText, int &AValue) {
  qsizetype i = 0;
  bool negative = false;
  if (i < AText.size() && (AText.at(i) == QLatin1Char('-') || AText.at(i) == QLatin1Char('+'))) {
    negative = AText.at(i) == QLatin1Char('-');
    ++i;
  }
  if (i >= AText.size())
    return false;
  long long value = 0;
  for (; i < AText.size(); ++i) {
    const char16_t c = AText.at(i).unicode();
    if (c < u'0' || c > u'9')
      return false;
    value = value * 10 + (c - u'0');
    // The limit is one above int's maximum so that "-2147483648" still parses, and it keeps the
    // long long from overflowing on long digit runs.
    if (value > static_cast<long long>(std::numeric_limits<int>::max()) + 1)
      return false;
  }
  if (negative)
    value = -value;
  if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
    return false;
  AValue = static_cast<int>(value);
  return true;
}

int StrToInt(const QString &AText) {
  int value = 0;
  if (!TryStrToInt(AText, value))
    throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(AText));
  return value;
}

int StrToIntDef(const QString &AText, int ADefault) {
  int value = 0;
  return TryStrToInt(AText, value) ? value : ADefault;
}
