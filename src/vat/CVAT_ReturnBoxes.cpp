/*
 * Holds a table of the nine VAT return boxes, each with its kind and description, and answers
 * questions about one box from it: its decimals, whether it may be missing, its description and
 * the warning for a missing figure. Every lookup goes through Box, which throws for a number
 * outside 1 to 9, so no public function reads past the table. FloatToGeneralText turns a money
 * value into locale-free scientific text with std::to_chars and passes it to
 * ScientificToDecimalText. VAT_FiguresAgree compares two values by those texts rather than by
 * exact binary equality.
 */
#include "vat/CVAT_ReturnBoxes.h"

#include "records/CGlobal.h"

#include <charconv>
#include <cmath>

namespace {
// One row of the box table. The kind decides whether a missing figure is an error, counts as zero
// or is calculated; the description is Latin-1 text with "\r\n" where it breaks.
struct TBox {
  TVAT_BoxKind FKind;
  const char *FDescription;
};

// Indexed by box number minus one, so row 0 is box 1. The rows must stay in box order, because
// every function here addresses a box by its number alone.
const TBox KBoxes[KVATBoxCount] = {
    {TVAT_BoxKind::bkRequired, "VAT due in the period on sales and other outputs:"},
    {TVAT_BoxKind::bkOptional,
     "VAT due in the period on acquisitions of goods made in \r\nNorthern Ireland from EU member states:"},
    {TVAT_BoxKind::bkCalculated, "Total VAT due (the sum of boxes 1 and 2):"},
    {TVAT_BoxKind::bkRequired,
     "VAT reclaimed in the period on purchases and\r\nother inputs (including acquisitions from the EU):"},
    {TVAT_BoxKind::bkCalculated, "Net VAT to pay to HMRC or reclaim\r\n(the difference between boxes 3 and 4):"},
    {TVAT_BoxKind::bkRequired,
     "Total value of sales and all other outputs excluding any VAT.\r\nInclude your box 8 figure:"},
    {TVAT_BoxKind::bkRequired,
     "Total value of purchases and all other inputs excluding any VAT.\r\nInclude your box 9 figure:"},
    {TVAT_BoxKind::bkOptional, "Total value of all supplies of goods and related costs, \r\nexcluding any VAT, from "
                               "Northern Ireland to EU Member States:"},
    {TVAT_BoxKind::bkOptional, "Total value of all acquisitions of goods and related costs,\r\nexcluding any VAT, from "
                               "EU Member States to Northern Ireland:"},
};

// Box 0 or 10 throws rather than wrapping round; Box(9), for example, returns KBoxes[8].
const TBox &Box(int ABox) {
  if (ABox < 1 || ABox > KVATBoxCount)
    throw EVornalkError(QStringLiteral("There is no VAT box %1.").arg(ABox));
  return KBoxes[ABox - 1];
}
} // namespace

int VAT_BoxDecimals(int ABox) {
  // Called only for its range check: a box outside 1 to 9 throws here before any decimals are
  // chosen.
  Box(ABox);
  return ABox <= 5 ? 2 : 0;
}

TVAT_BoxKind VAT_BoxKind(int ABox) {
  return Box(ABox).FKind;
}

bool VAT_BoxCanBeNull(int ABox) {
  return VAT_BoxKind(ABox) != TVAT_BoxKind::bkRequired;
}

QString VAT_BoxDescription(int ABox) {
  return QString::fromLatin1(Box(ABox).FDescription);
}

QString VAT_BoxMissingWarning(int ABox, bool AWorkbook) {
  switch (VAT_BoxKind(ABox)) {
  case TVAT_BoxKind::bkRequired:
    return QString();
  case TVAT_BoxKind::bkOptional:
    return AWorkbook ? QStringLiteral("The figure is assumed to be zero because Sheet Name and Cell are missing.\r"
                                      "Select a Sheet Name and specify a Cell if this is not applicable.")
                     : QStringLiteral("The figure is assumed to be zero because the CSV file is missing the "
                                      "associated value.\rSpecify a value in the CSV file if this is not applicable.");
  case TVAT_BoxKind::bkCalculated:
    return AWorkbook ? QStringLiteral("The figure has been calculated because Sheet Name and Cell are missing.\r"
                                      "Select a Sheet Name and specify a Cell if this is not applicable.")
                     : QStringLiteral("The figure has been calculated because the CSV file is missing the "
                                      "associated value.\rSpecify a value in the CSV file if this is not applicable.");
  }
  // Reached only when the kind holds a value outside the three enumerators; the result is then
  // empty, as for a required box.
  return QString();
}

QString FloatToGeneralText(TMoney AValue) {
  if (std::isnan(AValue))
    return QStringLiteral("NAN");
  if (std::isinf(AValue))
    return AValue > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
  // Fifteen significant digits, correctly rounded from the binary value and free of the process
  // locale: "d.dddddddddddddde+XX".
  char buffer[64];
  // A precision of 14 after the point, plus the one digit before it, gives fifteen significant
  // digits. For example, 0.1 + 0.2 is 0.30000000000000004, which is written as
  // "3.00000000000000e-01" and becomes "0.3". The 64-byte buffer is far longer than any such text.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, AValue, std::chars_format::scientific, 14);
  return ScientificToDecimalText(QString::fromLatin1(buffer, result.ptr - buffer));
}

bool VAT_FiguresAgree(TMoney AValue1, TMoney AValue2) {
  // Values that differ only below the fifteenth significant digit agree. A box 3 of 0.3 therefore
  // agrees with box 1 at 0.1 plus box 2 at 0.2, although the binary sum is 0.30000000000000004.
  return FloatToGeneralText(AValue1) == FloatToGeneralText(AValue2);
}
