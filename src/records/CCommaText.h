#pragma once
// Comma text: how the address and notes lines of a record are held in one text. Lines are joined
// by ","; a line holding a blank, a comma, a double quotation mark or any character below U+0021
// is put in double quotation marks with inner quotation marks doubled; a single empty line is
// written as "" and no lines as an empty text.

#include <QString>
#include <QStringList>

QString CommaTextFromLines(const QStringList &ALines);

// Splits comma text back into lines. Outside quotation marks, blanks and control characters end a
// line just as a comma does (so unquoted text with blanks comes back as several lines), and those
// around a comma are skipped; a comma at the very end adds an empty line.
QStringList CommaTextToLines(const QString &AText);
