#pragma once
// Text, date and money routines shared by every subsystem, the data folder with its lock file, the
// web-link table and the device identifier.
//
// Dates and money are written and read with the United Kingdom conventions whatever the process
// locale is: "dd/mm/yyyy", "£" before the amount, "," between thousands, "." before the decimals.

#include "records/CShared_Types.h"

#include <QDate>
#include <QDateTime>
#include <QString>

// The data folder in use (a full path without a trailing "/") and the web-link table (the JSON
// text of an object whose members are link keys and whose values are addresses). Both are empty
// until the main window sets them.
extern QString DataFolder;
extern QString ServerUrls;

// "Yes" or "No".
QString YesNoText(bool AValue);

// Conversions between the date value and Qt's types. The date part of a negative value counts
// toward zero, as the platform's date values do.
TDateTime EncodeDate(int AYear, int AMonth, int ADay);
TDateTime DateTimeFromQDate(const QDate &ADate);
QDate DateTimeToQDate(TDateTime ADateTime);
// The date and time as written (no time zone conversion).
TDateTime DateTimeFromQDateTime(const QDateTime &ADateTime);
QDateTime DateTimeToQDateTime(TDateTime ADateTime);

// "dd/mm/yyyy", empty for 0.
QString DateText(TDateTime ADate);
// A "dd/mm/yyyy" text (one- or two-digit day and month; a two-digit year within fifty years of
// now; day and month alone mean this year) to a date; 0 when it is no date.
TDateTime StrToDateOrZero(const QString &AText);
// An ISO 8601 date or date and time to a date value in UTC; 0 when the text does not parse.
TDateTime ISO8601ToDateOrZero(const QString &AText);

// Money text: "£1,234.50", "-£12.00", "£0.00". The amount is rounded on its decimal text, half away
// from zero, so 2.675 gives £2.68. ADecimals is 2 for pounds and pence, 0 for whole pounds.
QString CurrencyText(TMoney AValue, int ADecimals = 2);
// The plain decimal text of an amount rounded the same way: "-1234.50", "1235"; never "-0.00".
QString MoneyDecimalText(TMoney AValue, int ADecimals);
// The money text of an amount written as a plain decimal text ("-1234.567", "12", ".5"), rounded on
// those digits as CurrencyText rounds, and keeping every digit a long amount has. Empty for a text
// that is no plain decimal text. CurrencyText writes its amount through this.
QString DecimalCurrencyText(QStringView ADecimal, int ADecimals);
// A number as std::to_chars writes it in scientific form ("-1.2500e+03") as a plain decimal text
// without exponent or trailing zeros ("-1250"); "0" for a zero of either sign.
QString ScientificToDecimalText(QStringView AText);
// A plain decimal text ("-1234.5", "12", ".5") to an amount, whatever the process locale; False
// for anything else (blanks, exponents, separators, several points, more than 1,000 characters).
// "-0" gives zero, not a negative zero.
bool TryTextToMoney(const QString &AText, TMoney &AValue);

// "<prefix><from> to <to>". With AAsGiven the texts are used as they stand; otherwise both are read
// as short dates and written as long dates ("01 April 2024"), and the result is empty when either
// is no date. APrefixIndex 0 gives no prefix, 1 "Period: ".
QString PeriodText(const QString &AFrom, const QString &ATo, bool AAsGiven, quint8 APrefixIndex);
// The first and last day of a tax year "2023-24": "2023-04-06" and "2024-04-05".
void TaxYearDates(const QString &ATaxYear, QString &AStart, QString &AEnd);
// "2023-24" from "2023-04-06" and "2024-04-05".
QString TaxYearLabel(const QString &AStart, const QString &AEnd);

// Only "-", "." and the digits 0 to 9, in their order: "£1,234.50" gives "1234.50".
QString NumericChars(const QString &AText);
// Trimmed, letters A to Z lower-cased, then a first letter a to z upper-cased.
QString Capitalise(const QString &AText);
// AText closed as a sentence: blanks at its end go, and a full stop is added unless it already ends
// with one, or with "?", "!" or "…". Every message that ends with a name the user typed is closed
// through this, so that a name such as "Acme Ltd." does not give two full stops.
QString EndSentence(const QString &AText);

// Byte AIndex (0 to 3, lowest first) of a 4-byte value; other indexes give 0 or change nothing.
quint8 GetPackedByte(quint32 AValue, quint8 AIndex);
void SetPackedByte(quint32 &ABuffer, quint8 AIndex, quint8 AValue);

// True for a dotted IPv4 address outside the private, loopback, link-local, multicast and
// reserved ranges.
bool IsPublicIPv4(const QString &AText);

// Each of red, green and blue reduced by APercent, rounded.
TColor DarkenColor(TColor AColor, quint8 APercent);

// Millimetres to whole pixels of a device with ADotsPerInch (96 for the screen when there is no
// device), rounded half to even.
int MMToPixelsAt(double ADotsPerInch, double AMillimetres);

// The lock file of the data folder keeps a second user away from it (CDataLock). DataLocked is True
// when another user holds the folder (after "Locked Data" was shown); a lock that cannot be read
// raises. CreateDataLock and DeleteDataLock are False after an error message; a close asked for
// while CreateDataLock waits for the lock abandons its caller (EAbandon). The lock file is only
// created when absent (or empty, which is what a crash while it was made leaves: nobody's lock) and
// only deleted while it still holds our user name.
bool DataLocked();
bool CreateDataLock();
bool DeleteDataLock();
// Deletes every lock file this run holds, in whichever folder: a close that comes between taking a
// new folder's lock and letting go of the old one leaves neither behind.
bool DeleteDataLocks();
// The text of "Locked Data" for the name found in the lock; an empty name (an empty lock another
// program keeps held) is said in words.
QString LockedDataText(const QString &AUserName);
// Takes the lock of another folder without moving to it (DataFolder is unchanged): True when the
// folder was free and its lock file is now ours. Used before switching folders, so that a folder
// held by another user is refused while the old one is still in use.
bool LockDataFolder(const QString &AFolder);

// The machine's device identifier: 32 upper-case hexadecimal digits, made once and kept in the
// settings file. A stored value of any other form is replaced as a missing one is. One that cannot
// be stored stays the same for the rest of the run.
void GetDeviceId(QString &AId);
