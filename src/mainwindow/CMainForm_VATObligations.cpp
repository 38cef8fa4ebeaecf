// The VAT obligations page of the main window: the year-to date and the twelve-month window it
// gives, the check before every dated VAT request, the open and fulfilled lists with their row
// colours, and the next-due line.

#include "framework/CGenericInformationDialog.h"
#include "framework/CGrid.h"
#include "mainwindow/CMainForm.h"
#include "mainwindow/CMainForm_Support.h"
#include "online/CJson_API_VAT.h"
#include "online/CMTD_VAT.h"
#include "online/CWWW_Vornalk.h"
#include "records/CDataIO.h"
#include "records/CGlobal.h"
#include "records/CShared_Json.h"
#include "vat/CVAT_ReturnSubmitForm.h"
#include "vat/CVAT_ReturnViewForm.h"

#include <QDateEdit>
#include <QLabel>
#include <cmath>

namespace {
// Default colour for the header row and for open rows that are neither pending nor overdue.
const QColor KWhite(255, 255, 255);
// Used for open rows whose period has not ended by the server day.
const QColor KLightOrange(255, 225, 210);
// Used for open rows past their due date and for fulfilled rows received after their due date.
const QColor KLightRed(255, 230, 230);
// Used for fulfilled rows received on or before their due date, or with no received date.
const QColor KLightGreyBlue(200, 230, 230);

// The whole-day part of a date value.
double Day(TDateTime ADate) { return std::trunc(ADate); }
} // namespace

// Both grids are looked up by object name on every call.
TGrid *TMainForm::VATOpenGrid() const { return Find<TGrid>("MCVAT_CO_OpenGrid"); }
TGrid *TMainForm::VATFulfilledGrid() const { return Find<TGrid>("MCVAT_CO_FulfilledGrid"); }

// Six columns but only five sizes, which sum to 100 (25+25+25+15+10); column 4 holds the Submit
// action, and column 5 keeps the period key that SubmitVATReturn passes to the submit form.
void TMainForm::SetVATOpenColumns() {
  VATOpenGrid()->SetColumns(
      {QStringLiteral("Start"), QStringLiteral("End"), QStringLiteral("Due"), QStringLiteral("Days Remaining "),
       QStringLiteral("Action"), QStringLiteral("Period Key")},
      {KGridAlignCentre, KGridAlignCentre, KGridAlignCentre, KGridAlignRight, KGridAlignCentre, KGridAlignLeft},
      {25, 25, 25, 15, 10}, {QStringLiteral("Submit")},
      {MainFormHint(QStringLiteral("ObligationsPage_TextLink_SubmitValueAddedTax"))}, 4, {0, 1, 2},
      [this](TGrid *ASender, int AAction, int ARow) { SubmitVATReturn(ASender, AAction, ARow); },
      [this](TGrid *ASender, int ACol, int ARow) { return VATOpenRowColor(ASender, ACol, ARow); });
}

// Four dated columns of 22.5 plus the 10-wide action column again sum to 100; View in column 4
// goes to ViewVATReturn.
void TMainForm::SetVATFulfilledColumns() {
  VATFulfilledGrid()->SetColumns(
      {QStringLiteral("Start"), QStringLiteral("End"), QStringLiteral("Due"), QStringLiteral("Received"),
       QStringLiteral("Action"), QStringLiteral("Period Key")},
      {KGridAlignCentre, KGridAlignCentre, KGridAlignCentre, KGridAlignCentre, KGridAlignCentre, KGridAlignLeft},
      {22.5, 22.5, 22.5, 22.5, 10}, {QStringLiteral("View")},
      {MainFormHint(QStringLiteral("ObligationsPage_TextLink_ViewValueAddedTax"))}, 4, {0, 1, 2, 3},
      [this](TGrid *ASender, int AAction, int ARow) { ViewVATReturn(ASender, AAction, ARow); },
      [this](TGrid *ASender, int ACol, int ARow) { return VATFulfilledRowColor(ASender, ACol, ARow); });
}

void TMainForm::ClearVAT() {
  ClearVATObligations();
  ClearVATLiabilitiesPayments();
  ClearVATPenalties();
}

void TMainForm::ClearVATObligations() {
  Find<QLabel>("MCVAT_PeriodNextDue")->setText(QString());
  VATOpenGrid()->Clear();
  VATFulfilledGrid()->Clear();
}

// AFrom is only written when the connection check passes; on false it keeps the caller's value.
bool TMainForm::CheckVATRequest(TDateTime &AFrom) {
  if (!CheckConnected(TMTD_Type::mtdVAT, true))
    return false;
  AFrom = VATPeriodFromDate();
  return true;
}

TDateTime TMainForm::VATPeriodFromDate() {
  // FServerDate is refreshed here and then serves as today for the days remaining, the row colours
  // and the Submit check.
  FServerDate = GetServerDate();
  // A picker date later than the server day is pulled back to it. For example, a year-to of
  // 2025-03-31 goes back to 2024-03-31, giving a start of 2024-04-01; a year-to of 2024-02-29 goes
  // back to 2023-02-28, giving 2023-03-01.
  if (DateTimeFromQDate(MCVAT_PeriodYearToDate->date()) > Day(FServerDate))
    SetVATYearTo(FServerDate);
  // QDate keeps the day of the month unless the month a year back is shorter, where it takes
  // that month's last day; the window then starts the day after.
  return DateTimeFromQDate(MCVAT_PeriodYearToDate->date().addMonths(-12).addDays(1));
}

void TMainForm::RefreshVATObligations() {
  ClearVATObligations();
  if (!DataIO || !DataIO->Business())
    return;
  TDateTime from = 0;
  if (!CheckVATRequest(from))
    return;
  // The fulfilled list is only requested when the open request succeeded.
  if (!RequestVATOpen(from))
    return;
  RequestVATFulfilled(from);
}

bool TMainForm::RequestVATOpen(TDateTime AFrom) {
  // The window ends on the picker's day, read after CheckVATRequest may have pulled it back.
  const TDateTime to = DateTimeFromQDate(MCVAT_PeriodYearToDate->date());
  const auto [access, refresh] = DataIO->OAuthTokens(TMTD_Type::mtdVAT);
  QString response;
  int status = 0;
  const bool ok =
      MTD_VAT_OpenObligations(access, refresh, DataIO->Business()->Vrn(), AFrom, to, response, status, false);
  if (ok)
    FillVATOpen(response);
  return ok;
}

bool TMainForm::RequestVATFulfilled(TDateTime AFrom) {
  const TDateTime to = DateTimeFromQDate(MCVAT_PeriodYearToDate->date());
  const auto [access, refresh] = DataIO->OAuthTokens(TMTD_Type::mtdVAT);
  QString response;
  int status = 0;
  const bool ok = MTD_VAT_FulfilledObligations(access, refresh, DataIO->Business()->Vrn(), AFrom, to, response, status);
  if (ok)
    FillVATFulfilled(response);
  return ok;
}

void TMainForm::FillVATOpen(const QString &AContent) {
  TGrid *grid = VATOpenGrid();
  grid->Clear();
  if (!IsEmptyJson(AContent))
    if (const auto model = TJson_VAT_Obligations::FromJsonString(AContent))
      for (const TJson_VAT_Obligation &o : model->FObligations) {
        const TDateTime due = ISO8601ToDateOrZero(o.FDue);
        // Whole days from the server date to the due date, cut toward zero. With a due day at
        // midnight and a server time of 10:00 that same day, -0.41 becomes 0 and shows "0"; a due
        // day of yesterday gives -1.41, which shows "Overdue".
        const double days = std::trunc(due - FServerDate);
        grid->AddRow({DateText(ISO8601ToDateOrZero(o.FStart)), DateText(ISO8601ToDateOrZero(o.FEnd)), DateText(due),
                      days < 0 ? QStringLiteral("Overdue") : QString::number(qint64(days)), QString(), o.FPeriodKey});
      }
  if (grid->Empty())
    return;
  // Row 0 is the header, so this reads column 3 of the first obligation in the answer's order,
  // which is not necessarily the earliest due.
  const QString first = grid->Cells(3, 1);
  Find<QLabel>("MCVAT_PeriodNextDue")
      ->setText(first.compare(QLatin1String("Overdue"), Qt::CaseInsensitive) == 0
                    ? QStringLiteral("Next VAT return is overdue")
                    : QStringLiteral("Next VAT return due in %1 days").arg(first));
}

void TMainForm::FillVATFulfilled(const QString &AContent) {
  TGrid *grid = VATFulfilledGrid();
  grid->Clear();
  if (IsEmptyJson(AContent))
    return;
  if (const auto model = TJson_VAT_Obligations::FromJsonString(AContent))
    for (const TJson_VAT_Obligation &o : model->FObligations)
      grid->AddRow({DateText(ISO8601ToDateOrZero(o.FStart)), DateText(ISO8601ToDateOrZero(o.FEnd)),
                    DateText(ISO8601ToDateOrZero(o.FDue)), DateText(ISO8601ToDateOrZero(o.FReceived)), QString(),
                    o.FPeriodKey});
}

// Checked in this order, with today at 2025-04-30: an end of 2025-04-30 gives orange; an end of
// 2025-03-31 with a due date of 2025-04-29 gives red; a due date of 2025-04-30 gives white,
// because only a due day before today counts.
QColor TMainForm::VATOpenRowColor(TGrid *ASender, int ACol, int ARow) {
  Q_UNUSED(ACol);
  if (ARow <= 0)
    return KWhite;
  const double today = Day(FServerDate);
  if (StrToDateOrZero(ASender->Cells(1, ARow)) >= today)
    return KLightOrange;
  const QString dueText = ASender->Cells(2, ARow);
  if (dueText.isEmpty())
    return KWhite;
  if (StrToDateOrZero(dueText) < today)
    return KLightRed;
  return KWhite;
}

// Receipt on the due day counts as on time: received 2025-05-07 against a due date of 2025-05-07
// is grey-blue, while 2025-05-08 is red. An empty received cell also counts as on time.
QColor TMainForm::VATFulfilledRowColor(TGrid *ASender, int ACol, int ARow) {
  Q_UNUSED(ACol);
  if (ARow <= 0)
    return KWhite;
  const QString received = ASender->Cells(3, ARow);
  if (received.isEmpty() || StrToDateOrZero(received) <= StrToDateOrZero(ASender->Cells(2, ARow)))
    return KLightGreyBlue;
  return KLightRed;
}

void TMainForm::SubmitVATReturn(TGrid *ASender, int AAction, int ARow) {
  Q_UNUSED(AAction);
  const QString endText = ASender->Cells(1, ARow);
  const TDateTime end = StrToDateOrZero(endText);
  // An end cell that reads as 0 raises EConvertError rather than opening the form.
  if (end == 0)
    throw EConvertError(QStringLiteral("'%1' is not a valid date").arg(endText));
  // Same rule as the orange row colour: a period ending today or later cannot be submitted yet.
  if (end >= Day(FServerDate)) {
    ShowPeriodNotEnded(this);
    return;
  }
  int result = mrCancel;
  {
    TVAT_ReturnSubmitForm form(this, ASender->Cells(0, ARow), endText, ASender->Cells(5, ARow));
    result = form.exec();
  }
  // The return went out but its answer was lost (the window has said so): HMRC is asked again, so
  // that a return it holds shows as fulfilled.
  if (result == mrAbort)
    RefreshCurrentScreen();
  // Any result other than mrOk, including mrAbort after its refresh, shows no success message.
  if (result != mrOk)
    return;
  ShowMessageBox(this, QStringLiteral("The VAT return was successfully submitted to HMRC."),
                 TGenericInformationDialog_Type::gidtInformation, {mbOK}, {}, mbOK, mbOK,
                 QStringLiteral("VAT Return Submitted"));
  RefreshCurrentScreen();
}

void TMainForm::ViewVATReturn(TGrid *ASender, int AAction, int ARow) {
  Q_UNUSED(AAction);
  // Passes the row's start, end and period key: the same cells the submit form receives.
  TVAT_ReturnViewForm form(this, ASender->Cells(0, ARow), ASender->Cells(1, ARow), ASender->Cells(5, ARow));
  form.exec();
}

void TMainForm::MCVAT_PeriodYearToDateChange() {
  // FVATYearToAsked holds the last date acted on, so a repeated change signal for the same date
  // posts nothing; changes made while FPopulating is set are ignored and not remembered.
  if (FPopulating || MCVAT_PeriodYearToDate->date() == FVATYearToAsked)
    return;
  FVATYearToAsked = MCVAT_PeriodYearToDate->date();
  PostMessageTo(this, WM_MAIN_FORM_ACTION, 3, 0);
}

void TMainForm::MCVAT_PeriodYearToResetClick() {
  // Sets the picker back to the server date, then refreshes the screen shown.
  SetVATYearTo(GetServerDate());
  RefreshCurrentScreen();
}
