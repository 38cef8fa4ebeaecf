#pragma once
// The nine boxes of a VAT return, one row per box: its number in a coloured square (normal, red for
// an error, orange for a warning), the official description, the amount and, for workbooks, the
// sheet name and cell the amount comes from. "Pay" or "Reclaim" stands beside box 5's amount.
//
// The frame owns the reader of the nine figures (box N is figure N - 1). The submit window reads
// and checks figures into it; the view window fills it with a submitted return and hides the
// workbook controls. The frame itself never reads the sheet and cell controls.

#include <QStringList>
#include <QWidget>

#include <memory>

class QLabel;
class QLineEdit;
class TCombo;
class TFiguresIO;
class TPanel;

// The controls of one box row.
struct TFrame_VAT100_Box {
  TPanel *Panel = nullptr;     // its hint carries the box's message
  QLabel *Label = nullptr;     // the box number, coloured as the indicator
  QLabel *Description = nullptr;
  QLabel *Amount = nullptr;    // the figure's output text
  TCombo *Sheet = nullptr;     // workbook sheet name: typed or chosen, at most 64 typed characters
  QLineEdit *Cell = nullptr;   // workbook cell: at most 6 typed characters, upper case
};

class TFrame_VAT100 : public QWidget {
  Q_OBJECT
public:
  explicit TFrame_VAT100(QWidget *AOwner = nullptr, const QString &AName = {});
  ~TFrame_VAT100() override;

  // Box ABox, 1 to 9.
  const TFrame_VAT100_Box &Box(int ABox) const;

  // The amount labels show the figures' output texts; "Pay" or "Reclaim" follows boxes 3 and 4.
  void CopyDataOutToLabels();
  // Back to the empty state: no figures, no hints, normal colours, empty amounts, no Pay/Reclaim.
  void ResetBoxes();
  // Nine plain number texts ("." before decimals, no sign or separators), boxes 1 to 9: boxes 1 to
  // 5 shown with pence, 6 to 9 in whole pounds, rounded half away from zero. No hint, colour or
  // error changes. Raises EConvertError for a text that is no number and EVornalkError when
  // AValues does not hold nine texts.
  void SetBoxOutValues(const QStringList &AValues);
  // ResetBoxes; for a nil return every box zero with the nil-return warning.
  void SetNilReturn(bool ANilReturn);
  // Shows or hides the nine sheet-name combo boxes and the nine cell edits together.
  void XLSControls(bool AVisible);

  TPanel *VAT100Panel;
  QLabel *LabelPayReclaim;
  std::unique_ptr<TFiguresIO> FBoxFigures;

private:
  void ClearBoxHints();
  void UpdatePayReclaim();

  TFrame_VAT100_Box FBoxes[9];
};

// The nil-return warning every box carries while "Nil VAT return" is ticked.
extern const QString KNilReturnBoxWarning;
