/*
 * Checks the figures of a VAT return through the frame's reader. Each box is first read from a
 * text file or a workbook with its decimals, whether it may be missing and its warning; boxes 3
 * and 5 are then filled in or compared; and the frame's labels are then updated from the output
 * texts. TBoxes wraps the reader so that the checks speak of boxes 1 to 9 while the reader counts
 * from 0. A read succeeds only when the reader's error set is empty once all of these steps have
 * run.
 */
#include "vat/CVAT_ReturnFigures.h"

#include "framework/CCombo.h"
#include "framework/CPanel.h"
#include "records/CGlobal.h"
#include "vat/CFiguresIO.h"
#include "vat/CFrame_FiguresIO_Indicators.h"
#include "vat/CFrame_VAT100.h"
#include "vat/CVAT_ReturnBoxes.h"

#include <QLineEdit>

#include <cmath>

namespace {
// The figures of one return as the checks see them; box numbers 1 to 9.
class TBoxes {
public:
  // Holds references to the frame and its reader, so it is made and dropped within a single check
  // while the frame lives.
  explicit TBoxes(TFrame_VAT100 &AFrame) : FFrame(AFrame), FFigures(*AFrame.FBoxFigures) {}

  // The error set holds zero-based indexes as quint8, so box 1 is looked up as 0.
  bool Error(int ABox) const { return FFigures.Errors().contains(quint8(ABox - 1)); }
  bool Missing(int ABox) const { return FFigures.DataIn_Null(ABox - 1); }
  TMoney Value(int ABox) const { return FFigures.DataOutAsFloat(ABox - 1); }
  QString Text(int ABox) const { return FFigures.DataOutAsString(ABox - 1); }
  void SetValue(int ABox, TMoney AValue) {
    FFigures.SetDataOutAsFloat(ABox - 1, FloatToGeneralText(AValue), VAT_BoxDecimals(ABox));
  }
  void Hint(int ABox, const QString &AHint, bool AIsError) {
    const TFrame_VAT100_Box &b = FFrame.Box(ABox);
    FFigures.SetDataHint(ABox - 1, AHint, b.Panel, b.Label, AIsError);
  }

  // A calculated box that depends on a box in error cannot be trusted either.
  void Unacceptable(int ABox, int AUses1, int AUses2) {
    // A box that is already in error keeps its own hint. Only a box with no error of its own gets
    // this hint, which names the boxes it depends on.
    if (!Error(ABox))
      Hint(ABox, QStringLiteral("Box %1 is unacceptable because it uses Boxes %2 and %3.").arg(ABox).arg(AUses1).arg(AUses2),
           true);
  }
  void Calculated(int ABox) {
    Hint(ABox, QStringLiteral("The box %1 figure has been calculated. Confirm this is correct.").arg(ABox), false);
  }

private:
  TFrame_VAT100 &FFrame;
  TFiguresIO &FFigures;
};

bool NoErrors(const TFrame_VAT100 &AFrame) {
  return AFrame.FBoxFigures->Errors().isEmpty();
}
} // namespace

void VAT_CheckCalculatedBoxes(TFrame_VAT100 &AFrame) {
  TBoxes boxes(AFrame);

  // Box 3 is the sum of boxes 1 and 2.
  if (boxes.Error(1) || boxes.Error(2) || boxes.Error(3)) {
    boxes.Unacceptable(3, 1, 2);
  } else {
    // A missing box 3 is filled with the sum and then still goes through the comparison below,
    // which it then passes.
    if (boxes.Missing(3)) {
      boxes.SetValue(3, boxes.Value(1) + boxes.Value(2));
      boxes.Calculated(3);
    }
    // Box 1 of 1000.50 and box 2 of 20.25 need a box 3 of 1020.75. A box 3 of 1020.70 gets an
    // error hint that shows both addends and the expected sum.
    const TMoney sum = boxes.Value(1) + boxes.Value(2);
    if (!VAT_FiguresAgree(boxes.Value(3), sum))
      boxes.Hint(3,
                 QStringLiteral("The box 3 figure must be the sum of the box 1 and box 2 figures.\r%1 (box 1) + %2 (box "
                                "2) = %3 not %4.")
                     .arg(boxes.Text(1), boxes.Text(2), CurrencyText(sum), boxes.Text(3)),
                 true);
  }

  // Box 5 is the positive difference of boxes 3 and 4; an error in box 1 or 2 reaches it through
  // box 3.
  if (boxes.Error(3) || boxes.Error(4) || boxes.Error(5)) {
    // Returning here skips every box 5 step, because its inputs cannot be used.
    boxes.Unacceptable(5, 3, 4);
    return;
  }
  // A missing box 5 gets the size of the difference: box 3 of 200 and box 4 of 350 give 150.
  if (boxes.Missing(5)) {
    boxes.SetValue(5, std::fabs(boxes.Value(3) - boxes.Value(4)));
    boxes.Calculated(5);
  }
  // Only a figure read from the file can be negative here, because a calculated figure comes from
  // fabs. It is made positive with a warning hint, not an error.
  if (boxes.Value(5) < 0) {
    boxes.SetValue(5, std::fabs(boxes.Value(5)));
    boxes.Hint(5, QStringLiteral("The box 5 figure has been changed to a positive because HMRC do not allow a negative."),
               false);
  }
  const TMoney box3 = boxes.Value(3), box4 = boxes.Value(4);
  const TMoney difference = std::fabs(box3 - box4);
  if (!VAT_FiguresAgree(boxes.Value(5), difference)) {
    // The larger box is named first, as the user would work the difference out.
    const bool box3First = box3 > box4 || std::isunordered(box3, box4);
    const int first = box3First ? 3 : 4, second = box3First ? 4 : 3;
    boxes.Hint(5,
               QStringLiteral("The box 5 figure must be the positive difference between the box 3 and box 4 figures.\r"
                              "%1 (box %2) - %3 (box %4) = %5 not %6.")
                   .arg(boxes.Text(first))
                   .arg(first)
                   .arg(boxes.Text(second))
                   .arg(second)
                   .arg(CurrencyText(difference), boxes.Text(5)),
               true);
  }
}

bool VAT_ReadCSVFigures(TFrame_VAT100 &AFrame) {
  for (int box = 1; box <= KVATBoxCount; ++box) {
    const TFrame_VAT100_Box &b = AFrame.Box(box);
    AFrame.FBoxFigures->ReadCSVFigure(box - 1, VAT_BoxDecimals(box), VAT_BoxCanBeNull(box),
                                      VAT_BoxMissingWarning(box, false), b.Panel, b.Label);
  }
  VAT_CheckCalculatedBoxes(AFrame);
  AFrame.CopyDataOutToLabels();
  return NoErrors(AFrame);
}

bool VAT_ReadXLSFigures(TFrame_VAT100 &AFrame) {
  for (int box = 1; box <= KVATBoxCount; ++box) {
    const TFrame_VAT100_Box &b = AFrame.Box(box);
    AFrame.FBoxFigures->ReadXLSFigure(box - 1, VAT_BoxDecimals(box), VAT_BoxCanBeNull(box),
                                      VAT_BoxMissingWarning(box, true), b.Panel, b.Label, b.Sheet->currentText(),
                                      b.Cell->text());
  }
  VAT_CheckCalculatedBoxes(AFrame);
  AFrame.CopyDataOutToLabels();
  return NoErrors(AFrame);
}

bool VAT_ReadFigures(TFrame_VAT100 &AFrame, TFrame_FiguresIO_Indicators &AIndicators, const QString &AFileName) {
  const bool result = TFiguresIO::IsXLS(AFileName) ? VAT_ReadXLSFigures(AFrame) : VAT_ReadCSVFigures(AFrame);
  AIndicators.SetIndicators(!AFrame.FBoxFigures->Errors().isEmpty(), !AFrame.FBoxFigures->Warnings().isEmpty());
  return result;
}
