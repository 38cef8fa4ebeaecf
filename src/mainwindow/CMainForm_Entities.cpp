// The agents, businesses and taxpayers pages of the main window: their grids and the VAT and
// Income Tax combo boxes, always refilled from the data store (never patched), so item i of a
// combo, data row i + 1 of its grid and entry i of the store's list are the same record; adding,
// amending and deleting records through the entity dialog; connecting a record with HMRC.
#include "framework/CApplication.h"
#include "framework/CCombo.h"
#include "framework/CGenericInformationDialog.h"
#include "framework/CGrid.h"
#include "mainwindow/CEntityDialog.h"
#include "mainwindow/CMainForm.h"
#include "mainwindow/CMainForm_Support.h"
#include "mainwindow/CTestData_IT_BF_QuarterlyUpdates.h"
#include "online/CMTD.h"
#include "online/CMTD_Edits.h"
#include "online/CMTD_IT.h"
#include "online/CMTD_OAuthDialog.h"
#include "online/CMTD_VAT.h"
#include "records/CCommaText.h"
#include "records/CDataIO.h"
#include "records/CGlobal.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopedValueRollback>

namespace {

// An empty editor gives an empty list rather than one empty line, since splitting an empty text
// still yields a single empty string; an empty memo thus saves as an empty comma text.
QStringList MemoLines(const QPlainTextEdit *AMemo) {
  if (AMemo->document()->isEmpty())
    return {};
  return AMemo->toPlainText().split(QLatin1Char('\n'));
}

// Reverses MemoLines: the stored comma text becomes one line of the editor per entry.
void SetMemoLines(QPlainTextEdit *AMemo, const QString &ACommaText) {
  AMemo->setPlainText(CommaTextToLines(ACommaText).join(QLatin1Char('\n')));
}

// Suspends a grid's drawing while it is refilled.
class TDrawingGuard {
public:
  // Drawing comes back in the destructor, so a fill that throws part-way still leaves the grid
  // drawing; the closing viewport update repaints the rows added while updates were off.
  explicit TDrawingGuard(TGrid *AGrid) : FGrid(AGrid) { FGrid->setUpdatesEnabled(false); }
  ~TDrawingGuard() {
    FGrid->setUpdatesEnabled(true);
    FGrid->viewport()->update();
  }
  // Copying is refused, so exactly one guard re-enables a given fill's drawing.
  TDrawingGuard(const TDrawingGuard &) = delete;
  TDrawingGuard &operator=(const TDrawingGuard &) = delete;

private:
  TGrid *FGrid;
};

// The Delete caption is shared by all three grids' action lists; its position, third, is what the
// action handlers read as action 2.
const QString KDelete = QStringLiteral("Delete");

} // namespace

// Each kind maps to its grid by object name; the taxpayer case breaks out to the final return, so
// every path of the switch returns a grid.
TGrid *TMainForm::EntityGrid(TDataIO_Type AType) const {
  switch (AType) {
  case TDataIO_Type::diotAgent:
    return Find<TGrid>("MCO_CA_AgentsGrid");
  case TDataIO_Type::diotBusiness:
    return Find<TGrid>("MCVAT_CB_BusinessesGrid");
  case TDataIO_Type::diotTaxPayer:
    break;
  }
  return Find<TGrid>("MCIT_CTP_TaxPayersGrid");
}

// ---------------------------------------------------------------------------------------------
// Set-up

void TMainForm::SetUpEntities() {
  // All three grids get the same row height, a scroll bar only when rows overflow, and at most one
  // selected row.
  for (TDataIO_Type type : {TDataIO_Type::diotAgent, TDataIO_Type::diotBusiness, TDataIO_Type::diotTaxPayer}) {
    TGrid *grid = EntityGrid(type);
    grid->verticalHeader()->setDefaultSectionSize(25);
    grid->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
  }
  // The columns are set after the grids' shared layout above.
  SetAgentsColumns();
  SetBusinessesColumns();
  SetTaxPayersColumns();
  // The business and taxpayer combos list every record of their kind by name, and nothing else.
  for (QComboBox *combo : {MCVAT_BusinessCombo, MCIT_TaxPayerCombo})
    combo->setModel(new TComboTexts(combo));
  // The businesses and taxpayers grids show a selection only while there is a current record.
  EntityGrid(TDataIO_Type::diotBusiness)->SetHighlightSelectedRow(false);
  EntityGrid(TDataIO_Type::diotTaxPayer)->SetHighlightSelectedRow(false);

  // Each Add button runs its handler through Guarded; the handler is handed the button, found
  // again by name, as its sender, though the Add handlers ignore it.
  connect(Find<QPushButton>("MCO_CA_AgentsAdd"), &QPushButton::clicked, this,
          Guarded([this] { MCO_CA_AgentsAddClick(Find<QObject>("MCO_CA_AgentsAdd")); }));
  connect(
      Find<QPushButton>("MCVAT_CB_BusinessesAdd"), &QPushButton::clicked, this,
      Guarded([this] { MCVAT_CB_BusinessesAddClick(Find<QObject>("MCVAT_CB_BusinessesAdd")); }));
  connect(
      Find<QPushButton>("MCIT_CTP_TaxPayersAdd"), &QPushButton::clicked, this,
      Guarded([this] { MCIT_CTP_TaxPayersAddClick(Find<QObject>("MCIT_CTP_TaxPayersAdd")); }));
  // A row chosen by the user (mouse or keys) becomes the current record.
  for (TDataIO_Type type : {TDataIO_Type::diotBusiness, TDataIO_Type::diotTaxPayer}) {
    // The agents grid is left out: choosing an agent row changes no current record.
    TGrid *grid = EntityGrid(type);
    // The handlers count the heading as row 0, so the row reported here is passed on plus one and
    // they take one away again: a reported row of 2 becomes grid row 3 and combo item 2.
    connect(grid, &TGrid::currentCellChanged, this, [this, grid, type](int ARow, int AColumn) {
      // A click on a row's action acts on that row without making it the current record; a move
      // with the keys while the pointer merely rests on an action does change it.
      if (ARow < 0 || grid->PressingAction())
        return;
      // The select handlers need a CanSelect flag by their signature; its value is not read here.
      RunGuarded([&] {
        // The flag starts true and is discarded after the call; the handlers set it true
        // themselves.
        bool canSelect = true;
        if (type == TDataIO_Type::diotBusiness)
          MCVAT_CB_BusinessesGridSelectCell(grid, AColumn, ARow + 1, canSelect);
        else
          MCIT_CTP_TaxPayersGridSelectCell(grid, AColumn, ARow + 1, canSelect);
      });
    });
  }
}

// The three captions give the action numbers AgentsGridAction switches on: Connect 0, Amend 1,
// Delete 2. The 5 is the position of the Action heading among the six columns.
void TMainForm::SetAgentsColumns() {
  EntityGrid(TDataIO_Type::diotAgent)
      ->SetColumns(
          {QStringLiteral(" Name"), QStringLiteral(" VRN"), QStringLiteral("Income Tax"), QStringLiteral("VAT"),
           QStringLiteral("Active"), QStringLiteral("Action")},
          {KGridAlignLeft, KGridAlignLeft, KGridAlignCentre, KGridAlignCentre, KGridAlignCentre, KGridAlignCentre},
          {32, 14, 12, 8, 8, 20}, {QStringLiteral("Connect"), QStringLiteral("Amend"), KDelete},
          {MainFormHint(QStringLiteral("AgentsPage_TextLink_Connect")),
           MainFormHint(QStringLiteral("AgentsPage_TextLink_Amend")),
           MainFormHint(QStringLiteral("AgentsPage_TextLink_Delete"))},
          5, {0, 1, 2, 3, 4},
          [this](TGrid *ASender, int AAction, int ARow) {
            // Each action runs guarded, as the button and selection handlers do.
            RunGuarded([&] { AgentsGridAction(ASender, AAction, ARow); });
          },
          {});
}

// Same action list as the agents grid; here the Action heading is the fifth of five columns,
// position 4, and the agent's screen name takes the place of the enrolment columns.
void TMainForm::SetBusinessesColumns() {
  EntityGrid(TDataIO_Type::diotBusiness)
      ->SetColumns({QStringLiteral(" Name"), QStringLiteral(" VRN"), QStringLiteral(" Agent"), QStringLiteral("Active"),
                    QStringLiteral("Action")},
                   {KGridAlignLeft, KGridAlignLeft, KGridAlignLeft, KGridAlignCentre, KGridAlignCentre},
                   {32, 14, 19, 8, 27}, {QStringLiteral("Connect"), QStringLiteral("Amend"), KDelete},
                   {MainFormHint(QStringLiteral("BusinessesPage_TextLink_Connect")),
                    MainFormHint(QStringLiteral("BusinessesPage_TextLink_Amend")),
                    MainFormHint(QStringLiteral("BusinessesPage_TextLink_Delete"))},
                   4, {0, 1, 2, 3},
                   [this](TGrid *ASender, int AAction, int ARow) {
                     // The action numbers reach BusinessesGridAction unchanged.
                     RunGuarded([&] { BusinessesGridAction(ASender, AAction, ARow); });
                   },
                   {});
}

// The taxpayers grid mirrors the businesses one, with the NIN in the second column.
void TMainForm::SetTaxPayersColumns() {
  EntityGrid(TDataIO_Type::diotTaxPayer)
      ->SetColumns({QStringLiteral(" Name"), QStringLiteral(" NIN"), QStringLiteral(" Agent"), QStringLiteral("Active"),
                    QStringLiteral("Action")},
                   {KGridAlignLeft, KGridAlignLeft, KGridAlignLeft, KGridAlignCentre, KGridAlignCentre},
                   {32, 14, 19, 8, 27}, {QStringLiteral("Connect"), QStringLiteral("Amend"), KDelete},
                   {MainFormHint(QStringLiteral("TaxpayersPage_TextLink_Connect")),
                    MainFormHint(QStringLiteral("TaxpayersPage_TextLink_Amend")),
                    MainFormHint(QStringLiteral("TaxpayersPage_TextLink_Delete"))},
                   4, {0, 1, 2, 3},
                   [this](TGrid *ASender, int AAction, int ARow) {
                     // The action numbers reach TaxPayersGridAction unchanged.
                     RunGuarded([&] { TaxPayersGridAction(ASender, AAction, ARow); });
                   },
                   {});
}

// ---------------------------------------------------------------------------------------------
// Filling

void TMainForm::FillEntityLists() {
  // Taxpayers are filled first, then the scenarios, businesses and agents. Passing an empty file
  // name means no grid row is chosen by the fill.
  FillTaxPayers(QString());
  // The sandbox test scenarios are offered only when working against HMRC's sandbox; they are
  // filled anew with the other lists, so a new data folder starts with no scenario chosen.
  if (auto *scenarios = Find<QComboBox>("ComboBox1")) {
    // The scenario list is shown, and filled, only in sandbox mode; outside it the list stays
    // hidden and empty.
    scenarios->setVisible(SandboxMode);
    scenarios->clear();
    if (SandboxMode) {
      TestScenarioFillCombo(scenarios);
      // Index -1 leaves the scenario list with nothing chosen after it is filled.
      scenarios->setCurrentIndex(-1);
    }
  }
  FillBusinesses(QString());
  FillAgentsGrid(QString());
  // Button states are worked out once, after all three lists are full.
  UpdateEnabledStates();
}

// Refills the businesses combo and grid from the store. AFileName, when not empty, picks the grid
// row of that record; the combo follows the store's current business whatever AFileName is.
void TMainForm::FillBusinesses(const QString &AFileName) {
  // With no data store open there is nothing to list; both widgets keep what they had.
  if (!DataIO)
    return;
  // While the flag is true the select handler returns at once, so moving the grid or combo during
  // the refill cannot change the current business. The rollback restores the flag on every exit,
  // including a throw.
  const QScopedValueRollback<bool> populating(FPopulating, true);
  FillComboTexts(MCVAT_BusinessCombo, DataIO->EntityNames(TDataIO_Type::diotBusiness));
  // The combo shows the store's current business, not necessarily the record named by AFileName.
  MCVAT_BusinessCombo->setCurrentIndex(DataIO->BusinessIndex());
  TGrid *grid = EntityGrid(TDataIO_Type::diotBusiness);
  // Declared after the flag, this guard is destroyed first: drawing resumes while the flag is
  // still true.
  TDrawingGuard drawing(grid);
  grid->Clear();
  // The store keeps what it read of each record when it listed the folder: no file is read here.
  QList<QStringList> rows;
  // The rows are gathered first and added in one call.
  rows.reserve(qsizetype(DataIO->BusinessList().size()));
  for (const TDataIO_Entry &entry : DataIO->BusinessList())
    rows.append({entry.Name, entry.TaxNumber, DataIO->AgentScreenName(entry.AgentGUID), YesNoText(entry.Active)});
  grid->AddRows(rows);
  // Record i sits on grid row i + 1: the third business, index 2, is row 3.
  if (!DataIO->BusinessList().empty() && !AFileName.isEmpty())
    grid->SetRow(DataIO->EntityIndex(TDataIO_Type::diotBusiness, AFileName) + 1);
}

// Same steps as FillBusinesses, for the taxpayers combo and grid and the store's current taxpayer.
void TMainForm::FillTaxPayers(const QString &AFileName) {
  if (!DataIO)
    return;
  // Keeps MCIT_CTP_TaxPayersGridSelectCell from making a row current while the list is rebuilt.
  const QScopedValueRollback<bool> populating(FPopulating, true);
  FillComboTexts(MCIT_TaxPayerCombo, DataIO->EntityNames(TDataIO_Type::diotTaxPayer));
  MCIT_TaxPayerCombo->setCurrentIndex(DataIO->TaxPayerIndex());
  TGrid *grid = EntityGrid(TDataIO_Type::diotTaxPayer);
  TDrawingGuard drawing(grid);
  grid->Clear();
  QList<QStringList> rows;
  rows.reserve(qsizetype(DataIO->TaxPayerList().size()));
  for (const TDataIO_Entry &entry : DataIO->TaxPayerList())
    rows.append({entry.Name, entry.TaxNumber, DataIO->AgentScreenName(entry.AgentGUID), YesNoText(entry.Active)});
  grid->AddRows(rows);
  // Record i is grid row i + 1, as for businesses.
  if (!DataIO->TaxPayerList().empty() && !AFileName.isEmpty())
    grid->SetRow(DataIO->EntityIndex(TDataIO_Type::diotTaxPayer, AFileName) + 1);
}

// Unlike the other two fills this one touches no combo and sets no populating flag; no selection
// handler is connected to the agents grid.
void TMainForm::FillAgentsGrid(const QString &AFileName) {
  if (!DataIO)
    return;
  TGrid *grid = EntityGrid(TDataIO_Type::diotAgent);
  TDrawingGuard drawing(grid);
  grid->Clear();
  QList<QStringList> rows;
  rows.reserve(qsizetype(DataIO->AgentList().size()));
  // Agent rows show both enrolment flags rather than an agent link.
  for (const TDataIO_Entry &entry : DataIO->AgentList())
    rows.append({entry.Name, entry.TaxNumber, YesNoText(entry.EnrolledIT), YesNoText(entry.EnrolledVAT),
                 YesNoText(entry.Active)});
  grid->AddRows(rows);
  // A new or amended agent's row is chosen by its file name; an empty name leaves no row chosen.
  if (!DataIO->AgentList().empty() && !AFileName.isEmpty())
    grid->SetRow(DataIO->EntityIndex(TDataIO_Type::diotAgent, AFileName) + 1);
}

// ---------------------------------------------------------------------------------------------
// The current business

void TMainForm::MCVAT_BusinessComboChange(QObject *ASender) {
  // Makes the combo's item the store's current business and brings the page into line with it. A
  // non-null sender means the change came from the combo or a delete, so the grid row is moved to
  // match; the grid's own handler passes null because its row is already right.
  if (!DataIO)
    return;
  {
    // Moving the grid row here would otherwise call the grid select handler and come back into
    // this method.
    const QScopedValueRollback<bool> populating(FPopulating, true);
    DataIO->SetBusinessIndex(MCVAT_BusinessCombo->currentIndex());
    // The VAT screen is cleared before anything for the new business is shown.
    ClearVAT();
    TGrid *grid = EntityGrid(TDataIO_Type::diotBusiness);
    if (ASender && DataIO->Business())
      grid->SetRow(DataIO->BusinessIndex() + 1);
    // The grid highlights its row only while there is a current business; after deleting the last
    // one it shows none.
    grid->SetHighlightSelectedRow(DataIO->Business() != nullptr);
    Find<QLabel>("MCVAT_BusinessVrn")
        ->setText(DataIO->Business() ? DataIO->Business()->Vrn() : QString());
    // The block closes before the refresh, so the flag is false again when the screen reloads.
    UpdateEnabledStates();
  }
  // No refresh while the form is still starting, or when the combo shows no business.
  if (FRunning && MCVAT_BusinessCombo->currentIndex() >= 0)
    RefreshCurrentScreen();
}

// Maps a grid row, counted with the heading as row 0, to a combo item one lower; grid row 3 picks
// combo item 2, the third business. The heading, an empty grid, or a call during a refill is
// ignored.
void TMainForm::MCVAT_CB_BusinessesGridSelectCell(QObject *ASender, int ACol, int ARow, bool &CanSelect) {
  Q_UNUSED(ASender);
  Q_UNUSED(ACol);
  CanSelect = true;
  if (FPopulating || EntityGrid(TDataIO_Type::diotBusiness)->Empty() || ARow <= 0)
    return;
  // The combo index becomes the store's current business through MCVAT_BusinessComboChange; null
  // as sender leaves the grid row where the user put it.
  MCVAT_BusinessCombo->setCurrentIndex(ARow - 1);
  MCVAT_BusinessComboChange(nullptr);
}

// The taxpayer counterpart: grid row n becomes combo item n - 1 and the store's current taxpayer.
void TMainForm::MCIT_CTP_TaxPayersGridSelectCell(QObject *ASender, int ACol, int ARow, bool &CanSelect) {
  Q_UNUSED(ASender);
  Q_UNUSED(ACol);
  CanSelect = true;
  if (FPopulating || EntityGrid(TDataIO_Type::diotTaxPayer)->Empty() || ARow <= 0)
    return;
  MCIT_TaxPayerCombo->setCurrentIndex(ARow - 1);
  MCIT_TaxPayerComboChange(nullptr);
}

// ---------------------------------------------------------------------------------------------
// Adding

void TMainForm::MCO_CA_AgentsAddClick(QObject *ASender) {
  Q_UNUSED(ASender);
  if (!DataIO)
    return;
  // The dialog is modal; mrCancel leaves the store untouched.
  TEntityDialog dialog(this, TEntityDialog_IO::edioAdd, TDataIO_Type::diotAgent);
  if (dialog.exec() == mrCancel)
    return;
  QString fileName;
  // Item 1 of the Active combo means active, as the amend paths also set. AgentAdd returns the new
  // record's file name through the last argument.
  DataIO->AgentAdd(dialog.ActiveCombo->currentIndex() == 1, dialog.EnrolledIT->isChecked(),
                   dialog.EnrolledVAT->isChecked(), CommaTextFromLines(MemoLines(dialog.AddressMemo)),
                   dialog.NameEdit->text(), CommaTextFromLines(MemoLines(dialog.NotesMemo)), dialog.VrnEdit->text(),
                   fileName);
  // The new agent's row is chosen by that file name.
  FillAgentsGrid(fileName);
  UpdateEnabledStates();
}

// Adds a business through the dialog, then makes it the current business.
void TMainForm::MCVAT_CB_BusinessesAddClick(QObject *ASender) {
  Q_UNUSED(ASender);
  // The quick actions reach this both directly and through the page's Business Not Found
  // question: one Add dialog is enough.
  if (!DataIO || FAddingBusiness)
    return;
  // The flag is reset on every way out, so a later click can open the dialog again.
  const QScopedValueRollback<bool> adding(FAddingBusiness, true);
  TEntityDialog dialog(this, TEntityDialog_IO::edioAdd, TDataIO_Type::diotBusiness);
  if (dialog.exec() == mrCancel)
    return;
  QString fileName;
  // The dialog's agent choice is turned into the stored link by the store's AgentGUID lookup.
  DataIO->BusinessAdd(dialog.ActiveCombo->currentIndex() == 1, CommaTextFromLines(MemoLines(dialog.AddressMemo)),
                      DataIO->AgentGUID(dialog.AgentComboIndex()), dialog.VrnPOCR->text(), dialog.NameEdit->text(),
                      CommaTextFromLines(MemoLines(dialog.NotesMemo)), dialog.VrnEdit->text(), fileName);
  // The refill ends with the populating flag false again, so the select call after it is not
  // ignored.
  FillBusinesses(fileName);
  bool canSelect = true;
  // Making the new record current here, not inside FillBusinesses, lets the select handler run;
  // its file name gives its index, and index plus one is its grid row.
  MCVAT_CB_BusinessesGridSelectCell(EntityGrid(TDataIO_Type::diotBusiness), 0,
                                    DataIO->EntityIndex(TDataIO_Type::diotBusiness, fileName) + 1, canSelect);
  UpdateEnabledStates();
}

// Adds a taxpayer through the dialog and makes it current, in the same order as for businesses.
void TMainForm::MCIT_CTP_TaxPayersAddClick(QObject *ASender) {
  Q_UNUSED(ASender);
  if (!DataIO)
    return;
  TEntityDialog dialog(this, TEntityDialog_IO::edioAdd, TDataIO_Type::diotTaxPayer);
  if (dialog.exec() == mrCancel)
    return;
  QString fileName;
  // The taxpayer carries a NIN where a business carries a VRN.
  DataIO->TaxPayerAdd(dialog.ActiveCombo->currentIndex() == 1, CommaTextFromLines(MemoLines(dialog.AddressMemo)),
                      DataIO->AgentGUID(dialog.AgentComboIndex()), dialog.NameEdit->text(), dialog.NinEdit->text(),
                      CommaTextFromLines(MemoLines(dialog.NotesMemo)), fileName);
  FillTaxPayers(fileName);
  bool canSelect = true;
  // The new taxpayer's row is index plus one; the select handler makes it current.
  MCIT_CTP_TaxPayersGridSelectCell(EntityGrid(TDataIO_Type::diotTaxPayer), 0,
                                   DataIO->EntityIndex(TDataIO_Type::diotTaxPayer, fileName) + 1, canSelect);
  UpdateEnabledStates();
}

// ---------------------------------------------------------------------------------------------
// Row actions

namespace {

// The agent combo shows the record's agent when its link names an existing one.
void ShowAgentLink(TEntityDialog &ADialog, const QString &AAgentGUID) {
  // AgentState gives 1 when the link names an existing agent and sets its list index; the combo
  // holds that agent one item further on, so list index 2 shows as item 3. Any other state leaves
  // the dialog's own choice.
  int index = -1;
  if (DataIO->AgentState(AAgentGUID, index) == 1)
    ADialog.AgentCombo->setCurrentIndex(index + 1);
}

} // namespace

// Runs Connect (0), Amend (1) or Delete (2) on a data row of the agents grid. Row n, counted with
// the heading as row 0, is list entry n - 1, whose file name identifies the record for every
// action.
void TMainForm::AgentsGridAction(TGrid *ASender, int AAction, int ARow) {
  if (!DataIO || ASender->Empty() || ARow <= 0)
    return;
  const QString fileName = DataIO->GetFileName(TDataIO_Type::diotAgent, ARow - 1);
  // A row with no file behind it is ignored.
  if (fileName.isEmpty())
    return;
  const QString name = ASender->Cells(0, ARow);
  switch (AAction) {
  // An agent has no agent link of its own, so the link is empty; the tokens go straight into this
  // agent's file. No tax number is passed, and nothing is refreshed afterwards.
  case 0: {
    const QString scope = DataIO->OAuthScope(TDataIO_Type::diotAgent, fileName);
    ConnectWithHMRC(TDataIO_Type::diotAgent, QString(), name, scope,
                    [fileName](const QString &AAccess, const QString &ARefresh) {
                      DataIO->OAuthTokensUpdate(TDataIO_Type::diotAgent, AAccess, ARefresh, fileName);
                    });
    break;
  }
  case 1: {
    // The record is read from its file, not from the grid, so every field appears in the dialog.
    std::unique_ptr<TJson_Agent> agent = DataIO->AgentLoad(fileName);
    if (!agent)
      throw EVornalkError(QStringLiteral("%1 holds no agent.").arg(fileName));
    TEntityDialog dialog(this, TEntityDialog_IO::edioAmend, TDataIO_Type::diotAgent);
    dialog.EnrolledIT->setChecked(agent->EnrolledIT());
    dialog.EnrolledVAT->setChecked(agent->EnrolledVAT());
    dialog.VrnEdit->setText(agent->Vrn());
    dialog.NameEdit->setText(agent->Name());
    SetMemoLines(dialog.AddressMemo, agent->Address());
    SetMemoLines(dialog.NotesMemo, agent->Notes());
    // Item 1 of the Active combo stands for active, item 0 for inactive.
    dialog.ActiveCombo->setCurrentIndex(agent->Active() ? 1 : 0);
    // On cancel nothing is written, and the lists are not refilled.
    if (dialog.exec() == mrCancel)
      return;
    agent->SetEnrolledIT(dialog.EnrolledIT->isChecked());
    agent->SetEnrolledVAT(dialog.EnrolledVAT->isChecked());
    agent->SetVrn(dialog.VrnEdit->text());
    agent->SetName(dialog.NameEdit->text());
    agent->SetAddress(CommaTextFromLines(MemoLines(dialog.AddressMemo)));
    agent->SetNotes(CommaTextFromLines(MemoLines(dialog.NotesMemo)));
    agent->SetActive(dialog.ActiveCombo->currentIndex() == 1);
    // Saved under the same file name, so the record keeps its place and its row.
    DataIO->AgentSave(*agent, fileName);
    FillAgentsGrid(fileName);
    // The agent's name shows in the other two lists.
    FillTaxPayers(DataIO->GetFileName(TDataIO_Type::diotTaxPayer, DataIO->TaxPayerIndex()));
    FillBusinesses(DataIO->GetFileName(TDataIO_Type::diotBusiness, DataIO->BusinessIndex()));
    break;
  }
  case 2:
    // Nothing is deleted unless the user answers Yes.
    if (!ConfirmDelete(TDataIO_Type::diotAgent, name))
      return;
    DataIO->AgentDelete(fileName);
    // After a delete no agent row is chosen.
    FillAgentsGrid(QString());
    UpdateEnabledStates();
    // Records that named the deleted agent are listed again with the store's current link text.
    FillTaxPayers(DataIO->GetFileName(TDataIO_Type::diotTaxPayer, DataIO->TaxPayerIndex()));
    FillBusinesses(DataIO->GetFileName(TDataIO_Type::diotBusiness, DataIO->BusinessIndex()));
    break;
  default:
    break;
  }
}

// Connect, Amend or Delete on a row of the businesses grid; row n is list entry n - 1.
void TMainForm::BusinessesGridAction(TGrid *ASender, int AAction, int ARow) {
  if (!DataIO || ASender->Empty() || ARow <= 0)
    return;
  const QString fileName = DataIO->GetFileName(TDataIO_Type::diotBusiness, ARow - 1);
  if (fileName.isEmpty())
    return;
  const QString name = ASender->Cells(0, ARow);
  switch (AAction) {
  case 0: {
    const QString scope = DataIO->OAuthScope(TDataIO_Type::diotBusiness, fileName);
    // The VAT agent link decides where StoreEntityTokens writes the pair.
    const QString link = DataIO->GetAgentGUID(TMTD_Type::mtdVAT, fileName);
    const std::unique_ptr<TJson_Business> business = DataIO->BusinessLoad(fileName);
    if (!business)
      throw EVornalkError(QStringLiteral("%1 holds no business.").arg(fileName));
    // The pair goes to the linked agent when it exists, otherwise to this business's file.
    const auto store = [this, link, fileName](const QString &AAccess, const QString &ARefresh) {
      StoreEntityTokens(TDataIO_Type::diotBusiness, link, AAccess, ARefresh, fileName);
    };
    // The VRN passed is this row's, which need not be the current business's; a refused or failed
    // connection leaves the screen as it is.
    if (!ConnectWithHMRC(TDataIO_Type::diotBusiness, link, name, scope, store, business->Vrn()))
      return;
    // After connecting, the current screen is reloaded.
    RefreshCurrentScreen();
    break;
  }
  case 1: {
    std::unique_ptr<TJson_Business> business = DataIO->BusinessLoad(fileName);
    if (!business)
      throw EVornalkError(QStringLiteral("%1 holds no business.").arg(fileName));
    TEntityDialog dialog(this, TEntityDialog_IO::edioAmend, TDataIO_Type::diotBusiness);
    dialog.VrnEdit->setText(business->Vrn());
    dialog.NameEdit->setText(business->Name());
    SetMemoLines(dialog.AddressMemo, business->Address());
    SetMemoLines(dialog.NotesMemo, business->Notes());
    ShowAgentLink(dialog, business->AgentGUID());
    dialog.ActiveCombo->setCurrentIndex(business->Active() ? 1 : 0);
    if (dialog.exec() == mrCancel)
      return;
    business->SetVrn(dialog.VrnEdit->text());
    business->SetName(dialog.NameEdit->text());
    business->SetAddress(CommaTextFromLines(MemoLines(dialog.AddressMemo)));
    business->SetNotes(CommaTextFromLines(MemoLines(dialog.NotesMemo)));
    // The dialog's agent choice becomes the stored link; AgentComboIndex maps the combo item to
    // the store's agent list.
    business->SetAgentGUID(DataIO->AgentGUID(dialog.AgentComboIndex()));
    business->SetActive(dialog.ActiveCombo->currentIndex() == 1);
    DataIO->BusinessSave(*business, fileName);
    // The amended business keeps its row, since its file name is unchanged.
    FillBusinesses(fileName);
    // The store has read the current business again: its number may have changed.
    Find<QLabel>("MCVAT_BusinessVrn")
        ->setText(DataIO->Business() ? DataIO->Business()->Vrn() : QString());
    break;
  }
  case 2:
    if (!ConfirmDelete(TDataIO_Type::diotBusiness, name))
      return;
    // The refill and the combo change come after the delete, so neither lists the removed record.
    DataIO->BusinessDelete(fileName);
    FillBusinesses(QString());
    // Passing the combo as sender makes the grid row follow whatever business the store now has
    // current, clears the VAT screen and, when there is none, turns the highlight off.
    MCVAT_BusinessComboChange(MCVAT_BusinessCombo);
    break;
  default:
    break;
  }
}

// Connect, Amend or Delete on a row of the taxpayers grid; row n is list entry n - 1.
void TMainForm::TaxPayersGridAction(TGrid *ASender, int AAction, int ARow) {
  if (!DataIO || ASender->Empty() || ARow <= 0)
    return;
  const QString fileName = DataIO->GetFileName(TDataIO_Type::diotTaxPayer, ARow - 1);
  if (fileName.isEmpty())
    return;
  const QString name = ASender->Cells(0, ARow);
  switch (AAction) {
  case 0: {
    const QString scope = DataIO->OAuthScope(TDataIO_Type::diotTaxPayer, fileName);
    // The Income Tax agent link decides where the pair is stored.
    const QString link = DataIO->GetAgentGUID(TMTD_Type::mtdIT, fileName);
    const std::unique_ptr<TJson_TaxPayer> taxPayer = DataIO->TaxPayerLoad(fileName);
    if (!taxPayer)
      throw EVornalkError(QStringLiteral("%1 holds no taxpayer.").arg(fileName));
    // The pair goes to the linked agent when it exists, otherwise to this taxpayer's file.
    const auto store = [this, link, fileName](const QString &AAccess, const QString &ARefresh) {
      StoreEntityTokens(TDataIO_Type::diotTaxPayer, link, AAccess, ARefresh, fileName);
    };
    // The NIN passed is this row's, not the current taxpayer's.
    if (!ConnectWithHMRC(TDataIO_Type::diotTaxPayer, link, name, scope, store, taxPayer->Nin()))
      return;
    RefreshCurrentScreen();
    break;
  }
  case 1: {
    std::unique_ptr<TJson_TaxPayer> taxPayer = DataIO->TaxPayerLoad(fileName);
    if (!taxPayer)
      throw EVornalkError(QStringLiteral("%1 holds no taxpayer.").arg(fileName));
    TEntityDialog dialog(this, TEntityDialog_IO::edioAmend, TDataIO_Type::diotTaxPayer);
    dialog.NinEdit->setText(taxPayer->Nin());
    dialog.NameEdit->setText(taxPayer->Name());
    SetMemoLines(dialog.AddressMemo, taxPayer->Address());
    SetMemoLines(dialog.NotesMemo, taxPayer->Notes());
    ShowAgentLink(dialog, taxPayer->AgentGUID());
    dialog.ActiveCombo->setCurrentIndex(taxPayer->Active() ? 1 : 0);
    if (dialog.exec() == mrCancel)
      return;
    taxPayer->SetNin(dialog.NinEdit->text());
    taxPayer->SetName(dialog.NameEdit->text());
    taxPayer->SetAddress(CommaTextFromLines(MemoLines(dialog.AddressMemo)));
    taxPayer->SetNotes(CommaTextFromLines(MemoLines(dialog.NotesMemo)));
    // The dialog's agent choice becomes the taxpayer's stored link.
    taxPayer->SetAgentGUID(DataIO->AgentGUID(dialog.AgentComboIndex()));
    taxPayer->SetActive(dialog.ActiveCombo->currentIndex() == 1);
    DataIO->TaxPayerSave(*taxPayer, fileName);
    FillTaxPayers(fileName);
    // The label shows the store's current taxpayer's NIN, which may be the record just amended.
    Find<QLabel>("MCIT_TaxPayerNin")
        ->setText(DataIO->TaxPayer() ? DataIO->TaxPayer()->Nin() : QString());
    break;
  }
  case 2:
    if (!ConfirmDelete(TDataIO_Type::diotTaxPayer, name))
      return;
    DataIO->TaxPayerDelete(fileName);
    FillTaxPayers(QString());
    // With the combo as sender the grid row follows the store's current taxpayer after the delete.
    MCIT_TaxPayerComboChange(MCIT_TaxPayerCombo);
    break;
  default:
    break;
  }
}

// ---------------------------------------------------------------------------------------------
// Connecting with HMRC

void TMainForm::StoreEntityTokens(TDataIO_Type ADataType, const QString &AAgentGUID, const QString &AAccessToken,
                                  const QString &ARefreshToken, const QString &AFileName) {
  int agentIndex = -1;
  if (DataIO->AgentState(AAgentGUID, agentIndex) == 1)
    DataIO->OAuthTokensUpdate(TDataIO_Type::diotAgent, AAccessToken, ARefreshToken,
                              DataIO->GetFileName(TDataIO_Type::diotAgent, agentIndex));
  else
    DataIO->OAuthTokensUpdate(ADataType, AAccessToken, ARefreshToken, AFileName);
}

// Runs the HMRC sign-in dialog and, on success, tells the user whose connection was made. Returns
// false when the dialog gives no pair, so callers skip their refresh; returns true after the
// message.
bool TMainForm::ConnectWithHMRC(TDataIO_Type ADataType, const QString &AAgentGUID, const QString &AName,
                                const QString &AScope, const TOAuthStore &AStore, const QString &ATaxNumber) {
  // The dialog tests the new pair with this record's own number, not the selected record's: a row
  // connected from a page need not be the current business or taxpayer. It stores the pair before
  // it closes, so that the message below (or a close of the program while it is open) comes after.
  QString access, refresh;
  if (!ShowOAuthDialog(ADataType, AScope, access, refresh, AName, ATaxNumber, AStore))
    return false;
  // \r breaks the message onto a second line.
  const QString agentText = QStringLiteral(
      "Vornalk has connected with HMRC for all taxpayers and businesses \rassociated with the agent, %1");
  QString text;
  // An agent names itself; a record with an agent link names that agent; an unlinked record names
  // its own lower-cased kind and name.
  if (ADataType == TDataIO_Type::diotAgent)
    text = agentText.arg(AName);
  else if (!AAgentGUID.isEmpty())
    text = agentText.arg(DataIO ? DataIO->AgentScreenName(AAgentGUID) : QStringLiteral("None"));
  else
    text = QStringLiteral("Vornalk has connected with HMRC for the %1, %2")
               .arg(DataIOTypeName(ADataType).toLower(), AName);
  ShowMessageBox(this, EndSentence(text), TGenericInformationDialog_Type::gidtInformation, {mbOK}, {}, mbOK, mbOK,
                 QStringLiteral("Connected with HMRC"));
  return true;
}

// Asks before a delete; returns true only for Yes, and No is both the default and the escape
// answer.
bool TMainForm::ConfirmDelete(TDataIO_Type ADataType, const QString &AName) {
  const QString kind = DataIOTypeName(ADataType);
  QString text = QStringLiteral("Are you sure you want to delete the %1, %2?").arg(kind.toLower(), AName);
  // The agent warning goes in front of the question.
  if (ADataType == TDataIO_Type::diotAgent)
    text = QStringLiteral("Deleting an agent removes the agent from all businesses or\rtaxpayers that have it "
                          "selected.\r\r") +
           text;
  // The button hints are looked up under Delete followed by the kind's name, then _Button_Yes or
  // _Button_No.
  const QString prefix = QStringLiteral("Delete") + kind;
  QStringList hints;
  hints << MainFormHint(prefix + QStringLiteral("_Button_Yes")) << MainFormHint(prefix + QStringLiteral("_Button_No"));
  return ShowMessageBox(this, text, TGenericInformationDialog_Type::gidtQuery, {mbYes, mbNo}, hints, mbNo, mbNo,
                        QStringLiteral("Delete ") + kind) == mrYes;
}

// A connection counts only when the current record's access and refresh tokens are both non-empty.
// With AAsk set, a missing one brings up the not-connected notice naming the current taxpayer or
// business, or no name when there is none.
bool TMainForm::CheckConnected(TMTD_Type AMTDType, bool AAsk) {
  if (!DataIO)
    return false;
  const std::pair<QString, QString> tokens = DataIO->OAuthTokens(AMTDType);
  bool connected = !tokens.first.isEmpty() && !tokens.second.isEmpty();
  if (!connected && AAsk) {
    QString name;
    if (AMTDType == TMTD_Type::mtdIT)
      name = DataIO->TaxPayer() ? DataIO->TaxPayer()->Name() : QString();
    else
      name = DataIO->Business() ? DataIO->Business()->Name() : QString();
    ShowNotConnectedWithHMRC(this, AMTDType, name);
  }
  return connected;
}

// Connects the store's current business (VAT) or current taxpayer (any other type), doing nothing
// when there is no such record.
void TMainForm::ConnectCurrentEntity(TMTD_Type AMTDType) {
  if (!DataIO)
    return;
  QString agentGUID, name, taxNumber;
  TDataIO_Type type;
  if (AMTDType == TMTD_Type::mtdVAT) {
    if (!DataIO->Business())
      return;
    agentGUID = DataIO->Business()->AgentGUID();
    name = DataIO->Business()->Name();
    taxNumber = DataIO->Business()->Vrn();
    type = TDataIO_Type::diotBusiness;
  } else {
    if (!DataIO->TaxPayer())
      return;
    agentGUID = DataIO->TaxPayer()->AgentGUID();
    name = DataIO->TaxPayer()->Name();
    taxNumber = DataIO->TaxPayer()->Nin();
    type = TDataIO_Type::diotTaxPayer;
  }
  // The pair is stored by tax type, through the store's own choice of file, not by a file name
  // chosen here.
  const auto store = [AMTDType](const QString &AAccess, const QString &ARefresh) {
    DataIO->OAuthTokensUpdate(AMTDType, AAccess, ARefresh);
  };
  // The scope is the store's for this tax type, not for one file.
  if (!ConnectWithHMRC(type, agentGUID, name, DataIO->OAuthScope(AMTDType), store, taxNumber))
    return;
  RefreshCurrentScreen();
}
