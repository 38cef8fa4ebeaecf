// The Income Tax section of the main window: the header's taxpayer, tax-year and tax-due fields,
// the final-declaration obligations, the business figures with their quarterly updates, and the
// sandbox test scenarios of the quarterly updates grid. Everything shown comes from HMRC and
// nothing is stored. The main window keeps the section disabled; this is what it does when shown.

#include "mainwindow/CMainForm.h"

#include "framework/CGenericInformationDialog.h"
#include "framework/CGrid.h"
#include "framework/CImage.h"
#include "framework/CShared_Window.h"
#include "mainwindow/CTestData_IT_BF_QuarterlyUpdates.h"
#include "online/CJson_API_IT_BusinessDetails.h"
#include "online/CJson_API_IT_IndividualCalculations.h"
#include "online/CJson_API_IT_Obligations.h"
#include "online/CMTD.h"
#include "online/CMTD_IT.h"
#include "records/CDataIO.h"
#include "records/CGlobal.h"
#include "records/CShared_Json.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QScopedValueRollback>
#include <algorithm>

namespace {

// The same two strings serve as the status sent to HMRC, as the value each returned obligation's
// status is compared with (ignoring case), and as the switch that picks open or fulfilled parsing
// wherever a status equals StatusOpen.
const QString StatusOpen = QStringLiteral("open");
const QString StatusFulfilled = QStringLiteral("fulfilled");

// The packed value of a tax-year item: byte 0 is 1 for an open final declaration and 0 for a
// fulfilled one, byte 1 the row of that obligation in its grid.
quint32 TaxYearItemValue(const QComboBox *ACombo, int AIndex) {
  // The value was stored with addItem as a packed quint32, so it is read back with toUInt, and a
  // non-numeric item value reads as 0.
  return ACombo->itemData(AIndex).toUInt();
}

// An ISO date that cannot be parsed becomes zero before it is turned into display text.
QString ObligationDate(const QString &AIsoDate) { return DateText(ISO8601ToDateOrZero(AIsoDate)); }

// The first four characters of a tax year as a number, then its characters 6 and 7: newest first.
bool TaxYearNewerFirst(const QString &A, const QString &B) {
  // For example "2024-25" sorts before "2023-24" because 2024 > 2023, and labels with equal start
  // years compare their two-digit end ("25" against "24"). A part that is not a number counts as
  // 0.
  const int a = A.left(4).toInt(), b = B.left(4).toInt();
  if (a != b)
    return a > b;
  return A.mid(5, 2).toInt() > B.mid(5, 2).toInt();
}

} // namespace

// ---- grids ----------------------------------------------------------------------------------

void TMainForm::SetITOpenColumns() {
  // The number after the action captions is the index of the Action column in each of these grids.
  // The click handler does nothing, and nullptr means no per-row colour callback, unlike the
  // quarterly updates grid.
  ITGrid("MCIT_CO_OpenGrid")
      ->SetColumns({QStringLiteral(" Tax Year"), QStringLiteral("Start"), QStringLiteral("End"), QStringLiteral("Due"),
                    QStringLiteral("Days Remaining "), QStringLiteral("Action")},
                   {KGridAlignLeft, KGridAlignCentre, KGridAlignCentre, KGridAlignCentre, KGridAlignRight,
                    KGridAlignCentre},
                   {18, 18, 18, 18, 18, 10}, {QStringLiteral("Tailor")}, {}, 5, {0, 1, 2, 3},
                   [](TGrid *, int, int) {}, nullptr);
}

// Same layout as the open grid, with the received date in place of the days remaining.
void TMainForm::SetITFulfilledColumns() {
  ITGrid("MCIT_CO_FulfilledGrid")
      ->SetColumns({QStringLiteral(" Tax Year"), QStringLiteral("Start"), QStringLiteral("End"), QStringLiteral("Due"),
                    QStringLiteral("Received"), QStringLiteral("Action")},
                   {KGridAlignLeft, KGridAlignCentre, KGridAlignCentre, KGridAlignCentre, KGridAlignCentre,
                    KGridAlignCentre},
                   {18, 18, 18, 18, 18, 10}, {QStringLiteral("Tailor")}, {}, 5, {0, 1, 2, 3, 4},
                   [](TGrid *, int, int) {}, nullptr);
}

// These columns are only set up and cleared in this code; no rows are added here.
void TMainForm::SetITCalculationHistoryColumns() {
  ITGrid("MCIT_CC_HistoryGrid")
      ->SetColumns({QStringLiteral("Calculated"), QStringLiteral(" Type"), QStringLiteral(" Trigger"),
                    QStringLiteral(" Outcome"), QStringLiteral("Tax Due "), QStringLiteral("Action")},
                   {KGridAlignCentre, KGridAlignLeft, KGridAlignLeft, KGridAlignLeft, KGridAlignRight,
                    KGridAlignCentre},
                   {18, 18, 18, 18, 18, 10}, {QStringLiteral("View")}, {}, 5, {0, 1, 2, 3, 4},
                   [](TGrid *, int, int) {}, nullptr);
}

// The last argument is the row colour callback. It also decides whether each row's Submit action
// is enabled, and it reads the End, Due and Received cells at columns 2, 3 and 4.
void TMainForm::SetITQuarterlyUpdatesColumns() {
  ITGrid("MCIT_CBF_QuarterlyUpdatesGrid")
      ->SetColumns({QStringLiteral("Qtr"), QStringLiteral("Start"), QStringLiteral("End"), QStringLiteral("Due"),
                    QStringLiteral("Received"), QStringLiteral(" Status"), QStringLiteral("Action")},
                   {KGridAlignCentre, KGridAlignCentre, KGridAlignCentre, KGridAlignCentre, KGridAlignCentre,
                    KGridAlignLeft, KGridAlignCentre},
                   {8, 17, 17, 17, 17, 12, 12}, {QStringLiteral("Submit")}, {}, 6, {0, 1, 2, 3, 4, 5},
                   [](TGrid *, int, int) {},
                   [this](TGrid *ASender, int ACol, int ARow) { return ITQuarterlyUpdatesRowColor(ASender, ACol, ARow); });
}

// Four columns with the action in column 3. No row colour callback is given.
void TMainForm::SetITAccountingAdjsColumns() {
  ITGrid("MCIT_CBF_AccountingAdjsGrid")
      ->SetColumns({QStringLiteral("Requested"), QStringLiteral("Adjusted"), QStringLiteral(" Status"),
                    QStringLiteral("Action")},
                   {KGridAlignCentre, KGridAlignCentre, KGridAlignLeft, KGridAlignCentre}, {28, 28, 32, 12},
                   {QStringLiteral("Variable?")}, {}, 3, {0, 1, 2}, [](TGrid *, int, int) {}, nullptr);
}

// Callers use the result directly without a null check, so each name passed must match a widget of
// that type.
TGrid *TMainForm::ITGrid(const char *AName) const { return Find<TGrid>(AName); }

QComboBox *TMainForm::ITCombo(const char *AName) const { return Find<QComboBox>(AName); }

QLabel *TMainForm::ITLabel(const char *AName) const { return Find<QLabel>(AName); }

// Handles the two image widget kinds. Any other widget under that name is left unchanged.
void TMainForm::SetITImage(const char *AName, const QString &APicture) {
  QWidget *image = Find<QWidget>(AName);
  if (auto *picture = qobject_cast<TImage *>(image))
    LoadImageResource(picture, APicture);
  else if (auto *clickable = qobject_cast<TClickImage *>(image))
    clickable->setPicture(APicture);
}

// Popups of the combo boxes whose list is as wide as their widest item.
class TITDropDownFilter : public QObject {
public:
  // Parenting the filter to the combo box ties its lifetime to the combo. It is installed on the
  // popup window, so Show fires each time the list is about to open.
  TITDropDownFilter(TMainForm *AForm, QComboBox *ACombo) : QObject(ACombo), FForm(AForm), FCombo(ACombo) {}
  bool eventFilter(QObject *AWatched, QEvent *AEvent) override {
    if (AEvent->type() == QEvent::Show)
      FForm->MCIT_TaxPayerComboDropDown(FCombo);
    // The base result is returned, so the Show event still reaches the popup and is never
    // swallowed.
    return QObject::eventFilter(AWatched, AEvent);
  }

private:
  TMainForm *FForm;
  QComboBox *FCombo;
};

// Column layouts come first, because ClearIT at the end clears those grids.
void TMainForm::SetUpIT() {
  SetITOpenColumns();
  SetITFulfilledColumns();
  SetITCalculationHistoryColumns();
  SetITQuarterlyUpdatesColumns();
  SetITAccountingAdjsColumns();

  // activated: changes made by the user only; code that selects calls the handler itself. The
  // taxpayer combo is connected with the other entity lists.
  // Each handler that can reach HMRC runs inside the application's guard.
  connect(MCIT_TaxYearCombo, &QComboBox::activated, this,
          Guarded([this] { MCIT_TaxYearComboChange(MCIT_TaxYearCombo); }));
  // The business combo has no current item after filling, so only a user's choice here starts the
  // quarterly updates request.
  QComboBox *business = ITCombo("MCIT_CBF_BusinessCombo");
  connect(business, &QComboBox::activated, this, Guarded([this, business] { MCIT_CBF_BusinessComboChange(business); }));
  // The sandbox test scenarios: shown and filled with the entity lists (FillEntityLists).
  QComboBox *scenarios = ITCombo("ComboBox1");
  // The scenario combo feeds test obligations into the quarterly updates grid instead of asking
  // HMRC.
  connect(scenarios, &QComboBox::activated, this, Guarded([this, scenarios] { ComboBox1Change(scenarios); }));
  scenarios->setVisible(SandboxMode);
  // A null entry is skipped, so a combo missing from the form does not break setup.
  for (QComboBox *combo : {MCIT_TaxPayerCombo, business, MCVAT_BusinessCombo})
    if (combo)
      combo->view()->window()->installEventFilter(new TITDropDownFilter(this, combo));
  for (const char *name : {"MCIT_CO_OpenGrid", "MCIT_CO_FulfilledGrid"}) {
    TGrid *grid = ITGrid(name);
    // The grid's row is shifted by one to the 1-based numbering that the select handler and the
    // packed tax-year values use.
    connect(grid, &TGrid::currentCellChanged, this, [this, grid](int ARow, int ACol) {
      // The handler's CanSelect result is not used; the lambda exists only so its signature can be
      // called.
      RunGuarded([&] {
        bool canSelect = true;
        MCIT_CO_OpenGridSelectCell(grid, ACol, ARow + 1, canSelect);
      });
    });
  }
  // The section starts empty: no tax years, "Unavailable" tax due and gray income images.
  ClearIT();
}

// ---- clearing -------------------------------------------------------------------------------

void TMainForm::ClearITObligations() {
  for (const char *name : {"MCIT_CO_OpenGrid", "MCIT_CO_FulfilledGrid"}) {
    TGrid *grid = ITGrid(name);
    grid->Clear();
    // Turning highlighting off keeps a cleared grid from showing a selected row left over from an
    // earlier taxpayer.
    grid->SetHighlightSelectedRow(false);
  }
}

// The taxpayer combo and taxpayers grid are left as they are; only what was derived from the
// selected taxpayer is reset.
void TMainForm::ClearIT() {
  MCIT_TaxYearCombo->clear();
  ITLabel("MCIT_TaxYearInformation")->clear();
  ITLabel("MCIT_TaxDueAmount")->setText(QStringLiteral("Unavailable"));
  ClearITObligations();
  ClearITBusinessFigures();
  for (const char *name :
       {"MCIT_CIF_Income_DividendsImage", "MCIT_CIF_Income_ForeignImage", "MCIT_CIF_Income_OtherImage",
        "MCIT_CIF_Income_SavingsImage", "MCIT_CIF_Income_EmploymentImage", "MCIT_CIF_Income_InsuranceImage",
        "MCIT_CIF_Income_PensionsImage", "MCIT_CIF_Income_BenefitsImage", "MCIT_CIF_TaxReliefs_CharityImage",
        "MCIT_CIF_TaxReliefs_ForiegnImage", "MCIT_CIF_TaxReliefs_OtherImage", "MCIT_CIF_TaxReliefs_SeafarerImage",
        "MCIT_CIF_TaxReliefs_ExpensesImage", "MCIT_CIF_TaxReliefs_InvestmentsImage",
        "MCIT_CIF_TaxReliefs_PensionsImage", "MCIT_CIF_Charges_HICBImage", "MCIT_CIF_Charges_PensionsImage"})
    SetITImage(name, QStringLiteral("Unused_Gray"));
  ITGrid("MCIT_CC_HistoryGrid")->Clear();
}

// ---- taxpayer, tax years and tax due --------------------------------------------------------

void TMainForm::MCIT_TaxPayerComboChange(QObject *Sender) {
  // Without DataIO nothing is changed, not even the clearing below.
  if (!DataIO)
    return;
  // FPopulating stays true until the function returns, even on an exception. Grid row changes made
  // here are therefore ignored by MCIT_CO_OpenGridSelectCell.
  const QScopedValueRollback<bool> populating(FPopulating, true);
  DataIO->SetTaxPayerIndex(MCIT_TaxPayerCombo->currentIndex());
  // An index that selects no taxpayer leaves TaxPayer() null, which drives every branch below.
  const bool selected = DataIO->TaxPayer() != nullptr;
  TGrid *taxPayers = ITGrid("MCIT_CTP_TaxPayersGrid");
  // A null Sender means the call came from code, and then the taxpayers grid row is not moved.
  if (Sender && selected)
    taxPayers->SetRow(MCIT_TaxPayerCombo->currentIndex() + 1);
  taxPayers->SetHighlightSelectedRow(selected);
  ITLabel("MCIT_TaxPayerNin")->setText(selected ? DataIO->TaxPayer()->Nin() : QString());
  UpdateEnabledStates();
  // Clearing runs after the enabled states are updated and before refilling, so a failed refill
  // leaves an empty section.
  ClearIT();
  if (selected) {
    FillTaxYears();
    // FillTaxYears leaves the tax-year combo without a selection, so currentText is empty here and
    // the label shows "Unavailable" until a year is chosen.
    RefreshITTaxDue();
  }
  // The current screen is refreshed only while FRunning is set and a taxpayer is selected.
  if (FRunning && MCIT_TaxPayerCombo->currentIndex() >= 0)
    RefreshCurrentScreen();
}

void TMainForm::MCIT_TaxPayerComboDropDown(QObject *Sender) {
  if (auto *combo = qobject_cast<QComboBox *>(Sender))
    SetComboDropDownWidth(combo, -1, 5);
}

// Returns the request result even when the answer is empty or cannot be parsed; in that case no
// items are added. The row counter counts only obligations whose status matches, the same filter
// FillITObligationsGrid uses, so row n names the nth row of the matching grid when both come from
// equal answers. A quint8 row wraps after 255.
bool TMainForm::AddITTaxYears(const QString &AStatus) {
  QString response;
  int statusCode = 0;
  const std::pair<QString, QString> tokens = DataIO->OAuthTokens(TMTD_Type::mtdIT);
  const bool result = MTD_IT_ObligationsFinalDeclaration(
      tokens.first, tokens.second, DataIO->TaxPayer()->Nin(), QString(), AStatus,
      response, statusCode, false);
  const bool open = AStatus == StatusOpen;
  if (!IsEmptyJson(response)) {
    auto model = TIT_O_FinalDeclarationObligations::FromJsonString(response, open);
    if (model) {
      quint8 row = 1;
      for (const TIT_O_FinalDeclarationObligation &o : model->Obligations()) {
        if (o.Status().compare(AStatus, Qt::CaseInsensitive) != 0)
          continue;
        quint32 packed = 0;
        SetPackedByte(packed, 0, open ? 1 : 0);
        SetPackedByte(packed, 1, row++);
        MCIT_TaxYearCombo->addItem(TaxYearLabel(o.PeriodStartDate(), o.PeriodEndDate()), packed);
      }
    }
  }
  return result;
}

void TMainForm::FillTaxYears() {
  if (!DataIO || !DataIO->TaxPayer() || !CheckConnected(TMTD_Type::mtdIT, false))
    return;
  // A combo box selects its first item by itself: the list is shown without a selection.
  const bool both = AddITTaxYears(StatusOpen) && AddITTaxYears(StatusFulfilled);
  MCIT_TaxYearCombo->setCurrentIndex(-1);
  // If either request failed, the items stay in request order, open first, and are not sorted.
  if (!both)
    return;
  // Each label is copied with its packed value, so the grid links move with the text. For example,
  // "2023-24" (open, row 1) followed by "2024-25" (fulfilled, row 1) is re-added as "2024-25" then
  // "2023-24". The stable sort keeps equal labels in their first order.
  QList<QPair<QString, quint32>> items;
  for (int i = 0; i < MCIT_TaxYearCombo->count(); ++i)
    items.append({MCIT_TaxYearCombo->itemText(i), TaxYearItemValue(MCIT_TaxYearCombo, i)});
  std::stable_sort(items.begin(), items.end(),
                   [](const auto &A, const auto &B) { return TaxYearNewerFirst(A.first, B.first); });
  MCIT_TaxYearCombo->clear();
  for (const auto &item : items)
    MCIT_TaxYearCombo->addItem(item.first, item.second);
  // Re-adding items to the cleared combo selects the first one again, so the selection is removed
  // a second time.
  MCIT_TaxYearCombo->setCurrentIndex(-1);
}

// The label is always set, and it falls back to "Unavailable" on any failure.
void TMainForm::RefreshITTaxDue() {
  QString text = QStringLiteral("Unavailable");
  const QString taxYear = MCIT_TaxYearCombo->currentText();
  // Only tax years starting after 2022 are asked about. "2022-23" shows "Unavailable" with no
  // request, while "2023-24" is requested using the combo text as the tax year.
  if (!taxYear.isEmpty() && taxYear.left(4).toInt() > 2022) {
    QString response;
    int statusCode = 0;
    const std::pair<QString, QString> tokens = DataIO->OAuthTokens(TMTD_Type::mtdIT);
    if (MTD_IT_ListTaxCalculations(tokens.first, tokens.second,
                                   DataIO->TaxPayer()->Nin(), taxYear, QStringLiteral("in-year"), response,
                                   statusCode)) {
      auto model = TIT_IC_List_Calcs_TY_2025_26_Onwards::FromJsonString(response);
      if (model) {
        // best starts at 0, and timestamps that do not parse are zero and skipped. If every
        // calculation is skipped, latest stays -1 and the text stays "Unavailable".
        TDateTime best = 0;
        int latest = -1;
        const auto &calcs = model->Calculations();
        for (int i = 0; i < int(calcs.size()); ++i) {
          const TDateTime stamp = ISO8601ToDateOrZero(calcs[i].CalculationTimestamp());
          // Equal timestamps: the later one in HMRC's list wins.
          if (stamp != 0 && stamp >= best) {
            best = stamp;
            latest = i;
          }
        }
        if (latest >= 0)
          text = CurrencyText(calcs[latest].LiabilityAmount());
      }
    }
  }
  ITLabel("MCIT_TaxDueAmount")->setText(text);
}

// Both grids lose their highlight first, so after any change only the grid of the chosen year can
// show a selected row.
void TMainForm::MCIT_TaxYearComboChange(QObject *) {
  TGrid *open = ITGrid("MCIT_CO_OpenGrid");
  TGrid *fulfilled = ITGrid("MCIT_CO_FulfilledGrid");
  open->SetHighlightSelectedRow(false);
  fulfilled->SetHighlightSelectedRow(false);
  const int index = MCIT_TaxYearCombo->currentIndex();
  // With no selection the tax-due label is left as it is.
  if (index < 0)
    return;
  try {
    // FPopulating is set before SetRow, so the currentCellChanged that SetRow raises returns early
    // in MCIT_CO_OpenGridSelectCell instead of calling back here. The rollback ends with the try
    // block, before RefreshITTaxDue runs.
    const QScopedValueRollback<bool> populating(FPopulating, true);
    const quint32 packed = TaxYearItemValue(MCIT_TaxYearCombo, index);
    const bool isOpen = GetPackedByte(packed, 0) == 1;
    const int row = GetPackedByte(packed, 1);
    TGrid *grid = isOpen ? open : fulfilled;
    ITLabel("MCIT_TaxYearInformation")->setText(Capitalise(isOpen ? StatusOpen : StatusFulfilled));
    // The packed row is used only if it lies below RowCount. A value stored for a grid that has
    // since been refilled differently leaves the grid unselected.
    if (!grid->Empty() && row < grid->RowCount()) {
      grid->SetRow(row);
      grid->SetHighlightSelectedRow(true);
    }
  } catch (...) {
    // The tax due is refreshed whether or not the body throws, and the exception is then passed
    // on.
    RefreshITTaxDue();
    throw;
  }
  RefreshITTaxDue();
}

void TMainForm::MCIT_CO_OpenGridSelectCell(QObject *Sender, int, int ARow, bool &CanSelect) {
  // Selection is never refused; the handler only mirrors a grid choice into the tax-year combo.
  CanSelect = true;
  auto *grid = qobject_cast<TGrid *>(Sender);
  // Row changes made while grids are being filled, or by MCIT_TaxYearComboChange itself, are
  // ignored here.
  if (FPopulating || !grid || grid->Empty() || ARow < 1)
    return;
  // The kind matches byte 0 of the packed values: 1 for the open grid and 0 for the fulfilled
  // grid.
  const quint8 kind = grid == ITGrid("MCIT_CO_OpenGrid") ? 1 : 0;
  for (int i = 0; i < MCIT_TaxYearCombo->count(); ++i) {
    const quint32 packed = TaxYearItemValue(MCIT_TaxYearCombo, i);
    if (GetPackedByte(packed, 0) == kind && GetPackedByte(packed, 1) == ARow) {
      // Setting the index in code raises no activated signal, so no change handler runs twice.
      MCIT_TaxYearCombo->setCurrentIndex(i);
      break;
    }
  }
  // This runs even when no item matched. The combo then keeps its earlier year, and that year's
  // grid row is highlighted again.
  MCIT_TaxYearComboChange(nullptr);
}

// ---- obligations page -----------------------------------------------------------------------

void TMainForm::RefreshITObligations() {
  ClearITObligations();
  // The fulfilled obligations are requested only after the open request succeeds.
  if (DataIO && DataIO->TaxPayer() && CheckConnected(TMTD_Type::mtdIT, true) && RequestITOpen())
    RequestITFulfilled();
}

bool TMainForm::RequestITOpen() {
  QString response;
  int statusCode = 0;
  const std::pair<QString, QString> tokens = DataIO->OAuthTokens(TMTD_Type::mtdIT);
  const bool result = MTD_IT_ObligationsFinalDeclaration(
      tokens.first, tokens.second, DataIO->TaxPayer()->Nin(), QString(),
      StatusOpen, response, statusCode, false);
  // The grid is filled only when the call succeeds. The tax-year combo makes its own requests for
  // the same statuses in AddITTaxYears.
  if (result)
    FillITOpen(response);
  return result;
}

bool TMainForm::RequestITFulfilled() {
  QString response;
  int statusCode = 0;
  const std::pair<QString, QString> tokens = DataIO->OAuthTokens(TMTD_Type::mtdIT);
  const bool result = MTD_IT_ObligationsFinalDeclaration(
      tokens.first, tokens.second, DataIO->TaxPayer()->Nin(), QString(),
      StatusFulfilled, response, statusCode, false);
  if (result)
    FillITFulfilled(response);
  return result;
}

// FPopulating is held while rows are cleared and added, so those row changes do not select tax
// years.
void TMainForm::FillITObligationsGrid(const char *AGridName, const QString &AJson, const QString &AStatus) {
  const QScopedValueRollback<bool> populating(FPopulating, true);
  TGrid *grid = ITGrid(AGridName);
  grid->Clear();
  if (IsEmptyJson(AJson))
    return;
  const bool open = AStatus == StatusOpen;
  auto model = TIT_O_FinalDeclarationObligations::FromJsonString(AJson, open);
  if (!model)
    return;
  // Rows keep HMRC's order and pass the same status filter as AddITTaxYears, which is what makes
  // the packed row numbers point at these rows.
  for (const TIT_O_FinalDeclarationObligation &o : model->Obligations()) {
    if (o.Status().compare(AStatus, Qt::CaseInsensitive) != 0)
      continue;
    grid->AddRow({TaxYearLabel(o.PeriodStartDate(), o.PeriodEndDate()), ObligationDate(o.PeriodStartDate()),
                  ObligationDate(o.PeriodEndDate()), ObligationDate(o.DueDate()),
                  open ? QStringLiteral("Days Remaining") : ObligationDate(o.ReceivedDate())});
  }
}

void TMainForm::FillITOpen(const QString &AJson) { FillITObligationsGrid("MCIT_CO_OpenGrid", AJson, StatusOpen); }

void TMainForm::FillITFulfilled(const QString &AJson) {
  FillITObligationsGrid("MCIT_CO_FulfilledGrid", AJson, StatusFulfilled);
}

// ---- business figures -----------------------------------------------------------------------

void TMainForm::ClearITBusinessFigures() {
  // This member holds the raw business list text that RequestITQuarterlyUpdates parses again, so
  // it is emptied along with the combo.
  FIT_ListAllBusinesses.clear();
  ITCombo("MCIT_CBF_BusinessCombo")->clear();
  for (const char *name : {"MCIT_CBF_Business_BusinessTypeValue", "MCIT_CBF_Business_AccountingTypeValue",
                           "MCIT_CBF_Business_QuarterlyTypeValue", "MCIT_CBF_Business_LADRValue"})
    ITLabel(name)->clear();
  ITGrid("MCIT_CBF_QuarterlyUpdatesGrid")->Clear();
  ITGrid("MCIT_CBF_AccountingAdjsGrid")->Clear();
}

void TMainForm::RefreshITBusinessFigures() {
  ClearITBusinessFigures();
  if (DataIO && DataIO->TaxPayer() && CheckConnected(TMTD_Type::mtdIT, true))
    RequestITBusinesses();
}

bool TMainForm::RequestITBusinesses() {
  int statusCode = 0;
  const std::pair<QString, QString> tokens = DataIO->OAuthTokens(TMTD_Type::mtdIT);
  // The response is written straight into FIT_ListAllBusinesses, and it is kept for the later
  // quarterly request.
  const bool result = MTD_IT_ListAllBusinesses(tokens.first, tokens.second,
                                               DataIO->TaxPayer()->Nin(), FIT_ListAllBusinesses, statusCode);
  if (result)
    FillITBusinesses(FIT_ListAllBusinesses);
  return result;
}

void TMainForm::FillITBusinesses(const QString &AJson) {
  QComboBox *combo = ITCombo("MCIT_CBF_BusinessCombo");
  // The placeholder is reset first, so "None Found" from an earlier taxpayer does not stay once
  // businesses are found.
  combo->setPlaceholderText(QString());
  std::unique_ptr<TIT_BD_ListAllBusinesses> model;
  if (!IsEmptyJson(AJson))
    model = TIT_BD_ListAllBusinesses::FromJsonString(AJson);
  if (!model || model->ListOfBusinesses().empty()) {
    combo->setPlaceholderText(QStringLiteral("None Found"));
    return;
  }
  // Item i is business i of the parsed list: the quarterly request parses the same text again.
  for (const TIT_BD_ListAllBusinesses_Business &b : model->ListOfBusinesses())
    combo->addItem(b.TradingName());
  // No business is preselected, so nothing is requested until the user picks one.
  combo->setCurrentIndex(-1);
}

void TMainForm::MCIT_CBF_BusinessComboChange(QObject *) { RequestITQuarterlyUpdates(); }

bool TMainForm::RequestITQuarterlyUpdates() {
  QComboBox *business = ITCombo("MCIT_CBF_BusinessCombo");
  // All three selections are required. Without any one of them nothing is requested, and the grid
  // and labels are left as they are.
  if (MCIT_TaxPayerCombo->currentIndex() < 0 || MCIT_TaxYearCombo->currentIndex() < 0 || business->currentIndex() < 0)
    return false;
  QString fromDate, toDate;
  // The from and to dates of the request are derived from the tax-year label text.
  TaxYearDates(MCIT_TaxYearCombo->currentText(), fromDate, toDate);
  QString typeOfBusiness, businessId;
  auto list = TIT_BD_ListAllBusinesses::FromJsonString(FIT_ListAllBusinesses);
  // If the stored list no longer parses or is shorter than the index, the type and id stay empty
  // and the request is still sent with them.
  if (list && business->currentIndex() < int(list->ListOfBusinesses().size())) {
    const TIT_BD_ListAllBusinesses_Business &b = list->ListOfBusinesses()[std::size_t(business->currentIndex())];
    typeOfBusiness = b.TypeOfBusiness();
    businessId = b.BusinessId();
  }
  ITLabel("MCIT_CBF_Business_BusinessTypeValue")->setText(typeOfBusiness);
  // The grid is cleared before the request, so a failed request leaves it empty and the image
  // below shows Incomplete_Red.
  ITGrid("MCIT_CBF_QuarterlyUpdatesGrid")->Clear();
  QString response;
  int statusCode = 0;
  const std::pair<QString, QString> tokens = DataIO->OAuthTokens(TMTD_Type::mtdIT);
  const bool result = MTD_IT_ObligationsIncomeExpenditure(
      tokens.first, tokens.second, DataIO->TaxPayer()->Nin(), typeOfBusiness,
      businessId, fromDate, toDate, QString(), response, statusCode);
  if (result)
    FillITQuarterlyUpdates(response);
  UpdateITQuarterlyUpdatesComplete();
  return result;
}

void TMainForm::FillITQuarterlyUpdates(const QString &AJson) {
  if (IsEmptyJson(AJson))
    return;
  // Parsing a missing or empty obligation list returns early and adds no rows.
  auto model = TIT_O_IncAndExp_Obligations_TY_2026_27_Onwards::FromJsonString(AJson, true);
  if (!model || model->Obligations().empty())
    return;
  // Only the first business of the answer: the request names one business.
  TGrid *grid = ITGrid("MCIT_CBF_QuarterlyUpdatesGrid");
  // Quarters are numbered from 1 in the order HMRC lists the details. The Received date lands in
  // column 4, which the colour and completeness checks read.
  int i = 1;
  for (const TIT_O_IncAndExp_Obligation_Details_TY_2026_27_Onwards &q : model->Obligations().front().ObligationDetails())
    grid->AddRow({QString::number(i++), ObligationDate(q.PeriodStartDate()), ObligationDate(q.PeriodEndDate()),
                  ObligationDate(q.DueDate()), ObligationDate(q.ReceivedDate()), Capitalise(q.Status())});
}

void TMainForm::UpdateITQuarterlyUpdatesComplete() {
  TGrid *grid = ITGrid("MCIT_CBF_QuarterlyUpdatesGrid");
  // Cells takes the column first, then the row. This requires a row 4 with a filled Received
  // column; for example, four quarters where only the first three were received leave the image
  // red.
  const bool complete = !grid->Empty() && grid->RowCount() >= 5 && !grid->Cells(4, 4).isEmpty();
  SetITImage("MCIT_CBF_QuarterlyUpdatesCompleteImage",
             complete ? QStringLiteral("Complete_Green") : QStringLiteral("Incomplete_Red"));
}

QColor TMainForm::ITQuarterlyUpdatesRowColor(TGrid *Sender, int, int ARow) {
  constexpr unsigned White = 0xFFFFFF, Received = 0xE6E6C8, Superseded = 0xF0F0E1, NotEnded = 0xD2E1FF,
                     Overdue = 0xE6E6FF;
  // Row 0 is always white and never touches the action flags.
  if (ARow < 1)
    return TColorToQColor(White);
  // Each action flag is switched off first and switched on again only in the two cases that allow
  // it. The size check keeps a short flag list from being indexed past its end.
  QList<quint8> &enabled = Sender->ActionsEnabled();
  auto setEnabled = [&](bool AOn) {
    if (ARow - 1 < enabled.size())
      enabled[ARow - 1] = AOn ? 1 : 0;
  };
  setEnabled(false);
  bool laterReceived = false;
  // The scan stops at the first later row that has a received date.
  for (int r = ARow + 1; r < Sender->RowCount() && !laterReceived; ++r)
    laterReceived = !Sender->Cells(4, r).isEmpty();
  // A received row stays submittable only while no later row has been received. Of received rows 1
  // and 2, only row 2 gets an enabled action.
  if (!Sender->Cells(4, ARow).isEmpty()) {
    // Only the latest received quarter may be sent again.
    setEnabled(!laterReceived);
    return TColorToQColor(Received);
  }
  if (laterReceived)
    return TColorToQColor(Superseded);
  // An end date that does not parse reads as zero and so counts as ended once FServerDate is set.
  // With FServerDate still zero, no row counts as ended.
  const TDateTime end = StrToDateOrZero(Sender->Cells(2, ARow));
  if (!(end < FServerDate))
    return TColorToQColor(NotEnded);
  // Ended, unreceived and not superseded rows are submittable. For example, with a server date of
  // 10 Aug, an end of 5 Jul and a due date of 7 Aug, the row gets the Overdue colour.
  setEnabled(true);
  return TColorToQColor(FServerDate > StrToDateOrZero(Sender->Cells(3, ARow)) ? Overdue : White);
}

// ---- sandbox test scenarios -----------------------------------------------------------------

void TMainForm::ComboBox1Change(QObject *) {
  // No selection means no change. A chosen scenario replaces the grid contents without any HMRC
  // request.
  QComboBox *scenarios = ITCombo("ComboBox1");
  if (scenarios->currentIndex() < 0)
    return;
  TDateTime date = 0;
  QString json;
  TestScenarioObligationsJson(scenarios->currentIndex(), date, json);
  // The scenario date becomes the server date, so the row colours and Submit actions are judged
  // against the scenario rather than the real date.
  FServerDate = date;
  ITGrid("MCIT_CBF_QuarterlyUpdatesGrid")->Clear();
  FillITQuarterlyUpdates(json);
  UpdateITQuarterlyUpdatesComplete();
}
