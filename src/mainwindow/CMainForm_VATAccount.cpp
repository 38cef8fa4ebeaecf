// The VAT account pages of the main window: liabilities and payments for the year to the picker's
// date, and the late submission and late payment penalties with their totals.
#include "mainwindow/CMainForm.h"

#include "framework/CGrid.h"
#include "mainwindow/CMainForm_Support.h"
#include "online/CJson_API_VAT.h"
#include "online/CMTD_VAT.h"
#include "online/CWWW_Vornalk.h"
#include "records/CDataIO.h"
#include "records/CGlobal.h"
#include "records/CShared_Json.h"
#include "records/CUserInterface.h"
#include "vat/CVAT_PenaltyForm.h"

#include <QDateEdit>
#include <QStackedWidget>

namespace {

// Turns an ISO 8601 date from an answer into the display text used by the grids and the summary
// line; every date cell on these pages goes through it.
QString IsoDateText(const QString &AIso) { return DateText(ISO8601ToDateOrZero(AIso)); }

// The one action caption of both penalty grids; each filled row also carries it as the text of its
// action cell, so the caption and the cell match.
const QString ViewAction = QStringLiteral("View");

} // namespace

// Columns are set up first and the two clears run last, so both cards start with headed but empty
// grids, zero totals and a zeroed summary line before any request is made.
void TMainForm::SetupVATAccount() {
  SetVATLiabilitiesColumns();
  SetVATPaymentsColumns();
  SetVATLateSubmissionColumns();
  SetVATLatePaymentColumns();
  auto *ailp = Find<TLinkLabel>("MCVAT_AI_AILP");
  connect(ailp, &TLinkLabel::clicked, this, Guarded([this, ailp] { MCVAT_AI_AILPClick(ailp); }));
  auto *aip = Find<TLinkLabel>("MCVAT_AI_AIP");
  connect(aip, &TLinkLabel::clicked, this, Guarded([this, aip] { MCVAT_AI_AIPClick(aip); }));
  ClearVATLiabilitiesPayments();
  ClearVATPenalties();
}

// Six columns whose sizes add up to 100 (12+12+34+15+15+12); with no action caption, -1 for the
// action column and no callbacks, the rows only show data.
void TMainForm::SetVATLiabilitiesColumns() {
  Find<TGrid>("MCVAT_AILP_LiabilitiesGrid")
      ->SetColumns(
          {QStringLiteral("From"), QStringLiteral("To"), QStringLiteral(" Charge Type"),
           QStringLiteral("Original Amount "), QStringLiteral("Outstanding "), QStringLiteral("Due")},
          {KGridAlignCentre, KGridAlignCentre, KGridAlignLeft, KGridAlignRight, KGridAlignRight, KGridAlignCentre},
          {12, 12, 34, 15, 15, 12}, {}, {}, -1, {0, 1, 2, 3, 4, 5}, nullptr, nullptr);
}

// Filled by FillVATPayments, one row per payment: amount first, then the date received.
void TMainForm::SetVATPaymentsColumns() {
  // Neither column takes the rest of the width: the last size is -1.
  Find<TGrid>("MCVAT_AILP_PaymentsGrid")
      ->SetColumns({QStringLiteral("Amount "), QStringLiteral("Received")}, {KGridAlignRight, KGridAlignCentre},
                   {16, 12, -1}, {}, {}, -1, {0, 1}, nullptr, nullptr);
}

// Eight columns whose sizes sum to 100; column 7 carries the View action, and a click there calls
// ViewLateSubmissionPenalty with the grid row, which opens the detail at row - 1.
void TMainForm::SetVATLateSubmissionColumns() {
  Find<TGrid>("MCVAT_AIP_AIP_LSPGrid")
      ->SetColumns(
          {QStringLiteral("Penalty Number"), QStringLiteral(" Category"), QStringLiteral(" Status"),
           QStringLiteral("Created"), QStringLiteral("Original Amount "), QStringLiteral("Outstanding Amount "),
           QStringLiteral("Due"), QStringLiteral("Action")},
          {KGridAlignCentre, KGridAlignLeft, KGridAlignLeft, KGridAlignCentre, KGridAlignRight, KGridAlignRight,
           KGridAlignCentre, KGridAlignCentre},
          {14, 10, 8, 12, 15, 19, 12, 10}, {ViewAction},
          {MainFormHint(QStringLiteral("PenaltiesPageValueAddedTax_TextLink_ViewLateSubmissionPenalties"))}, 7,
          {0, 1, 2, 3, 4, 5, 6},
          [this](TGrid *ASender, int AAction, int ARow) { ViewLateSubmissionPenalty(ASender, AAction, ARow); },
          nullptr);
}

// Same layout as the late submission grid but without a penalty number column, and the sizes again
// sum to 100; View in column 7 goes to ViewLatePaymentPenalty.
void TMainForm::SetVATLatePaymentColumns() {
  Find<TGrid>("MCVAT_AIP_AIP_LPPGrid")
      ->SetColumns(
          {QStringLiteral("Category"), QStringLiteral(" Status"), QStringLiteral("Created"),
           QStringLiteral("Original Amount "), QStringLiteral("Amount Paid "), QStringLiteral("Outstanding Amount "),
           QStringLiteral("Due"), QStringLiteral("Action")},
          {KGridAlignCentre, KGridAlignLeft, KGridAlignCentre, KGridAlignRight, KGridAlignRight, KGridAlignRight,
           KGridAlignCentre, KGridAlignCentre},
          {9, 9, 12, 15, 14, 19, 12, 10}, {ViewAction},
          {MainFormHint(QStringLiteral("PenaltiesPageValueAddedTax_TextLink_ViewLatePaymentPenalties"))}, 7,
          {0, 1, 2, 3, 4, 5, 6},
          [this](TGrid *ASender, int AAction, int ARow) { ViewLatePaymentPenalty(ASender, AAction, ARow); }, nullptr);
}

// ---------------------------------------------------------------------------------------------
// Liabilities and payments

void TMainForm::ClearVATLiabilitiesPayments() {
  // Runs at set-up and before each liabilities request, so a request that fails leaves both grids
  // empty instead of showing rows from an earlier date.
  Find<TGrid>("MCVAT_AILP_LiabilitiesGrid")->Clear();
  Find<TGrid>("MCVAT_AILP_PaymentsGrid")->Clear();
}

// Reads the picker at the time of the call, so it follows any pull-back made by CheckVATRequest;
// both the liabilities and the payments requests end on this day.
TDateTime TMainForm::VATAccountQueryEnd() const {
  const QDate to = MCVAT_PeriodYearToDate->date();
  return EncodeDate(to.year(), to.month(), to.day());
}

// Order matters: the card is shown and emptied first, then CheckVATRequest checks the connection
// and yields the start of the twelve-month window, and only then are the two requests made.
void TMainForm::MCVAT_AI_AILPClick(QObject *ASender) {
  Q_UNUSED(ASender);
  MCVAT_CardPanel->setCurrentWidget(Find<QWidget>("MCVAT_Card_AILP"));
  ClearVATLiabilitiesPayments();
  TDateTime from = 0;
  if (!DataIO || !DataIO->Business() || !CheckVATRequest(from))
    return;
  // Payments are only requested when the liabilities request succeeded; a failure stops both.
  if (!RequestVATLiabilities(from))
    return;
  RequestVATPayments(from);
}

bool TMainForm::RequestVATLiabilities(TDateTime AFrom) {
  // Tokens are fetched anew for each request. The status is filled in but not read here; only the
  // returned flag decides whether the grid is filled.
  const auto [access, refresh] = DataIO->OAuthTokens(TMTD_Type::mtdVAT);
  QString response;
  int status = 0;
  const bool ok =
      MTD_VAT_Liabilities(access, refresh, DataIO->Business()->Vrn(), AFrom, VATAccountQueryEnd(), response, status);
  if (ok)
    FillVATLiabilities(response);
  return ok;
}

bool TMainForm::RequestVATPayments(TDateTime AFrom) {
  const auto [access, refresh] = DataIO->OAuthTokens(TMTD_Type::mtdVAT);
  QString response;
  int status = 0;
  const bool ok =
      MTD_VAT_Payments(access, refresh, DataIO->Business()->Vrn(), AFrom, VATAccountQueryEnd(), response, status);
  if (ok)
    FillVATPayments(response);
  return ok;
}

// Clears the grid itself, so it can be called on its own; an empty answer, or one the model cannot
// parse, leaves the grid empty. One row is added per liability, in the answer's order.
void TMainForm::FillVATLiabilities(const QString &AContent) {
  auto *grid = Find<TGrid>("MCVAT_AILP_LiabilitiesGrid");
  grid->Clear();
  if (IsEmptyJson(AContent))
    return;
  const std::unique_ptr<TJson_VAT_Liabilities> model = TJson_VAT_Liabilities::FromJsonString(AContent);
  if (!model)
    return;
  for (const TJson_VAT_Liability &l : model->FLiabilities)
    grid->AddRow({IsoDateText(l.FTaxPeriod.FFrom), IsoDateText(l.FTaxPeriod.FTo), l.FType,
                  CurrencyText(l.FOriginalAmount), CurrencyText(l.FOutstandingAmount), IsoDateText(l.FDue)});
}

// Same pattern as FillVATLiabilities: clear the grid, skip empty or unparsable answers, then add
// one row per payment.
void TMainForm::FillVATPayments(const QString &AContent) {
  auto *grid = Find<TGrid>("MCVAT_AILP_PaymentsGrid");
  grid->Clear();
  if (IsEmptyJson(AContent))
    return;
  const std::unique_ptr<TJson_VAT_Payments> model = TJson_VAT_Payments::FromJsonString(AContent);
  if (!model)
    return;
  for (const TJson_VAT_Payment &p : model->FPayments)
    grid->AddRow({CurrencyText(p.FAmount), IsoDateText(p.FReceived)});
}

// ---------------------------------------------------------------------------------------------
// Penalties

void TMainForm::ClearVATPenalties() {
  // Emptying the stored answer first also disables both View actions, which return at once when
  // the content is empty.
  FVAT_Penalties_Content.clear();
  for (const char *name : {"MCVAT_AIP_AIP_PS_LSTValue", "MCVAT_AIP_AIP_PS_PPTValue", "MCVAT_AIP_AIP_PS_LPPTValue",
                           "MCVAT_AIP_AIP_PS_LPETValue"})
    Find<QLabel>(name)->setText(CurrencyText(0));
  // Zero points, a blank expiry and a zero amount: the same line that
  // FillVATLateSubmissionPenalties later overwrites.
  SetVATPenaltySummary(0, 0, QString(), 0, 0);
  Find<TGrid>("MCVAT_AIP_AIP_LSPGrid")->Clear();
  Find<TGrid>("MCVAT_AIP_AIP_LPPGrid")->Clear();
}

// One request feeds all three parts of the card; the answer stays in FVAT_Penalties_Content so the
// View forms can read a penalty's details later without asking again.
void TMainForm::MCVAT_AI_AIPClick(QObject *ASender) {
  Q_UNUSED(ASender);
  MCVAT_CardPanel->setCurrentWidget(Find<QWidget>("MCVAT_Card_AIP"));
  ClearVATPenalties();
  // Only the connection is checked: the penalties request takes no dates, so the year-to picker
  // plays no part here.
  if (!DataIO || !DataIO->Business() || !CheckConnected(TMTD_Type::mtdVAT, true))
    return;
  const auto [access, refresh] = DataIO->OAuthTokens(TMTD_Type::mtdVAT);
  int status = 0;
  const bool ok = MTD_VAT_Penalties(access, refresh, DataIO->Business()->Vrn(), FVAT_Penalties_Content, status);
  // On failure or an empty answer, the card keeps the zeros and empty grids set by
  // ClearVATPenalties.
  if (!ok || IsEmptyJson(FVAT_Penalties_Content))
    return;
  FillVATPenaltyTotals(FVAT_Penalties_Content);
  FillVATLateSubmissionPenalties(FVAT_Penalties_Content);
  FillVATLatePaymentPenalties(FVAT_Penalties_Content);
}

void TMainForm::FillVATPenaltyTotals(const QString &AContent) {
  // Only a present totals member replaces the cleared values.
  const std::optional<TJsonValue> root = JsonObjectFromString(AContent);
  // The raw object is checked first because the model gives its totals as a plain member, which
  // cannot tell a missing or null totalisations member from one holding zeros.
  if (!root || !root->Find(u"totalisations") || root->Find(u"totalisations")->IsNull())
    return;
  // Each Fill method parses the same answer text again on its own, so one click parses it three
  // times.
  const std::unique_ptr<TJson_VAT_Penalties> model = TJson_VAT_Penalties::FromJsonString(AContent);
  if (!model)
    return;
  const TJson_VAT_PenaltyTotalisations &t = model->FTotalisations;
  Find<QLabel>("MCVAT_AIP_AIP_PS_LSTValue")->setText(CurrencyText(t.FLateSubmissionPenaltyTotalValue));
  Find<QLabel>("MCVAT_AIP_AIP_PS_PPTValue")->setText(CurrencyText(t.FPenalisedPrincipalTotal));
  Find<QLabel>("MCVAT_AIP_AIP_PS_LPPTValue")->setText(CurrencyText(t.FLatePaymentPenaltyPostedTotal));
  Find<QLabel>("MCVAT_AIP_AIP_PS_LPETValue")->setText(CurrencyText(t.FLatePaymentPenaltyEstimateTotal));
}

void TMainForm::FillVATLateSubmissionPenalties(const QString &AContent) {
  auto *grid = Find<TGrid>("MCVAT_AIP_AIP_LSPGrid");
  grid->Clear();
  const std::unique_ptr<TJson_VAT_Penalties> model = TJson_VAT_Penalties::FromJsonString(AContent);
  if (!model)
    return;
  const TJson_VAT_LateSubmissionPenalty_Summary &s = model->FLateSubmissionPenalty.FSummary;
  // The summary line is set from whatever the model holds, even when the answer lists no late
  // submission details.
  SetVATPenaltySummary(s.FActivePenaltyPoints, s.FInactivePenaltyPoints, IsoDateText(s.FPeriodOfComplianceAchievement),
                       s.FRegimeThreshold, s.FPenaltyChargeAmount);
  // The rows keep the answer's order: the View action finds its penalty by the row.
  for (const TJson_VAT_LateSubmissionPenalty_Details &d : model->FLateSubmissionPenalty.FDetails)
    grid->AddRow({d.FPenaltyNumber, d.FPenaltyCategory, d.FPenaltyStatus, IsoDateText(d.FPenaltyCreationDate),
                  CurrencyText(d.FChargeAmount), CurrencyText(d.FChargeOutstandingAmount),
                  IsoDateText(d.FChargeDueDate), ViewAction});
}

void TMainForm::FillVATLatePaymentPenalties(const QString &AContent) {
  auto *grid = Find<TGrid>("MCVAT_AIP_AIP_LPPGrid");
  grid->Clear();
  const std::unique_ptr<TJson_VAT_Penalties> model = TJson_VAT_Penalties::FromJsonString(AContent);
  if (!model)
    return;
  // Rows keep the answer's order here as well, which ViewLatePaymentPenalty relies on for its row
  // - 1 lookup.
  for (const TJson_VAT_LatePaymentPenalty_Details &d : model->FLatePaymentPenalty.FDetails)
    grid->AddRow({d.FPenaltyCategory, d.FPenaltyStatus, IsoDateText(d.FPenaltyChargeCreationDate),
                  CurrencyText(d.FPenaltyAmountPosted), CurrencyText(d.FPenaltyAmountPaid),
                  CurrencyText(d.FPenaltyAmountOutstanding), IsoDateText(d.FPenaltyChargeDueDate), ViewAction});
}

// Writes the single summary label. For example, 2, 0, an empty expiry, 4 and a zero amount give
// "Active points: 2 | Inactive points: 0 | Expires:  | Threshold: 4 | Amount: " followed by the
// currency text of zero.
void TMainForm::SetVATPenaltySummary(int AActive, int AInactive, const QString &AExpires, int AThreshold,
                                     TMoney AAmount) {
  Find<QLabel>("MCVAT_AIP_AIP_LSPInformation")
      ->setText(QStringLiteral("Active points: %1 | Inactive points: %2 | Expires: %3 | Threshold: %4 | Amount: %5")
                    .arg(AActive)
                    .arg(AInactive)
                    .arg(AExpires)
                    .arg(AThreshold)
                    .arg(CurrencyText(AAmount)));
}

void TMainForm::ViewLateSubmissionPenalty(TGrid *ASender, int AAction, int ARow) {
  Q_UNUSED(ASender);
  Q_UNUSED(AAction);
  // With no stored answer, as after a clear or a failed request, the click does nothing.
  if (IsEmptyJson(FVAT_Penalties_Content))
    return;
  // Data row R shows detail R - 1 of the answer: the grid keeps the answer's order.
  TVAT_PenaltySubmissionForm form(this, FVAT_Penalties_Content, ARow - 1);
  // exec runs the form modally; the form is a local and is destroyed when the call returns.
  form.exec();
}

void TMainForm::ViewLatePaymentPenalty(TGrid *ASender, int AAction, int ARow) {
  Q_UNUSED(ASender);
  Q_UNUSED(AAction);
  if (IsEmptyJson(FVAT_Penalties_Content))
    return;
  // Same row - 1 mapping as the late submission view, here into the late payment details of the
  // stored answer.
  TVAT_PenaltyPaymentForm form(this, FVAT_Penalties_Content, ARow - 1);
  form.exec();
}
