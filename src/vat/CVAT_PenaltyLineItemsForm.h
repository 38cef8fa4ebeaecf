#pragma once
// The line items of one financial document of a penalty's charge: one frame per item, stacked
// downwards. Nothing is fetched; the items are read from the penalty window's answer.

#include "framework/CFormStyle_Form1.h"
#include "online/CJson_API_VAT.h"

#include <vector>

class QLabel;
class TPanel;

// One document's line items, one frame per item, stacked downwards.
class TVAT_PenaltyLineItemsForm_Frame : public QWidget {
public:
  // ALast: the last frame has no space below its panel.
  TVAT_PenaltyLineItemsForm_Frame(QWidget *AParent, const TLineItemDetails &AItem, bool ALast);

  TPanel *LineItemPanel;
  QLabel *DescriptionValue;
  TPanel *Panel1;
  TPanel *Panel2;
  TPanel *Panel3;
  TPanel *Panel4;
  QLabel *PeriodFromValue;
  QLabel *InterestStartValue;
  QLabel *PeriodToValue;
  QLabel *InterestPercentValue;
  QLabel *NetDueValue;
  QLabel *InterestPostedValue;
  QLabel *AmountValue;
  QLabel *InterestAccruingValue;

protected:
  void resizeEvent(QResizeEvent *AEvent) override;
};

class TVAT_PenaltyLineItemsForm : public TFormStyle_Form1 {
  Q_OBJECT
public:
  // ALineItemDetails stays owned by its document, which outlives this window.
  TVAT_PenaltyLineItemsForm(QWidget *AOwner, int ADocumentNumber,
                            const std::vector<TLineItemDetails> &ALineItemDetails);

  QList<TVAT_PenaltyLineItemsForm_Frame *> Frames() const { return FFrames; }

protected:
  void FormCreate() override;

private:
  int FDocumentNumber;
  const std::vector<TLineItemDetails> &FLineItemDetails;
  QList<TVAT_PenaltyLineItemsForm_Frame *> FFrames;
};
