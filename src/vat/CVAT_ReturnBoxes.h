#pragma once
// The nine boxes of a VAT return as the program reads and checks them: how many decimals each box
// has, which may be missing (and then count as zero or are calculated), the warnings a missing box
// gets, and the general number text in which calculated figures are compared.

#include "records/CShared_Types.h"

#include <QString>

constexpr int KVATBoxCount = 9;

enum class TVAT_BoxKind {
  bkRequired,  // missing is an error
  bkOptional,  // missing is zero, with a warning
  bkCalculated // missing is calculated from the other boxes, with a warning
};

// Box ABox (1 to 9): 2 decimals for boxes 1 to 5 (pounds and pence), 0 for boxes 6 to 9 (pounds).
int VAT_BoxDecimals(int ABox);
TVAT_BoxKind VAT_BoxKind(int ABox);
// Optional and calculated boxes may be missing.
bool VAT_BoxCanBeNull(int ABox);
// The official description of the box; "\r\n" breaks its line.
QString VAT_BoxDescription(int ABox);
// The warning of a missing optional or calculated box, worded for a text file or a workbook; empty
// for a required box.
QString VAT_BoxMissingWarning(int ABox, bool AWorkbook);

// The number as its general text: the shortest plain decimal with at most 15 significant digits
// ("0.3" for 0.1 + 0.2, "1000.5", "-70"), written without the process locale, never with an
// exponent and never as "-0". "NAN" and "INF" / "-INF" for what is not a finite number.
QString FloatToGeneralText(TMoney AValue);
// Two box values agree when their general texts are equal.
bool VAT_FiguresAgree(TMoney AValue1, TMoney AValue2);
