#include "records/CGlobal.h"

#include "records/CDataLock.h"
#include "records/CProgramState.h"
#include "records/CShared_Global.h"
#include "records/CShared_INI.h"
#include "records/CUserInterface.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <charconv>
#include <cmath>

QString DataFolder;
QString ServerUrls;

QString YesNoText(bool AValue) { return AValue ? QStringLiteral("Yes") : QStringLiteral("No"); }

// ---------------------------------------------------------------------------------------------
// Dates

namespace {
const QDate KDateBase(1899, 12, 30);
constexpr double KMillisecondsPerDay = 86400000.0;

QString TwoDigits(int AValue) { return QStringLiteral("%1").arg(AValue, 2, 10, QLatin1Char('0')); }

QString ShortDateText(const QDate &ADate) {
  return TwoDigits(ADate.day()) + QLatin1Char('/') + TwoDigits(ADate.month()) + QLatin1Char('/') +
         QStringLiteral("%1").arg(ADate.year(), 4, 10, QLatin1Char('0'));
}

QString LongDateText(const QDate &ADate) {
  static const char *const KMonths[12] = {"January", "February", "March",     "April",   "May",      "June",
                                          "July",    "August",   "September", "October", "November", "December"};
  return TwoDigits(ADate.day()) + QLatin1Char(' ') + QLatin1String(KMonths[ADate.month() - 1]) + QLatin1Char(' ') +
         QString::number(ADate.year());
}

bool IsDigit(QChar AChar) { return AChar >= QLatin1Char('0') && AChar <= QLatin1Char('9'); }
} // namespace

TDateTime EncodeDate(int AYear, int AMonth, int ADay) {
  const QDate date(AYear, AMonth, ADay);
  return date.isValid() ? DateTimeFromQDate(date) : 0;
}

TDateTime DateTimeFromQDate(const QDate &ADate) {
  return ADate.isValid() ? static_cast<TDateTime>(KDateBase.daysTo(ADate)) : 0;
}

QDate DateTimeToQDate(TDateTime ADateTime) {
  if (!std::isfinite(ADateTime) || std::fabs(ADateTime) > 1e8)
    return {};
  return KDateBase.addDays(static_cast<qint64>(std::trunc(ADateTime)));
}

TDateTime DateTimeFromQDateTime(const QDateTime &ADateTime) {
  if (!ADateTime.isValid())
    return 0;
  const double days = DateTimeFromQDate(ADateTime.date());
  const double fraction = ADateTime.time().msecsSinceStartOfDay() / KMillisecondsPerDay;
  // Before the base date the fraction still counts forward from midnight, as the platform's do.
  return days < 0 ? days - fraction : days + fraction;
}

QDateTime DateTimeToQDateTime(TDateTime ADateTime) {
  const QDate date = DateTimeToQDate(ADateTime);
  if (!date.isValid())
    return {};
  const double fraction = std::fabs(ADateTime - std::trunc(ADateTime));
  qint64 ms = static_cast<qint64>(std::llround(fraction * KMillisecondsPerDay));
  QDateTime result(date, QTime(0, 0));
  return result.addMSecs(ms);
}

QString DateText(TDateTime ADate) {
  if (ADate == 0)
    return {};
  const QDate date = DateTimeToQDate(ADate);
  return date.isValid() ? ShortDateText(date) : QString();
}

TDateTime StrToDateOrZero(const QString &AText) {
  const QStringList parts = AText.trimmed().split(QLatin1Char('/'));
  if (parts.size() < 2 || parts.size() > 3)
    return 0;
  int numbers[3] = {0, 0, QDate::currentDate().year()};
  for (qsizetype i = 0; i < parts.size(); ++i) {
    const QString part = parts.at(i).trimmed();
    if (part.isEmpty() || part.size() > 4 || !std::all_of(part.begin(), part.end(), IsDigit))
      return 0;
    numbers[i] = part.toInt();
  }
  if (parts.size() == 3 && parts.at(2).trimmed().size() <= 2) {
    // A two-digit year lies within fifty years before now, or up to fifty after.
    const int pivot = QDate::currentDate().year() - 50;
    numbers[2] += pivot / 100 * 100;
    if (numbers[2] < pivot)
      numbers[2] += 100;
  }
  const QDate date(numbers[2], numbers[1], numbers[0]);
  if (!date.isValid() || date.year() < 1)
    return 0;
  return DateTimeFromQDate(date);
}

namespace {
// Reads exactly ACount digits at APos.
bool ReadDigits(const QString &AText, qsizetype &APos, int ACount, int &AValue) {
  if (APos + ACount > AText.size())
    return false;
  int value = 0;
  for (int i = 0; i < ACount; ++i) {
    const QChar c = AText.at(APos + i);
    if (!IsDigit(c))
      return false;
    value = value * 10 + (c.unicode() - u'0');
  }
  APos += ACount;
  AValue = value;
  return true;
}

bool At(const QString &AText, qsizetype APos, char AChar) {
  return APos < AText.size() && AText.at(APos) == QLatin1Char(AChar);
}
} // namespace

TDateTime ISO8601ToDateOrZero(const QString &AText) {
  // Date: YYYY-MM-DD or YYYYMMDD. Time (after "T"): hh[:mm[:ss[.fff]]] or hh[mm[ss[.fff]]].
  // Zone: "Z", +hh, +hh:mm or +hhmm. The result is the time in UTC.
  const QString text = AText.trimmed();
  qsizetype pos = 0;
  int year = 0, month = 0, day = 0;
  if (!ReadDigits(text, pos, 4, year))
    return 0;
  const bool extended = At(text, pos, '-');
  if (extended)
    ++pos;
  if (!ReadDigits(text, pos, 2, month))
    return 0;
  if (extended && !At(text, pos, '-'))
    return 0;
  if (extended)
    ++pos;
  if (!ReadDigits(text, pos, 2, day))
    return 0;
  const QDate date(year, month, day);
  if (!date.isValid())
    return 0;

  double ms = 0;
  int offsetMinutes = 0;
  if (pos < text.size()) {
    if (!At(text, pos, 'T') && !At(text, pos, 't'))
      return 0;
    ++pos;
    int hour = 0, minute = 0, second = 0;
    if (!ReadDigits(text, pos, 2, hour))
      return 0;
    const bool colons = At(text, pos, ':');
    auto nextPart = [&](int &AValue) {
      if (colons) {
        if (!At(text, pos, ':'))
          return false;
        ++pos;
        return ReadDigits(text, pos, 2, AValue);
      }
      return pos < text.size() && IsDigit(text.at(pos)) && ReadDigits(text, pos, 2, AValue);
    };
    double fraction = 0;
    if ((colons && At(text, pos, ':')) || (!colons && pos < text.size() && IsDigit(text.at(pos)))) {
      if (!nextPart(minute))
        return 0;
      if ((colons && At(text, pos, ':')) || (!colons && pos < text.size() && IsDigit(text.at(pos)))) {
        if (!nextPart(second))
          return 0;
        if (At(text, pos, '.') || At(text, pos, ',')) {
          ++pos;
          double scale = 0.1;
          const qsizetype start = pos;
          while (pos < text.size() && IsDigit(text.at(pos))) {
            fraction += (text.at(pos).unicode() - u'0') * scale;
            scale /= 10;
            ++pos;
          }
          if (pos == start)
            return 0;
        }
      }
    }
    if (hour > 24 || minute > 59 || second > 60)
      return 0;
    // 24:00, a leap second and a rounded-up millisecond roll over into the next unit.
    ms = ((hour * 60.0 + minute) * 60.0 + second) * 1000.0 + std::round(fraction * 1000.0);

    if (pos < text.size()) {
      if (At(text, pos, 'Z') || At(text, pos, 'z')) {
        ++pos;
      } else if (At(text, pos, '+') || At(text, pos, '-')) {
        const int sign = At(text, pos, '-') ? -1 : 1;
        ++pos;
        int offHours = 0, offMinutes = 0;
        if (!ReadDigits(text, pos, 2, offHours))
          return 0;
        if (At(text, pos, ':')) {
          ++pos;
          if (!ReadDigits(text, pos, 2, offMinutes))
            return 0;
        } else if (pos < text.size()) {
          if (!ReadDigits(text, pos, 2, offMinutes))
            return 0;
        }
        if (offHours > 23 || offMinutes > 59)
          return 0;
        offsetMinutes = sign * (offHours * 60 + offMinutes);
      }
    }
    if (pos != text.size())
      return 0;
  }
  ms -= offsetMinutes * 60000.0;
  // Whole days and the time of day, so that a time before midnight of day 0 counts correctly.
  qint64 days = KDateBase.daysTo(date);
  qint64 total = static_cast<qint64>(std::llround(ms));
  days += total / 86400000;
  total %= 86400000;
  if (total < 0) {
    total += 86400000;
    --days;
  }
  const double fraction = total / KMillisecondsPerDay;
  return days < 0 ? days - fraction : days + fraction;
}

// ---------------------------------------------------------------------------------------------
// Money

QString ScientificToDecimalText(QStringView AText) {
  const qsizetype e = AText.indexOf(QLatin1Char('e'));
  QString mantissa = AText.left(e).toString();
  const int exponent = AText.mid(e + 1).toInt();
  const bool negative = mantissa.startsWith(QLatin1Char('-'));
  if (negative)
    mantissa.remove(0, 1);
  QString digits = mantissa.remove(QLatin1Char('.'));
  while (digits.endsWith(QLatin1Char('0')))
    digits.chop(1);
  if (digits.isEmpty())
    return QStringLiteral("0");
  // The digits stand for 0.digits x 10^(exponent + 1).
  const int point = exponent + 1;
  QString plain;
  if (point <= 0)
    plain = QStringLiteral("0.") + QString(-point, QLatin1Char('0')) + digits;
  else if (point >= digits.size())
    plain = digits + QString(point - digits.size(), QLatin1Char('0'));
  else
    plain = digits.left(point) + QLatin1Char('.') + digits.mid(point);
  return negative ? QLatin1Char('-') + plain : plain;
}

namespace {
// The longest plain decimal text read as money: more than any figure a user or HMRC writes, and
// enough for every figure the figures reader accepts (400 digits) with its decimals and sign.
constexpr qsizetype KMaxMoneyText = 1000;

// A plain decimal text split into its sign, whole digits and fraction digits: an optional sign,
// digits with at most one point, at least one digit. False for anything else.
bool SplitDecimalText(QStringView AText, bool &ANegative, QString &AWhole, QString &AFraction) {
  ANegative = false;
  AWhole.clear();
  AFraction.clear();
  qsizetype i = 0;
  if (!AText.isEmpty() && (AText.at(0) == QLatin1Char('-') || AText.at(0) == QLatin1Char('+')))
    ANegative = AText.at(i++) == QLatin1Char('-');
  bool point = false;
  for (; i < AText.size(); ++i) {
    const QChar c = AText.at(i);
    if (IsDigit(c))
      (point ? AFraction : AWhole) += c;
    else if (c == QLatin1Char('.') && !point)
      point = true;
    else
      return false;
  }
  return !AWhole.isEmpty() || !AFraction.isEmpty();
}

// A plain decimal text rounded to ADecimals decimals on its digits, half away from zero: "-1234.50",
// "1235". Exactly ADecimals decimals, no leading zeros, never a negative zero. Empty for a text that
// is no plain decimal text.
QString RoundDecimalText(QStringView AText, int ADecimals) {
  bool negative = false;
  QString whole, fraction;
  if (!SplitDecimalText(AText, negative, whole, fraction))
    return {};
  QString digits = whole + fraction;
  qsizetype point = whole.size();
  const qsizetype keep = point + ADecimals;
  if (digits.size() > keep) {
    const bool up = digits.at(keep) >= QLatin1Char('5');
    digits.truncate(keep);
    if (up) {
      qsizetype i = keep;
      while (i > 0 && digits.at(i - 1) == QLatin1Char('9'))
        digits[--i] = QLatin1Char('0');
      if (i == 0) {
        digits.prepend(QLatin1Char('1'));
        ++point;
      } else {
        digits[i - 1] = QChar(digits.at(i - 1).unicode() + 1);
      }
    }
  }
  digits = digits.leftJustified(point + ADecimals, QLatin1Char('0'));
  whole = digits.left(point);
  fraction = digits.mid(point);
  qsizetype lead = 0;
  while (lead < whole.size() && whole.at(lead) == QLatin1Char('0'))
    ++lead;
  whole = lead == whole.size() ? QStringLiteral("0") : whole.mid(lead);
  const bool zero = whole == QLatin1String("0") && fraction.count(QLatin1Char('0')) == fraction.size();
  QString result = negative && !zero ? QLatin1Char('-') + whole : whole;
  if (ADecimals > 0)
    result += QLatin1Char('.') + fraction;
  return result;
}

// The decimal text of a value: a value that is exactly a double is written in the shortest form that
// reads back as that double (so 2.675 is "2.675" and not "2.67499999..."); a value with more
// precision than a double gets 18 significant digits. Empty for infinity and NaN.
QString ExactDecimalText(TMoney AValue) {
  if (!std::isfinite(AValue))
    return {};
  char buffer[128];
  std::to_chars_result written;
  const double asDouble = static_cast<double>(AValue);
  if (static_cast<TMoney>(asDouble) == AValue)
    written = std::to_chars(buffer, buffer + sizeof buffer, asDouble, std::chars_format::scientific);
  else
    written = std::to_chars(buffer, buffer + sizeof buffer, AValue, std::chars_format::scientific, 17);
  if (written.ec != std::errc())
    return {};
  return ScientificToDecimalText(QString::fromLatin1(buffer, written.ptr - buffer));
}

QString NonFiniteText(TMoney AValue) {
  return std::isnan(AValue) ? QStringLiteral("NAN") : AValue < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
}
} // namespace

QString MoneyDecimalText(TMoney AValue, int ADecimals) {
  const QString exact = ExactDecimalText(AValue);
  if (exact.isEmpty())
    return NonFiniteText(AValue);
  return RoundDecimalText(exact, qBound(0, ADecimals, 18));
}

QString DecimalCurrencyText(QStringView ADecimal, int ADecimals) {
  QString plain = RoundDecimalText(ADecimal, qBound(0, ADecimals, 18));
  if (plain.isEmpty())
    return {};
  const bool negative = plain.startsWith(QLatin1Char('-'));
  if (negative)
    plain.remove(0, 1);
  qsizetype point = plain.indexOf(QLatin1Char('.'));
  if (point < 0)
    point = plain.size();
  for (qsizetype i = point - 3; i > 0; i -= 3)
    plain.insert(i, QLatin1Char(','));
  return (negative ? QStringLiteral("-£") : QStringLiteral("£")) + plain;
}

QString CurrencyText(TMoney AValue, int ADecimals) {
  const QString exact = ExactDecimalText(AValue);
  if (exact.isEmpty())
    return NonFiniteText(AValue);
  return DecimalCurrencyText(exact, ADecimals);
}

bool TryTextToMoney(const QString &AText, TMoney &AValue) {
  bool negative = false;
  QString whole, fraction;
  if (AText.size() > KMaxMoneyText || !SplitDecimalText(AText, negative, whole, fraction))
    return false;
  const std::string text =
      ((negative ? QStringLiteral("-") : QString()) + whole + QLatin1Char('.') + fraction).toStdString();
  TMoney value = 0;
  const auto parsed = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
  if (parsed.ec != std::errc() || parsed.ptr != text.data() + text.size())
    return false;
  // "-0.00" is zero: a negative zero would be shown or sent as "-0".
  AValue = value == 0 ? TMoney(0) : value;
  return true;
}

// ---------------------------------------------------------------------------------------------
// Periods and tax years

QString PeriodText(const QString &AFrom, const QString &ATo, bool AAsGiven, quint8 APrefixIndex) {
  const QString prefix = APrefixIndex == 1 ? QStringLiteral("Period: ") : QString();
  if (AAsGiven)
    return QStringLiteral("%1%2 to %3").arg(prefix, AFrom, ATo);
  const TDateTime from = StrToDateOrZero(AFrom);
  const TDateTime to = StrToDateOrZero(ATo);
  if (from == 0 || to == 0)
    return {};
  return QStringLiteral("%1%2 to %3")
      .arg(prefix, LongDateText(DateTimeToQDate(from)), LongDateText(DateTimeToQDate(to)));
}

void TaxYearDates(const QString &ATaxYear, QString &AStart, QString &AEnd) {
  AStart = QStringLiteral("20") + ATaxYear.mid(2, 2) + QStringLiteral("-04-06");
  AEnd = QStringLiteral("20") + ATaxYear.mid(5, 2) + QStringLiteral("-04-05");
}

QString TaxYearLabel(const QString &AStart, const QString &AEnd) { return AStart.left(5) + AEnd.mid(2, 2); }

// ---------------------------------------------------------------------------------------------
// Characters

QString NumericChars(const QString &AText) {
  QString result;
  for (const QChar c : AText)
    if (IsDigit(c) || c == QLatin1Char('-') || c == QLatin1Char('.'))
      result += c;
  return result;
}

QString Capitalise(const QString &AText) {
  qsizetype start = 0, end = AText.size();
  while (start < end && AText.at(start).unicode() <= u' ')
    ++start;
  while (end > start && AText.at(end - 1).unicode() <= u' ')
    --end;
  QString result = AText.mid(start, end - start);
  for (QChar &c : result)
    if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
      c = QChar(c.unicode() + 32);
  if (!result.isEmpty() && result.at(0) >= QLatin1Char('a') && result.at(0) <= QLatin1Char('z'))
    result[0] = QChar(result.at(0).unicode() - 32);
  return result;
}

QString EndSentence(const QString &AText) {
  static const QString KClosing = QStringLiteral(".?!\u2026");
  // Blanks after a name are no part of the sentence.
  qsizetype end = AText.size();
  while (end > 0 && AText.at(end - 1).isSpace())
    --end;
  const QString text = AText.left(end);
  if (!text.isEmpty() && KClosing.contains(text.back()))
    return text;
  return text + QLatin1Char('.');
}

quint8 GetPackedByte(quint32 AValue, quint8 AIndex) {
  return AIndex < 4 ? static_cast<quint8>((AValue >> (8 * AIndex)) & 0xFF) : 0;
}

void SetPackedByte(quint32 &ABuffer, quint8 AIndex, quint8 AValue) {
  if (AIndex >= 4)
    return;
  const quint32 shift = 8u * AIndex;
  ABuffer = (ABuffer & ~(0xFFu << shift)) | (static_cast<quint32>(AValue) << shift);
}

// ---------------------------------------------------------------------------------------------
// Addresses, colours, sizes

bool IsPublicIPv4(const QString &AText) {
  const QStringList parts = AText.split(QLatin1Char('.'));
  if (parts.size() != 4)
    return false;
  int n[4];
  for (int i = 0; i < 4; ++i) {
    const QString &part = parts.at(i);
    if (part.isEmpty() || part.size() > 3 || !std::all_of(part.begin(), part.end(), IsDigit))
      return false;
    n[i] = part.toInt();
    if (n[i] > 255)
      return false;
  }
  if (n[0] == 10 || n[0] == 127 || n[0] >= 224)
    return false;
  if (n[0] == 172 && n[1] >= 16 && n[1] <= 31)
    return false;
  if ((n[0] == 192 && n[1] == 168) || (n[0] == 169 && n[1] == 254))
    return false;
  return true;
}

TColor DarkenColor(TColor AColor, quint8 APercent) {
  const int factor = 100 - qMin<int>(APercent, 100);
  auto channel = [&](int AShift) -> TColor {
    const int value = static_cast<int>((AColor >> AShift) & 0xFF);
    // Rounded to the nearest, halves away from zero.
    return static_cast<TColor>((value * factor * 2 + 100) / 200) << AShift;
  };
  return channel(0) | channel(8) | channel(16);
}

int MMToPixelsAt(double ADotsPerInch, double AMillimetres) {
  if (ADotsPerInch <= 0)
    ADotsPerInch = 96;
  return static_cast<int>(std::nearbyint(ADotsPerInch * AMillimetres / 25.4));
}

// ---------------------------------------------------------------------------------------------
// Data folder lock

namespace {
// Lock files this run created or found holding our name; only these are ever deleted.
QSet<QString> GOwnLocks;
// A device identifier that could not be stored.
QString GRunDeviceId;

QString LockPath() { return DataFolder + QStringLiteral("/Lock.dat"); }

// Notes for an end that cannot wait for the main thread the locks this run holds, and AAboutToMake,
// a lock about to be made: an end during its take removes it once it holds our name.
void NoteLocks(const QString &AAboutToMake = QString()) {
  QStringList paths = GOwnLocks.values();
  if (!AAboutToMake.isEmpty() && !GOwnLocks.contains(AAboutToMake))
    paths << AAboutToMake;
  NoteOwnLocks(paths, GetWindowsUserName().toUtf8());
}

void ShowLocked(const QString &AUserName) {
  if (IUserInterface *ui = UserInterface())
    ui->ShowLockedData(AUserName);
}
} // namespace

QString LockedDataText(const QString &AUserName) {
  // An empty lock that another program keeps held has no name to show.
  if (AUserName.isEmpty())
    return QStringLiteral("The Vornalk data is locked and in use by another program.");
  return QStringLiteral("The Vornalk data is locked and in use by \"%1\".").arg(AUserName);
}

bool DataLocked() {
  const QString path = LockPath();
  const TLockFound found = ReadLockFile(path, GetWindowsUserName());
  switch (found.State) {
  case TLockState::lsFailed:
    throw EVornalkError(QStringLiteral("Cannot open file \"%1\". %2").arg(path, found.Error));
  case TLockState::lsHeld:
    ShowLocked(found.Holder);
    return true;
  default:
    // An empty lock file is what a crash leaves while a lock is being made: nobody holds the folder.
    return false;
  }
}

bool CreateDataLock() {
  const QString path = LockPath();
  NoteLocks(path);
  const TLockFound found = TakeLockFile(path, GetWindowsUserName());
  if (found.State == TLockState::lsTaken || found.State == TLockState::lsOwn)
    GOwnLocks.insert(path);
  NoteLocks();
  switch (found.State) {
  case TLockState::lsTaken:
  case TLockState::lsOwn:
    // The folder is ours now: what killed programs left while taking it or saving in it can go.
    RemoveLeftTemporaryFiles(DataFolder);
    return true;
  case TLockState::lsHeld:
    ShowLocked(found.Holder);
    return false;
  case TLockState::lsAbandoned:
    // The program is ending: whoever asked for the lock is abandoned without a word.
    throw EAbandon();
  default:
    break;
  }
  ShowMessageDialog(TGenericInformationDialog_Type::gidtError,
                    QStringLiteral("Unable to create the data lock file.\r%1\r\r%2").arg(path, found.Error));
  return false;
}

bool LockDataFolder(const QString &AFolder) {
  const QString oldFolder = DataFolder;
  DataFolder = AFolder;
  bool locked = false;
  try {
    locked = !DataLocked() && CreateDataLock();
  } catch (...) {
    DataFolder = oldFolder;
    throw;
  }
  DataFolder = oldFolder;
  return locked;
}

namespace {
bool DeleteLockFile(const QString &APath) {
  if (!QFile::exists(APath)) {
    // Gone already: nothing of ours is left there to remove at an end.
    if (GOwnLocks.remove(APath))
      NoteLocks();
    return true;
  }
  // Never remove a lock this run did not take, or one that no longer holds our name.
  if (!GOwnLocks.contains(APath) || ReadLockFile(APath, GetWindowsUserName()).State != TLockState::lsOwn)
    return true;
  if (!QFile::remove(APath)) {
    ShowMessageDialog(TGenericInformationDialog_Type::gidtError,
                      QStringLiteral("Unable to delete the data lock file.\r%1").arg(APath));
    return false;
  }
  GOwnLocks.remove(APath);
  NoteLocks();
  return true;
}
} // namespace

bool DeleteDataLock() { return DeleteLockFile(LockPath()); }

bool DeleteDataLocks() {
  bool deleted = true;
  for (const QString &path : GOwnLocks.values())
    deleted = DeleteLockFile(path) && deleted;
  return deleted;
}

void GetDeviceId(QString &AId) {
  AId = IniReadString(AppIniFile, QStringLiteral("Application"), QStringLiteral("DeviceId"), QString(), false);
  // A value that is not 32 hexadecimal digits (cut short, or broken by an edit) would spoil every
  // request's headers: it is replaced as a missing one is.
  static const QRegularExpression KDeviceId(QStringLiteral("\\A[0-9A-Fa-f]{32}\\z"));
  if (KDeviceId.match(AId).hasMatch())
    return;
  if (!GRunDeviceId.isEmpty()) {
    AId = GRunDeviceId;
    return;
  }
  QString id = NewGUIDString();
  id = id.mid(1, id.size() - 2).remove(QLatin1Char('-'));
  IniWriteString(AppIniFile, QStringLiteral("Application"), QStringLiteral("DeviceId"), id, true);
  // HMRC sees one device for the whole run even when the identifier could not be kept.
  if (IniError)
    GRunDeviceId = id;
  AId = id;
}
