#pragma once
// Fields of a text split on one separator character: no quoting, no escaping, no trimming.
// Used with "|" for settings values, "." for version numbers and "," for figure lines.

#include <QChar>
#include <QString>

// 0 for an empty text, otherwise the number of separators + 1.
int CSVFieldCount(const QString &AText, QChar ASeparator);
// The position (from 1) where field AIndex (from 0) begins; field 0 always begins at 1.
// Raises EVornalkError "CSV variable not found." when the text has too few separators.
int CSVFieldStart(int AIndex, const QString &AText, QChar ASeparator);
// The number of characters from AStart (from 1) up to the next separator or the end.
int CSVFieldLength(int AStart, const QString &AText, QChar ASeparator);
// Field AIndex (from 0) of the text. Raises "CSV variable not found." for a field beyond the last
// separator; a field after a trailing separator is empty.
QString CSVVariable(int AIndex, const QString &AText, QChar ASeparator);

// A whole decimal number (optional sign, digits only), as callers convert fields. Raises
// EConvertError "'<text>' is not a valid integer value" for anything else or out of range.
int StrToInt(const QString &AText);
// The same, giving ADefault in place of the error.
int StrToIntDef(const QString &AText, int ADefault);
// The same, reporting success.
bool TryStrToInt(const QString &AText, int &AValue);
