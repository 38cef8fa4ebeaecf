#pragma once
// The text a spreadsheet shows for a cell value under the cell's number format code.
//
// Figures are read as the user sees them, so the rounding must be the spreadsheet's: a value is
// first taken to 15 significant decimal digits (2.675 stays 2.675, never 2.67499999...) and then
// rounded on that decimal text, halves away from zero. Nothing here depends on the process locale:
// "." is the decimal separator and "," the thousands separator of every format code, as stored in
// the workbook files, and month and day names are English.

#include <QString>

// The displayed text of a number under a format code ("General", "#,##0.00", "£#,##0;-£#,##0", a
// date code...). ADate1904 selects the 1904 date system of the workbook for date and time codes.
QString FormatNumberText(double AValue, const QString &AFormat, bool ADate1904 = false);

// True when the format shows AValue as a date or a time (its section holds date or time codes).
bool FormatShowsDateTime(double AValue, const QString &AFormat);

// The displayed text of a text cell under a format code (the text section, or "@").
QString FormatTextText(const QString &AText, const QString &AFormat);

// A number as a spreadsheet keeps it, the 15 significant digits its texts are rounded from, in plain
// decimal text without an exponent or trailing zeros ("-1234.5", "0.0000015", "100000000000000000000");
// empty for infinity and NaN.
QString PlainNumberText(double AValue);

// The "General" text of a number: up to 15 significant digits, no exponent for numbers from
// 0.00001 to 10^16.
QString GeneralNumberText(double AValue);

// The code of a built-in number format by its id, as workbook files refer to them without storing
// the code; the locale-dependent ones are given their United Kingdom form. Empty when unknown.
QString BuiltInNumberFormat(int AId);
