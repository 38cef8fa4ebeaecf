/*
 * Shows one late VAT payment or submission penalty, picked by index from a penalties JSON text
 * parsed in the base constructor. The base builds the details columns, the appeal grid, the totals
 * columns and the documents grid. Each descendant makes its own grid and hands it to SetOwnGrid,
 * which docks all sections in order; it then adds its detail pairs in FormCreate. LayoutContent
 * sizes columns and grids on watched resizes and on each show. After the first show, the financial
 * details are fetched by charge reference into the totals and the documents grid, whose action
 * opens a document's line items.
 */
#include "vat/CVAT_PenaltyForm.h"

#include "vat/CVAT_PenaltyLineItemsForm.h"

#include "framework/CApplication.h"
#include "framework/CGrid.h"
#include "framework/CImage.h"
#include "framework/CPanel.h"
#include "framework/CShared_Window.h"
#include "framework/CWebLinks.h"
#include "online/CMTD_VAT.h"
#include "records/CDataIO.h"
#include "records/CGlobal.h"
#include "records/CJson_Business.h"
#include "records/CObscuredStrings.h"

#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QShowEvent>

namespace {

// The rules drawn between sections by NewRule take this colour.
const unsigned KAccentColor = 0x8C9201; // red 1, green 146, blue 140
// The grey of every caption made by AddPair.
const QColor KCaptionGrey(128, 128, 128);
// These sizes set both the docking margins and the height sums in LayoutContent, so a change to
// one must be matched in the other.
const int KRuleHeight = 2;
const int KHeadingHeight = 24;
const int KValueHeight = 18;
const int KDetailGap = 10;  // between a value and the caption of the row below
const int KColumnGap = 8;   // between a column's texts and the next column
const int KPairsTop = 6;    // above the first row of captions
const int KSectionGap = 16;
// The smallest height of each of the three grids: the title row and three data rows.
const int KMinGridHeight = 4 * 25 + 2;

// Every date in the details and grids passes through here: the ISO 8601 text is read by
// ISO8601ToDateOrZero and shown by DateText.
QString IsoDateText(const QString &AIso) { return DateText(ISO8601ToDateOrZero(AIso)); }

// Empty without DataIO or a current business, so the window title still forms, ending in "for ".
QString BusinessName() { return DataIO && DataIO->Business() ? DataIO->Business()->Name() : QString(); }

// Empty without DataIO; shown on the left of the information line.
QString BusinessNameVrn() { return DataIO ? DataIO->BusinessNameVrn() : QString(); }

// Empty when ObscuredStrings does not exist, which leaves the Close button without a tooltip.
QString Hint(const char *AKey) {
  return ObscuredStrings ? ObscuredStrings->GetHint(QString::fromLatin1(AKey)) : QString();
}

// Makes the appeal and documents grids; the descendants' own grids get the same wheel setting in
// SetOwnGrid.
TGrid *NewGrid(QWidget *AParent, const QString &AName) {
  auto *grid = new TGrid(AParent, AName);
  // The wheel scrolls the window's content, not the grid.
  grid->SetUseMouseWheel(false);
  return grid;
}

// A caption over its value, as one block of the details columns. The block's height (the row
// pitch) and the caption's are set when the columns are laid out.
QLabel *AddPair(TPanel *AColumn, const QString &ACaption, const QString &AValueName, int APixelSize) {
  // Names follow AValueName, as in "StatusValuePair" and "StatusValueCaption". LayoutPairs takes
  // each column's direct TPanel children as its blocks and a block's first direct QLabel child as
  // its caption, so the caption is created before the value.
  auto *block = new TPanel(AColumn, AValueName + QStringLiteral("Pair"));
  QLabel *caption = NewLabel(block, AValueName + QStringLiteral("Caption"), 13, KCaptionGrey, ACaption);
  caption->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // A caption wider than its column takes a second line rather than running into the next one.
  caption->setWordWrap(true);
  QLabel *value = NewLabel(block, AValueName, APixelSize);
  // LayoutPairs adds this fixed height into every row pitch.
  value->setFixedHeight(KValueHeight);
  // The value can be selected with the mouse and copied.
  value->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // The right margin keeps the texts off the next column; LayoutPairs measures captions at the
  // column width less this same gap.
  block->Dock()->Add(caption, TAlign::alTop, QMargins(0, 0, KColumnGap, 0));
  block->Dock()->Add(value, TAlign::alTop, QMargins(0, 0, KColumnGap, 0));
  // Blocks stack in the order of the AddPair calls, so that order is the row order across columns.
  AColumn->Dock()->Add(block, TAlign::alTop);
  return value;
}

// Lays the caption/value blocks of AColumns out in rows: block i of every column starts at the
// same height, so the captions of a row are in line, each value sits right under its caption, and a
// row is as tall as its tallest caption (two lines where a caption has two) with the same gap
// before the next row. Returns the height of all rows.
int LayoutPairs(const QList<TPanel *> &AColumns, int AColumnWidth) {
  // qMax keeps the measuring width positive: before the first layout a column may be 0 wide, which
  // gives -8, raised to 1.
  const int textWidth = qMax(1, AColumnWidth - KColumnGap);
  QList<QList<TPanel *>> blocks;
  qsizetype rows = 0;
  for (TPanel *column : AColumns) {
    blocks.append(column->findChildren<TPanel *>(QString(), Qt::FindDirectChildrenOnly));
    // The row count is the longest column's: the payment details' 6, 6, 6 and 3 blocks give 6
    // rows, and the short fourth column is skipped from row 3 on.
    rows = qMax(rows, blocks.last().size());
  }
  int height = 0;
  for (qsizetype row = 0; row < rows; ++row) {
    int captionHeight = 0;
    for (const QList<TPanel *> &column : blocks) {
      if (row >= column.size())
        continue;
      QLabel *caption = column[row]->findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly).value(0);
      // Measured with the caption's font at the width its column gives it.
      const int h = caption->fontMetrics()
                        .boundingRect(QRect(0, 0, textWidth, 1000), Qt::AlignLeft | Qt::TextWordWrap, caption->text())
                        .height();
      // h counts every line, so an explicit "\n" (as in "1st penalty lower rate\ncalculation
      // amount") or a wrap at the column width makes it taller. The caption is fixed to that
      // height so that the value sits just under it.
      caption->setFixedHeight(h);
      captionHeight = qMax(captionHeight, h);
    }
    // Worked: if a row's tallest caption is 16 pixels high, the pitch is 16 + 18 + 10 = 44.
    const int pitch = captionHeight + KValueHeight + KDetailGap;
    // Each block of the row gets the full pitch, so the next row's captions line up even where
    // this column's caption is shorter.
    for (const QList<TPanel *> &column : blocks)
      if (row < column.size())
        column[row]->setFixedHeight(pitch);
    height += pitch;
  }
  // Callers add the heading and KPairsTop above this sum.
  return height;
}

// The first three columns are docked left and given a fixed quarter width by LayoutContent; the
// fourth is docked to the client area and takes what remains.
TPanel *NewColumn(TPanel *AParent, const QString &AName, TAlign AAlign) {
  auto *column = new TPanel(AParent, AName);
  // A little air between a section's heading and its first captions.
  AParent->Dock()->Add(column, AAlign, QMargins(0, KPairsTop, 0, 0));
  return column;
}

} // namespace

// Worked: 7.5 gives "7.50", then "7.5", then "7.5%"; 2.0 gives "2.00", then "2.", then "2%".
QString PenaltyRateText(TMoney ARate) {
  // Rates come as small decimals (2.0, 7.5): two places at most, trailing zeros dropped.
  QString text = QString::number(double(ARate), 'f', 2);
  // Zeros are dropped only after a decimal point; without this check a text such as "100" would
  // lose real digits.
  if (text.contains(QLatin1Char('.'))) {
    while (text.endsWith(QLatin1Char('0')))
      text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
      text.chop(1);
  }
  // A small negative rate rounds to "-0.00", which the stripping turns into "-0"; it is shown as
  // "0%".
  if (text == QLatin1String("-0"))
    text = QStringLiteral("0");
  return text + QLatin1Char('%');
}

// ---------------------------------------------------------------------------------------------
// The base penalty window

TVAT_PenaltyForm::TVAT_PenaltyForm(QWidget *AOwner, const QString &APenaltiesContent, int APenaltyIndex,
                                   TVAT_PenaltyForm_Type APenaltyType)
    : TFormStyle_Form1(AOwner, true, true), FPenaltyType(APenaltyType),
      FPenalties(TJson_VAT_Penalties::FromJsonString(APenaltiesContent)), FPenaltyIndex(APenaltyIndex) {
  // The scroll box's content widget, cast to TPanel; every section below the details is docked
  // into its layout.
  auto *inner = static_cast<TPanel *>(Form1ContentScrollBox->widget());

  // The penalty's details: four columns of caption/value pairs, under their own heading.
  PDPanel = Form1ContentDetailsPanel;
  PDPanel->SetColor(QColor());
  PDPanel->SetFlatBorder(false);
  // The heading's fixed height is counted again in LayoutContent's detailsHeight.
  PDLabel = NewLabel(PDPanel, QStringLiteral("PDLabel"), 16, {}, QStringLiteral("Penalty Details"));
  PDLabel->setFixedHeight(KHeadingHeight);
  PDPanel->Dock()->Add(PDLabel, TAlign::alTop);
  // The columns stay empty here; the descendant's FormCreate fills them with AddDetail.
  PDPanel1 = NewColumn(PDPanel, QStringLiteral("PDPanel1"), TAlign::alLeft);
  PDPanel2 = NewColumn(PDPanel, QStringLiteral("PDPanel2"), TAlign::alLeft);
  PDPanel3 = NewColumn(PDPanel, QStringLiteral("PDPanel3"), TAlign::alLeft);
  PDPanel4 = NewColumn(PDPanel, QStringLiteral("PDPanel4"), TAlign::alClient);

  // The sections below the details are docked by SetOwnGrid, after the descendant's own grid.
  AppealInfoGrid = NewGrid(inner, QStringLiteral("AppealInfoGrid"));
  AppealInfoGrid->SetColumns({QStringLiteral(" Status"), QStringLiteral(" Level")}, {KGridAlignLeft, KGridAlignLeft},
                             {50, 50}, {}, {}, -1, {0, 1}, nullptr, nullptr);
  // Rows are added in FormCreate, one per appeal of the chosen penalty.
  AppealInfoGrid->Clear();

  // The totals: seven caption/value pairs over four columns, laid out like the details. Their
  // values are emptied in FormCreate and set in WMAfterShow.
  FDPanel = new TPanel(inner, QStringLiteral("FDPanel"));
  FDPanel1 = NewColumn(FDPanel, QStringLiteral("FDPanel1"), TAlign::alLeft);
  FDPanel2 = NewColumn(FDPanel, QStringLiteral("FDPanel2"), TAlign::alLeft);
  FDPanel3 = NewColumn(FDPanel, QStringLiteral("FDPanel3"), TAlign::alLeft);
  FDPanel4 = NewColumn(FDPanel, QStringLiteral("FDPanel4"), TAlign::alClient);
  FDOverdueValue = AddPair(FDPanel1, QStringLiteral("Overdue"), QStringLiteral("FDOverdueValue"), 13);
  FDClearedValue = AddPair(FDPanel1, QStringLiteral("Cleared"), QStringLiteral("FDClearedValue"), 13);
  FDNotYetDueValue = AddPair(FDPanel2, QStringLiteral("Not yet due"), QStringLiteral("FDNotYetDueValue"), 13);
  FDAccPostedInterestValue =
      AddPair(FDPanel2, QStringLiteral("Account posted interest"), QStringLiteral("FDAccPostedInterestValue"), 13);
  FDBalanceValue = AddPair(FDPanel3, QStringLiteral("Balance"), QStringLiteral("FDBalanceValue"), 13);
  FDAccAccruingInterestValue =
      AddPair(FDPanel3, QStringLiteral("Account accruing interest"), QStringLiteral("FDAccAccruingInterestValue"), 13);
  FDCreditValue = AddPair(FDPanel4, QStringLiteral("Credit"), QStringLiteral("FDCreditValue"), 13);

  // The documents grid. Its rows come from WMAfterShow, numbered from 1, and the action column's
  // "View Line Items" runs ViewLineItems with the row it is given.
  FinancialDetailsGrid = NewGrid(inner, QStringLiteral("FinancialDetailsGrid"));
  FinancialDetailsGrid->SetColumns(
      {QStringLiteral("#"), QStringLiteral("Posted"), QStringLiteral("Issued"), QStringLiteral("Interest Posted "),
       QStringLiteral("Interest Accruing "), QStringLiteral("Total "), QStringLiteral("Cleared "),
       QStringLiteral("Outstanding "), QStringLiteral("Action")},
      {KGridAlignCentre, KGridAlignCentre, KGridAlignCentre, KGridAlignRight, KGridAlignRight, KGridAlignRight,
       KGridAlignRight, KGridAlignRight, KGridAlignCentre},
      {3, 11, 11, 13.5, 14.5, 11, 11, 12, 12}, {QStringLiteral("View Line Items")},
      {QStringLiteral("Opens the Line Items window.")}, 8, {0, 1, 2, 3, 4, 5, 6, 7},
      [this](TGrid *ASender, int AAction, int ARow) { ViewLineItems(ASender, AAction, ARow); }, nullptr);
  FinancialDetailsGrid->Clear();

  // The three grids share the content's height: laid out whenever the content changes size.
  inner->installEventFilter(this);
  // Their resizes also rerun LayoutContent, since the column width, and so each caption's
  // wrapping, follows the details panel's width.
  PDPanel->installEventFilter(this);
  FDPanel->installEventFilter(this);

  Form1ButtonOk->setVisible(false);
  Form1ButtonOk->setDefault(false);
  // With OK hidden, Close becomes the default button.
  Form1ButtonClose->setDefault(true);
  setMinimumSize(834, 441);
  SetClientSize(834, 441, false);
}

TVAT_PenaltyForm::~TVAT_PenaltyForm() = default;

// The rule's margins are 16 above, 4 below and 8 on the right; LayoutContent's sectionHead counts
// the 16, the 2-pixel height and the 4.
TPanel *TVAT_PenaltyForm::NewRule(const QString &AName) {
  auto *inner = static_cast<TPanel *>(Form1ContentScrollBox->widget());
  auto *rule = new TPanel(inner, AName);
  rule->setFixedHeight(KRuleHeight);
  rule->SetColor(TColorToQColor(KAccentColor));
  inner->Dock()->Add(rule, TAlign::alTop, QMargins(0, KSectionGap, 8, 4));
  return rule;
}

// Its fixed height and 4-pixel bottom margin make up the rest of sectionHead in LayoutContent.
QLabel *TVAT_PenaltyForm::NewHeading(const QString &AText, const QString &AName) {
  auto *inner = static_cast<TPanel *>(Form1ContentScrollBox->widget());
  QLabel *heading = NewLabel(inner, AName, 16, {}, AText);
  heading->setFixedHeight(KHeadingHeight);
  inner->Dock()->Add(heading, TAlign::alTop, QMargins(0, 0, 8, 4));
  return heading;
}

void TVAT_PenaltyForm::SetOwnGrid(const QString &AHeading, TGrid *AGrid) {
  // The sections below the details, top down: the own grid, the appeal information, the totals and
  // the documents, which take the rest of the height.
  TDockLayout *dock = static_cast<TPanel *>(Form1ContentScrollBox->widget())->Dock();
  NewRule(QStringLiteral("OwnGridRule"));
  NewHeading(AHeading, QStringLiteral("OwnGridLabel"));
  // FOwnGrid stays null until this call, and LayoutContent leaves the own grid alone while it is
  // null.
  FOwnGrid = AGrid;
  // The descendant built this grid with new TGrid, so it is given here the wheel setting that
  // NewGrid gives the others.
  FOwnGrid->SetUseMouseWheel(false);
  dock->Add(FOwnGrid, TAlign::alTop, QMargins(0, 0, 8, 0));
  NewRule(QStringLiteral("AppealInfoRule"));
  NewHeading(QStringLiteral("Appeal Information"), QStringLiteral("AppealInfoLabel"));
  dock->Add(AppealInfoGrid, TAlign::alTop, QMargins(0, 0, 8, 0));
  NewRule(QStringLiteral("FDTotalsRule"));
  NewHeading(QStringLiteral("Financial Details | Totals"), QStringLiteral("FDTotalsLabel"));
  dock->Add(FDPanel, TAlign::alTop, QMargins(0, 0, 8, 0));
  NewRule(QStringLiteral("FDDocumentsRule"));
  NewHeading(QStringLiteral("Financial Details | Documents"), QStringLiteral("FDDocumentsLabel"));
  // Only the documents grid fills the client area, so it takes whatever height the other sections
  // leave.
  dock->Add(FinancialDetailsGrid, TAlign::alClient, QMargins(0, 0, 8, 0));
}

// Every detail value uses 13-pixel text; each call adds a block under those already in AColumn.
QLabel *TVAT_PenaltyForm::AddDetail(TPanel *AColumn, const QString &ACaption, const QString &AValueName) {
  return AddPair(AColumn, ACaption, AValueName, 13);
}

// Null when the JSON did not parse, when the window is for a submission penalty, or when the index
// is outside the list; otherwise it points into FPenalties.
const TJson_VAT_LatePaymentPenalty_Details *TVAT_PenaltyForm::PaymentPenalty() const {
  if (!FPenalties || FPenaltyType != TVAT_PenaltyForm_Type::vpftPayment || FPenaltyIndex < 0 ||
      size_t(FPenaltyIndex) >= FPenalties->FLatePaymentPenalty.FDetails.size())
    return nullptr;
  return &FPenalties->FLatePaymentPenalty.FDetails[size_t(FPenaltyIndex)];
}

// The submission counterpart: null in the same cases, with the type and the list swapped.
const TJson_VAT_LateSubmissionPenalty_Details *TVAT_PenaltyForm::SubmissionPenalty() const {
  if (!FPenalties || FPenaltyType != TVAT_PenaltyForm_Type::vpftSubmission || FPenaltyIndex < 0 ||
      size_t(FPenaltyIndex) >= FPenalties->FLateSubmissionPenalty.FDetails.size())
    return nullptr;
  return &FPenalties->FLateSubmissionPenalty.FDetails[size_t(FPenaltyIndex)];
}

// Descendants call this first and add their details afterwards, so the LayoutContent at its end
// runs before those details exist; showEvent lays them out again.
void TVAT_PenaltyForm::FormCreate() {
  TFormStyle_Form1::FormCreate();
  const QString kind =
      FPenaltyType == TVAT_PenaltyForm_Type::vpftPayment ? QStringLiteral("Payment") : QStringLiteral("Submission");
  // For example, "Late VAT Payment Penalty for " followed by the business name.
  setWindowTitle(QStringLiteral("Late VAT %1 Penalty for %2").arg(kind, BusinessName()));
  Form1LabelTitleRight->setText(QString());
  Form1LabelInformationLeft->setText(BusinessNameVrn());
  Form1LabelInformationRight->setText(QString());
  Form1ContentDetailsLabelPanel->setVisible(false);
  Form1ButtonOk->setVisible(false);
  // The window opens scrolled to the top.
  Form1ContentScrollBox->verticalScrollBar()->setValue(0);

  const std::vector<TJson_VAT_Penalties_AppealInformation> *appeals = nullptr;
  // At most one lookup succeeds, since each checks the window's type; with neither, the appeal
  // grid stays empty.
  if (const auto *p = PaymentPenalty())
    appeals = &p->FAppealInformation;
  else if (const auto *s = SubmissionPenalty())
    appeals = &s->FAppealInformation;
  if (appeals)
    for (const TJson_VAT_Penalties_AppealInformation &a : *appeals)
      AppealInfoGrid->AddRow({a.FAppealStatus, a.FAppealLevel});

  // The totals stay blank until WMAfterShow fills them, and remain blank if the fetch does not
  // happen or fails.
  for (QLabel *total : {FDOverdueValue, FDClearedValue, FDNotYetDueValue, FDAccPostedInterestValue, FDBalanceValue,
                        FDAccAccruingInterestValue, FDCreditValue})
    total->setText(QString());
  LayoutContent();
}

void TVAT_PenaltyForm::showEvent(QShowEvent *AEvent) {
  // The descendant's details are in place by now: their rows are laid out before the first paint.
  LayoutContent();
  TFormStyle_Form1::showEvent(AEvent);
  // The financial details are fetched once, after the window is on screen; a window coming back
  // from being minimised asks nothing again.
  if (!AEvent->spontaneous() && !FAfterShowDone) {
    FAfterShowDone = true;
    PostMessageTo(this, WM_AFTER_SHOW);
  }
}

bool TVAT_PenaltyForm::event(QEvent *AEvent) {
  // The after-show event is consumed here and not passed to the base.
  if (AEvent->type() == QEvent::Type(WM_AFTER_SHOW)) {
    RunGuarded([this] { WMAfterShow(); });
    return true;
  }
  return TFormStyle_Form1::event(AEvent);
}

bool TVAT_PenaltyForm::eventFilter(QObject *AWatched, QEvent *AEvent) {
  // Any resize of the content, details or totals panel lays out the whole content again; the base
  // filter still decides the result.
  if (AEvent->type() == QEvent::Resize)
    LayoutContent();
  return TFormStyle_Form1::eventFilter(AWatched, AEvent);
}

void TVAT_PenaltyForm::LayoutContent() {
  // The details and totals columns: the first three a quarter of the width each, the fourth the
  // rest (it is docked to take it).
  const int quarter = PDPanel->width() / 4;
  for (TPanel *column : {PDPanel1, PDPanel2, PDPanel3, FDPanel1, FDPanel2, FDPanel3})
    column->setFixedWidth(quarter);
  // The details section's height is the heading, the top gap and all caption rows, so nothing is
  // left empty under the last row.
  const int detailsHeight = KHeadingHeight + KPairsTop + LayoutPairs({PDPanel1, PDPanel2, PDPanel3, PDPanel4}, quarter);
  PDPanel->setFixedHeight(detailsHeight);
  const int totalsHeight = KPairsTop + LayoutPairs({FDPanel1, FDPanel2, FDPanel3, FDPanel4}, quarter);
  FDPanel->setFixedHeight(totalsHeight);

  // The own grid, the appeal grid and the documents grid share what the fixed sections leave.
  auto *inner = static_cast<TPanel *>(Form1ContentScrollBox->widget());
  // Worked: sectionHead is 16 + 2 + 4 + 24 + 4 = 50 for each of the four rule-and-heading pairs
  // that SetOwnGrid docks.
  const int sectionHead = KSectionGap + KRuleHeight + 4 + KHeadingHeight + 4;
  // So fixed is 14 + detailsHeight + 200 + totalsHeight.
  const int fixed = KRuleHeight + 4 + 8 + detailsHeight + 4 * sectionHead + totalsHeight;
  // The content is never made shorter than fixed + 306, that is, three grids of 102 each.
  inner->setMinimumHeight(fixed + 3 * KMinGridHeight);
  // Worked: content 900 high with fixed 600 gives 300 / 3 = 100, raised to 102.
  const int h = qMax(KMinGridHeight, (inner->height() - fixed) / 3);
  FGridHeight = h;
  if (FOwnGrid)
    FOwnGrid->setFixedHeight(FGridHeight);
  // Only the own and appeal grids get this height; the documents grid is docked to the client area
  // and takes the rest.
  AppealInfoGrid->setFixedHeight(FGridHeight);
}

void TVAT_PenaltyForm::WMAfterShow() {
  // The window is painted now, before the request below runs.
  repaint();
  QString chargeReference;
  if (const auto *p = PaymentPenalty())
    chargeReference = p->FPenaltyChargeReference;
  else if (const auto *s = SubmissionPenalty())
    chargeReference = s->FChargeReference;
  // No charge reference or no business means no request: the totals stay blank and the documents
  // grid stays empty.
  if (chargeReference.isEmpty() || !DataIO || !DataIO->Business())
    return;
  // The stored VAT access and refresh tokens go with the request.
  const auto [accessToken, refreshToken] = DataIO->OAuthTokens(TMTD_Type::mtdVAT);
  QString response;
  int status = 0;
  // On failure the method returns with the totals blank and no documents; response and status are
  // left unread.
  if (!MTD_VAT_FinancialDetails(accessToken, refreshToken, DataIO->Business()->Vrn(), chargeReference, response,
                                status))
    return;
  FFinancialDetails = TJson_VAT_FinancialDetails::FromJsonString(response);
  // An answer that yields no object reads as zero totals and no documents.
  if (!FFinancialDetails)
    FFinancialDetails = std::make_unique<TJson_VAT_FinancialDetails>();
  const TJson_VAT_FinancialTotalisations &t = FFinancialDetails->FTotalisations;
  FDOverdueValue->setText(CurrencyText(t.FTotalOverdue));
  FDNotYetDueValue->setText(CurrencyText(t.FTotalNotYetDue));
  FDBalanceValue->setText(CurrencyText(t.FTotalBalance));
  FDCreditValue->setText(CurrencyText(t.FTotalCredit));
  FDClearedValue->setText(CurrencyText(t.FTotalCleared));
  FDAccPostedInterestValue->setText(CurrencyText(t.FAdditionalReceivableTotalisations.FTotalAccountPostedInterest));
  FDAccAccruingInterestValue->setText(CurrencyText(t.FAdditionalReceivableTotalisations.FTotalAccountAccruingInterest));
  // Emptied first, so only this answer's documents are listed.
  FinancialDetailsGrid->Clear();
  int number = 0;
  // Numbered from 1, matching ViewLineItems, which reads document ARow - 1.
  for (const TDocumentDetails &d : FFinancialDetails->FDocumentDetails)
    FinancialDetailsGrid->AddRow({QString::number(++number), IsoDateText(d.FPostingDate), IsoDateText(d.FIssueDate),
                                  CurrencyText(d.FDocumentInterestTotals.FInterestPostedAmount),
                                  CurrencyText(d.FDocumentInterestTotals.FInterestAccruingAmount),
                                  CurrencyText(d.FDocumentTotalAmount), CurrencyText(d.FDocumentClearedAmount),
                                  CurrencyText(d.FDocumentOutstandingAmount), QStringLiteral("View Line Items")});
}

void TVAT_PenaltyForm::ViewLineItems(TGrid *ASender, int AAction, int ARow) {
  Q_UNUSED(ASender);
  Q_UNUSED(AAction);
  // Row 0, rows beyond the documents, or no fetched details open nothing; row 1 opens document 0.
  if (!FFinancialDetails || ARow < 1 || size_t(ARow) > FFinancialDetails->FDocumentDetails.size())
    return;
  TVAT_PenaltyLineItemsForm form(this, ARow, FFinancialDetails->FDocumentDetails[size_t(ARow - 1)].FLineItemDetails);
  // Shown modally; this window waits until the line items window closes.
  form.exec();
}

// ---------------------------------------------------------------------------------------------
// The late payment penalty window

TVAT_PenaltyPaymentForm::TVAT_PenaltyPaymentForm(QWidget *AOwner, const QString &APenaltiesContent, int APenaltyIndex)
    : TVAT_PenaltyForm(AOwner, APenaltiesContent, APenaltyIndex, TVAT_PenaltyForm_Type::vpftPayment) {
  setObjectName(QStringLiteral("VAT_PenaltyPaymentForm"));
  Form1LabelTitleLeft->setText(QStringLiteral("Late VAT Payment Penalty"));
  auto *inner = static_cast<TPanel *>(Form1ContentScrollBox->widget());
  // Its own grid: one row per time-to-pay period, added in FormCreate.
  TimeToPayGrid = new TGrid(inner, QStringLiteral("TimeToPayGrid"));
  TimeToPayGrid->SetColumns({QStringLiteral(" Start Date"), QStringLiteral(" End Date")},
                            {KGridAlignLeft, KGridAlignLeft}, {50, 50}, {}, {}, -1, {0, 1}, nullptr, nullptr);
  TimeToPayGrid->Clear();
  // Called in the constructor, so all sections are docked before the first layout.
  SetOwnGrid(QStringLiteral("Time to Pay"), TimeToPayGrid);
  connect(Form1LabelTitleGuidance, &TImage::clicked, this, [this] { OpenWebLink(this, 26); });
  connect(Form1LabelTitleHelp, &TImage::clicked, this, [this] { OpenWebLink(this, 27); });
}

// The Close button's tooltip, looked up by key.
void TVAT_PenaltyPaymentForm::SetHints() { Form1ButtonClose->setToolTip(Hint("LateVATPaymentPenalty_Button_Close")); }

void TVAT_PenaltyPaymentForm::FormCreate() {
  TVAT_PenaltyForm::FormCreate();
  TJson_VAT_LatePaymentPenalty_Details none;
  // Without a matching penalty, p refers to a default-constructed record, so every caption still
  // appears.
  const TJson_VAT_LatePaymentPenalty_Details &p = PaymentPenalty() ? *PaymentPenalty() : none;
  // The order of calls per column is the row order: six rows in each of the first three columns
  // and three in the fourth.
  AddDetail(PDPanel1, QStringLiteral("Principal charge reference"), QStringLiteral("PrincipalChargeReferenceValue"))
      ->setText(p.FPrincipalChargeReference);
  AddDetail(PDPanel1, QStringLiteral("Amount accruing"), QStringLiteral("AmountAccruingValue"))
      ->setText(CurrencyText(p.FPenaltyAmountAccruing));
  // The "\n" splits the caption over two lines, so LayoutPairs makes this row taller.
  AddDetail(PDPanel1, QStringLiteral("1st penalty lower rate\ncalculation amount"),
            QStringLiteral("LPP1LRCalculationAmountValue"))
      ->setText(CurrencyText(p.FLatePaymentPenalty1LowerRateCalculationAmount));
  AddDetail(PDPanel1, QStringLiteral("2nd penalty days accrued"), QStringLiteral("LPP2DaysValue"))
      ->setText(p.FLatePaymentPenalty2Days);
  AddDetail(PDPanel1, QStringLiteral("Charge reference"), QStringLiteral("ChargeReferenceValue"))
      ->setText(p.FPenaltyChargeReference);
  AddDetail(PDPanel1, QStringLiteral("Principal charge\ndocument number"),
            QStringLiteral("PrincipalChargeDocNumberValue"))
      ->setText(p.FPrincipalChargeDocNumber);

  AddDetail(PDPanel2, QStringLiteral("Category"), QStringLiteral("CategoryValue"))->setText(p.FPenaltyCategory);
  AddDetail(PDPanel2, QStringLiteral("Amount posted"), QStringLiteral("AmountPostedValue"))
      ->setText(CurrencyText(p.FPenaltyAmountPosted));
  AddDetail(PDPanel2, QStringLiteral("1st penalty lower rate\npercentage"), QStringLiteral("LPP1LRPercentageValue"))
      ->setText(PenaltyRateText(p.FLatePaymentPenalty1LowerRatePercentage));
  AddDetail(PDPanel2, QStringLiteral("2nd penalty percentage"), QStringLiteral("LPP2PercentageValue"))
      ->setText(PenaltyRateText(p.FLatePaymentPenalty2Percentage));
  AddDetail(PDPanel2, QStringLiteral("Charge due date"), QStringLiteral("ChargeDueDateValue"))
      ->setText(IsoDateText(p.FPenaltyChargeDueDate));
  AddDetail(PDPanel2, QStringLiteral("Principal charge\nbilling from date"),
            QStringLiteral("PrincipalChargeBillingFromValue"))
      ->setText(IsoDateText(p.FPrincipalChargeBillingFrom));

  AddDetail(PDPanel3, QStringLiteral("Status"), QStringLiteral("StatusValue"))->setText(p.FPenaltyStatus);
  AddDetail(PDPanel3, QStringLiteral("Amount paid"), QStringLiteral("AmountPaidValue"))
      ->setText(CurrencyText(p.FPenaltyAmountPaid));
  AddDetail(PDPanel3, QStringLiteral("1st penalty higher rate\ncalculation amount"),
            QStringLiteral("LPP1HRCalculationAmountValue"))
      ->setText(CurrencyText(p.FLatePaymentPenalty1HigherRateCalculationAmount));
  AddDetail(PDPanel3, QStringLiteral("Communication date"), QStringLiteral("CommunicationDateValue"))
      ->setText(IsoDateText(p.FCommunicationsDate));
  AddDetail(PDPanel3, QStringLiteral("Principal charge due date"), QStringLiteral("PrincipalChargeDueDateValue"))
      ->setText(IsoDateText(p.FPrincipalChargeDueDate));
  AddDetail(PDPanel3, QStringLiteral("Principal charge\nbilling to date"),
            QStringLiteral("PrincipalChargeBillingToValue"))
      ->setText(IsoDateText(p.FPrincipalChargeBillingTo));

  AddDetail(PDPanel4, QStringLiteral("Amount outstanding"), QStringLiteral("AmountOutstandingValue"))
      ->setText(CurrencyText(p.FPenaltyAmountOutstanding));
  AddDetail(PDPanel4, QStringLiteral("1st penalty higher rate\npercentage"), QStringLiteral("LPP1HRPercentageValue"))
      ->setText(PenaltyRateText(p.FLatePaymentPenalty1HigherRatePercentage));
  AddDetail(PDPanel4, QStringLiteral("Principal charge\nlatest clearing date"),
            QStringLiteral("PrincipalChargeLatestClearingValue"))
      ->setText(IsoDateText(p.FPrincipalChargeLatestClearing));

  // One grid row per period, with its start and end dates.
  for (const TJson_VAT_LatePaymentPenalty_TimeToPay &t : p.FTimeToPay)
    TimeToPayGrid->AddRow({IsoDateText(t.FTimeToPayStartDate), IsoDateText(t.FTimeToPayEndDate)});
}

// ---------------------------------------------------------------------------------------------
// The late submission penalty window

TVAT_PenaltySubmissionForm::TVAT_PenaltySubmissionForm(QWidget *AOwner, const QString &APenaltiesContent,
                                                       int APenaltyIndex)
    : TVAT_PenaltyForm(AOwner, APenaltiesContent, APenaltyIndex, TVAT_PenaltyForm_Type::vpftSubmission) {
  setObjectName(QStringLiteral("VAT_PenaltySubmissionForm"));
  Form1LabelTitleLeft->setText(QStringLiteral("Late VAT Submission Penalty"));
  auto *inner = static_cast<TPanel *>(Form1ContentScrollBox->widget());
  // Its own grid: one row per late submission, added in FormCreate.
  LateSubmissionsGrid = new TGrid(inner, QStringLiteral("LateSubmissionsGrid"));
  LateSubmissionsGrid->SetColumns(
      {QStringLiteral(" ID"), QStringLiteral(" Tax Return Status"), QStringLiteral("Tax Period Start"),
       QStringLiteral("Tax Period End"), QStringLiteral("Tax Period Due"), QStringLiteral("Return Receipt")},
      {KGridAlignLeft, KGridAlignLeft, KGridAlignCentre, KGridAlignCentre, KGridAlignCentre, KGridAlignCentre},
      {14, 20, 16.5, 16.5, 16.5, 16.5}, {}, {}, -1, {0, 1, 2, 3, 4, 5}, nullptr, nullptr);
  LateSubmissionsGrid->Clear();
  SetOwnGrid(QStringLiteral("Late Submissions"), LateSubmissionsGrid);
  connect(Form1LabelTitleGuidance, &TImage::clicked, this, [this] { OpenWebLink(this, 24); });
  connect(Form1LabelTitleHelp, &TImage::clicked, this, [this] { OpenWebLink(this, 25); });
}

void TVAT_PenaltySubmissionForm::SetHints() {
  Form1ButtonClose->setToolTip(Hint("LateVATSubmissionPenalty_Button_Close"));
}

void TVAT_PenaltySubmissionForm::FormCreate() {
  TVAT_PenaltyForm::FormCreate();
  TJson_VAT_LateSubmissionPenalty_Details none;
  // As in the payment window, a missing penalty leaves p on a default-constructed record, and all
  // captions still appear.
  const TJson_VAT_LateSubmissionPenalty_Details &p = SubmissionPenalty() ? *SubmissionPenalty() : none;
  // Four rows in the first column and three in each of the others.
  AddDetail(PDPanel1, QStringLiteral("Number"), QStringLiteral("NumberValue"))->setText(p.FPenaltyNumber);
  AddDetail(PDPanel1, QStringLiteral("Frequency adjustment"), QStringLiteral("FrequencyAdjustmentValue"))
      ->setText(p.FFrequencyAdjustmentPointIndicator);
  AddDetail(PDPanel1, QStringLiteral("Charge reference"), QStringLiteral("ChargeReferenceValue"))
      ->setText(p.FChargeReference);
  AddDetail(PDPanel1, QStringLiteral("Communication date"), QStringLiteral("CommunicationDateValue"))
      ->setText(IsoDateText(p.FCommunicationsDate));

  AddDetail(PDPanel2, QStringLiteral("Order"), QStringLiteral("OrderValue"))->setText(p.FPenaltyOrder);
  AddDetail(PDPanel2, QStringLiteral("Creation date"), QStringLiteral("CreationDateValue"))
      ->setText(IsoDateText(p.FPenaltyCreationDate));
  AddDetail(PDPanel2, QStringLiteral("Charge amount"), QStringLiteral("ChargeAmountValue"))
      ->setText(CurrencyText(p.FChargeAmount));

  AddDetail(PDPanel3, QStringLiteral("Category"), QStringLiteral("CategoryValue"))->setText(p.FPenaltyCategory);
  AddDetail(PDPanel3, QStringLiteral("Expiry date"), QStringLiteral("ExpiryDateValue"))
      ->setText(IsoDateText(p.FPenaltyExpiryDate));
  AddDetail(PDPanel3, QStringLiteral("Charge outstanding amount"), QStringLiteral("ChargeOutstandingAmountValue"))
      ->setText(CurrencyText(p.FChargeOutstandingAmount));

  AddDetail(PDPanel4, QStringLiteral("Status"), QStringLiteral("StatusValue"))->setText(p.FPenaltyStatus);
  AddDetail(PDPanel4, QStringLiteral("Expiry reason"), QStringLiteral("ExpiryReasonValue"))->setText(p.FExpiryReason);
  AddDetail(PDPanel4, QStringLiteral("Charge due date"), QStringLiteral("ChargeDueDateValue"))
      ->setText(IsoDateText(p.FChargeDueDate));

  // One grid row per late submission: its ID and status, then four dates.
  for (const TJson_VAT_LateSubmissionPenalty_LateSubmission &l : p.FLateSubmissions)
    LateSubmissionsGrid->AddRow({l.FLateSubmissionID, l.FTaxReturnStatus, IsoDateText(l.FTaxPeriodStartDate),
                                 IsoDateText(l.FTaxPeriodEndDate), IsoDateText(l.FTaxPeriodDueDate),
                                 IsoDateText(l.FReturnReceiptDate)});
}
