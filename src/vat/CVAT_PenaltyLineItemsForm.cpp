/*
 * Shows the line items of one document of a VAT penalty's charge, one fixed-height white frame per
 * item, stacked top to bottom inside the form's scroll box. Each frame holds an accent rule, the
 * charge description and four columns of caption-over-value pairs: the item's period, net due date
 * and amount above its interest details. The constructor only stores the document number and
 * items. FormCreate builds the frames from them, and each frame's resizeEvent keeps its columns in
 * step with its width.
 */
#include "vat/CVAT_PenaltyLineItemsForm.h"

#include "framework/CImage.h"
#include "framework/CPanel.h"
#include "framework/CShared_Window.h"
#include "framework/CWebLinks.h"
#include "records/CDataIO.h"
#include "records/CGlobal.h"
#include "vat/CVAT_PenaltyForm.h"

#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>

namespace {

const unsigned KAccentColor = 0x8C9201; // red 1, green 146, blue 140
const QColor KCaptionGrey(128, 128, 128);
// Every frame's fixed height, also used to size the scroll box's inner panel.
const int KFrameHeight = 140;

QString IsoDateText(const QString &AIso) { return DateText(ISO8601ToDateOrZero(AIso)); }

TPanel *NewColumn(TPanel *AParent, const QString &AName, TAlign AAlign) {
  auto *column = new TPanel(AParent, AName);
  AParent->Dock()->Add(column, AAlign);
  return column;
}

// A one-line caption over its value.
QLabel *AddPair(TPanel *AColumn, const QString &ACaption, const QString &AValueName, const QString &AValue) {
  // The block is 40 pixels high: a 20-pixel caption plus an 18-pixel value.
  auto *block = new TPanel(AColumn, AValueName + QStringLiteral("Pair"));
  block->setFixedHeight(40);
  QLabel *caption = NewLabel(block, AValueName + QStringLiteral("Caption"), 13, KCaptionGrey, ACaption);
  caption->setFixedHeight(20);
  caption->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
  QLabel *value = NewLabel(block, AValueName, 13, {}, AValue);
  value->setFixedHeight(18);
  // The value can be selected with the mouse so it can be copied; the caption cannot.
  value->setTextInteractionFlags(Qt::TextSelectableByMouse);
  block->Dock()->Add(caption, TAlign::alTop, QMargins(0, 0, 8, 0));
  block->Dock()->Add(value, TAlign::alTop, QMargins(0, 0, 8, 0));
  AColumn->Dock()->Add(block, TAlign::alTop);
  return value;
}

} // namespace

TVAT_PenaltyLineItemsForm_Frame::TVAT_PenaltyLineItemsForm_Frame(QWidget *AParent, const TLineItemDetails &AItem,
                                                                 bool ALast)
    : QWidget(AParent) {
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  setPalette(pal);
  setFixedHeight(KFrameHeight);
  auto *dock = new TDockLayout(this);
  LineItemPanel = new TPanel(this, QStringLiteral("LineItemPanel"));
  LineItemPanel->SetFlatBorder(true);
  // Every frame but the last keeps an 8-pixel bottom margin, which leaves a gap between stacked
  // frames and none after the final one.
  dock->Add(LineItemPanel, TAlign::alClient, QMargins(0, 0, 8, ALast ? 0 : 8));

  auto *rule = new TPanel(LineItemPanel, QStringLiteral("LineItemRule"));
  rule->setFixedHeight(2);
  rule->SetColor(TColorToQColor(KAccentColor));
  DescriptionValue = NewLabel(LineItemPanel, QStringLiteral("DescriptionValue"), 16, {}, AItem.FChargeDescription);
  DescriptionValue->setFixedHeight(24);
  auto *columns = new TPanel(LineItemPanel, QStringLiteral("LineItemColumns"));
  LineItemPanel->Dock()->Add(rule, TAlign::alTop, QMargins(8, 8, 8, 4));
  LineItemPanel->Dock()->Add(DescriptionValue, TAlign::alTop, QMargins(8, 0, 8, 0));
  LineItemPanel->Dock()->Add(columns, TAlign::alClient, QMargins(8, 0, 8, 4));
  // Three columns dock left and get their widths from resizeEvent; the fourth fills whatever width
  // is left.
  Panel1 = NewColumn(columns, QStringLiteral("Panel1"), TAlign::alLeft);
  Panel2 = NewColumn(columns, QStringLiteral("Panel2"), TAlign::alLeft);
  Panel3 = NewColumn(columns, QStringLiteral("Panel3"), TAlign::alLeft);
  Panel4 = NewColumn(columns, QStringLiteral("Panel4"), TAlign::alClient);
  // Each column pairs a field of the item itself (top) with an interest field (bottom).
  const TLineItemInterestDetails &interest = AItem.FLineItemInterestDetails;
  PeriodFromValue = AddPair(Panel1, QStringLiteral("Period from"), QStringLiteral("PeriodFromValue"),
                            IsoDateText(AItem.FPeriodFromDate));
  InterestStartValue = AddPair(Panel1, QStringLiteral("Interest start"), QStringLiteral("InterestStartValue"),
                               IsoDateText(interest.FInterestStartDate));
  PeriodToValue =
      AddPair(Panel2, QStringLiteral("Period to"), QStringLiteral("PeriodToValue"), IsoDateText(AItem.FPeriodToDate));
  InterestPercentValue = AddPair(Panel2, QStringLiteral("Interest %"), QStringLiteral("InterestPercentValue"),
                                 PenaltyRateText(interest.FCurrentInterestRate));
  NetDueValue =
      AddPair(Panel3, QStringLiteral("Net due"), QStringLiteral("NetDueValue"), IsoDateText(AItem.FNetDueDate));
  InterestPostedValue = AddPair(Panel3, QStringLiteral("Interest posted"), QStringLiteral("InterestPostedValue"),
                                CurrencyText(interest.FInterestPostedAmount));
  AmountValue = AddPair(Panel4, QStringLiteral("Amount"), QStringLiteral("AmountValue"), CurrencyText(AItem.FAmount));
  InterestAccruingValue = AddPair(Panel4, QStringLiteral("Interest accruing"), QStringLiteral("InterestAccruingValue"),
                                  CurrencyText(interest.FInterestAccruingAmount));
}

void TVAT_PenaltyLineItemsForm_Frame::resizeEvent(QResizeEvent *AEvent) {
  QWidget::resizeEvent(AEvent);
  // The panel's width: the frame's less its right margin; the columns sit 8 pixels inside it.
  const int quarter = (width() - 8 - 16) / 4;
  for (TPanel *column : {Panel1, Panel2, Panel3})
    column->setFixedWidth(qMax(0, quarter));
}

TVAT_PenaltyLineItemsForm::TVAT_PenaltyLineItemsForm(QWidget *AOwner, int ADocumentNumber,
                                                     const std::vector<TLineItemDetails> &ALineItemDetails)
    : TFormStyle_Form1(AOwner, true, true), FDocumentNumber(ADocumentNumber), FLineItemDetails(ALineItemDetails) {
  setObjectName(QStringLiteral("VAT_PenaltyLineItemsForm"));
  connect(Form1LabelTitleGuidance, &TImage::clicked, this, [this] { OpenWebLink(this, 28); });
  connect(Form1LabelTitleHelp, &TImage::clicked, this, [this] { OpenWebLink(this, 29); });
  setMinimumSize(584, 361);
  SetClientSize(584, 361, false);
}

void TVAT_PenaltyLineItemsForm::FormCreate() {
  TFormStyle_Form1::FormCreate();
  setWindowTitle(QStringLiteral("View Line Items"));
  Form1LabelTitleLeft->setText(QStringLiteral("Line Items for Document #") + QString::number(FDocumentNumber));
  Form1LabelTitleRight->setText(QString());
  // With no DataIO the information line is left empty.
  Form1LabelInformationLeft->setText(DataIO ? DataIO->BusinessNameVrn() : QString());
  Form1LabelInformationRight->setText(QString());
  Form1ContentDetailsSeperator->setVisible(false);
  Form1ContentDetailsLabelPanel->setVisible(false);
  Form1ContentDetailsPanel->setVisible(false);
  // The window only reads, so OK is hidden and Close becomes the default button that Enter
  // triggers.
  Form1ButtonOk->setVisible(false);
  Form1ButtonOk->setDefault(false);
  Form1ButtonClose->setDefault(true);
  // The scroll box's widget is assumed to be a TPanel with a dock layout.
  auto *inner = static_cast<TPanel *>(Form1ContentScrollBox->widget());
  const size_t count = FLineItemDetails.size();
  for (size_t i = 0; i < count; ++i) {
    // Only the last item is flagged, so only it drops the bottom gap. An empty list adds no
    // frames.
    auto *frame = new TVAT_PenaltyLineItemsForm_Frame(inner, FLineItemDetails[i], i + 1 == count);
    inner->Dock()->Add(frame, TAlign::alTop);
    FFrames << frame;
  }
  // The inner panel's minimum height is the frames' total height, for example 3 × 140 = 420
  // pixels, so the scroll box scrolls once the frames outgrow the visible area.
  inner->setMinimumHeight(int(count) * KFrameHeight);
}
