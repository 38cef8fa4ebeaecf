#pragma once
// The windows that show one VAT penalty of the current business: the penalty's details, its own
// list (time to pay or late submissions), its appeal information and, fetched from HMRC once the
// window is on screen, the financial details of its charge. A document row opens the line-items
// window. Nothing here is stored; the windows only read.

#include "framework/CFormStyle_Form1.h"
#include "online/CJson_API_VAT.h"

#include <memory>
#include <vector>

class QLabel;
class TGrid;
class TPanel;

enum class TVAT_PenaltyForm_Type { vpftPayment, vpftSubmission };

class TVAT_PenaltyForm : public TFormStyle_Form1 {
  Q_OBJECT
public:
  // APenaltiesContent: the penalties answer as HMRC gave it; APenaltyIndex: the penalty's index
  // (from 0) in the details list of its kind.
  TVAT_PenaltyForm(QWidget *AOwner, const QString &APenaltiesContent, int APenaltyIndex,
                   TVAT_PenaltyForm_Type APenaltyType);
  ~TVAT_PenaltyForm() override;

  TVAT_PenaltyForm_Type PenaltyType() const { return FPenaltyType; }
  int PenaltyIndex() const { return FPenaltyIndex; }
  // The financial-details answer, nullptr until one was received.
  const TJson_VAT_FinancialDetails *FinancialDetails() const { return FFinancialDetails.get(); }

  TPanel *PDPanel;
  QLabel *PDLabel;
  TPanel *PDPanel1;
  TPanel *PDPanel2;
  TPanel *PDPanel3;
  TPanel *PDPanel4;
  TGrid *AppealInfoGrid;
  TPanel *FDPanel;
  TPanel *FDPanel1;
  TPanel *FDPanel2;
  TPanel *FDPanel3;
  TPanel *FDPanel4;
  QLabel *FDOverdueValue;
  QLabel *FDClearedValue;
  QLabel *FDNotYetDueValue;
  QLabel *FDAccPostedInterestValue;
  QLabel *FDBalanceValue;
  QLabel *FDAccAccruingInterestValue;
  QLabel *FDCreditValue;
  TGrid *FinancialDetailsGrid;

  // The documents grid's action: opens the line items of document ARow (grid rows count from 1).
  void ViewLineItems(TGrid *ASender, int AAction, int ARow);

protected:
  void FormCreate() override;
  void showEvent(QShowEvent *AEvent) override;
  bool event(QEvent *AEvent) override;
  bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

  // The selected penalty; nullptr when the index is outside its list.
  const TJson_VAT_LatePaymentPenalty_Details *PaymentPenalty() const;
  const TJson_VAT_LateSubmissionPenalty_Details *SubmissionPenalty() const;

  // A caption over its value in column AColumn of the details panel; the value label is returned.
  // A caption with "\n" takes two lines.
  QLabel *AddDetail(TPanel *AColumn, const QString &ACaption, const QString &AValueName);
  // The descendant's own grid, between the details and the appeal information.
  void SetOwnGrid(const QString &AHeading, TGrid *AGrid);

  TGrid *FOwnGrid = nullptr;

private:
  void WMAfterShow();
  void LayoutContent();
  QLabel *NewHeading(const QString &AText, const QString &AName);
  TPanel *NewRule(const QString &AName);

  TVAT_PenaltyForm_Type FPenaltyType;
  int FGridHeight = 0;
  std::unique_ptr<TJson_VAT_Penalties> FPenalties;
  int FPenaltyIndex;
  std::unique_ptr<TJson_VAT_FinancialDetails> FFinancialDetails;
  bool FAfterShowDone = false;
};

class TVAT_PenaltyPaymentForm : public TVAT_PenaltyForm {
  Q_OBJECT
public:
  TVAT_PenaltyPaymentForm(QWidget *AOwner, const QString &APenaltiesContent, int APenaltyIndex);

  TGrid *TimeToPayGrid;

protected:
  void FormCreate() override;
  void SetHints() override;
};

class TVAT_PenaltySubmissionForm : public TVAT_PenaltyForm {
  Q_OBJECT
public:
  TVAT_PenaltySubmissionForm(QWidget *AOwner, const QString &APenaltiesContent, int APenaltyIndex);

  TGrid *LateSubmissionsGrid;

protected:
  void FormCreate() override;
  void SetHints() override;
};

// A rate held as a number, written as a percentage ("7.5%"), without the process locale.
QString PenaltyRateText(TMoney ARate);
