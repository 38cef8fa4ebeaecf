/*
 * Shows one return that HMRC already holds. When the window is first shown, it posts itself a
 * message that starts the request for the nine box figures; the receipt stored with the business
 * is then looked up and fills either the receipt card or the card saying it is unavailable. Print
 * and Copy stay disabled until the figures arrive. Both read back what the labels show: Copy fills
 * the text template in a fixed order, and Print draws the same texts over the A4 background
 * drawing at fixed millimetre positions. The receipt area is a stack of three cards, and the blank
 * one shows until the receipt lookup picks another.
 */
#include "vat/CVAT_ReturnViewForm.h"

#include "framework/CApplication.h"
#include "framework/CImage.h"
#include "framework/CPanel.h"
#include "framework/CProgramEnd.h"
#include "framework/CShared_Window.h"
#include "framework/CWebLinks.h"
#include "online/CMTD_VAT.h"
#include "records/CDataIO.h"
#include "records/CGlobal.h"
#include "records/CJson_Business.h"
#include "records/CObscuredStrings.h"
#include "records/CShared_Json.h"
#include "vat/CFrame_VAT100.h"

#include <QClipboard>
#include <QFile>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QShowEvent>
#include <QStackedWidget>

#include <algorithm>

// The resources live in the gui library, a static library: registered by hand or the linker drops
// them.
static void InitReturnViewResources() {
  // A function-local static is initialised only once, so the lambda runs on the first call alone;
  // later calls do nothing, which lets every resource read call this first.
  static const bool once = [] {
    Q_INIT_RESOURCE(returnview);
    return true;
  }();
  (void)once;
}

namespace {
// Indices handed to OpenWebLink by the title's guidance and help images.
const int KLinkGuidance = 16;
const int KLinkHelp = 17;
const unsigned KAccentColor = 0x8C9201; // red 1, green 146, blue 140
const unsigned KCardColor = 0xE6E6C8;   // red 200, green 230, blue 230
// The grey of the printed period, submission date and business address.
const QColor KPrintGrey(102, 102, 102);


// The page was designed in Segoe UI; the families after it have near enough the same widths on
// systems without it, so the descriptions and the amounts keep apart.
const double KSegoeUIAscent = 2210.0 / 2048.0;
const QStringList KPrintFontFamilies = {QStringLiteral("Segoe UI"), QStringLiteral("Liberation Sans"),
                                        QStringLiteral("DejaVu Sans")};

// Reads a resource whole. A missing resource raises an error instead of giving empty bytes, so
// neither the template nor the background drawing can come out silently blank.
QByteArray ResourceBytes(const QString &APath) {
  InitReturnViewResources();
  QFile file(APath);
  if (!file.open(QIODevice::ReadOnly))
    throw EVornalkError(QStringLiteral("The resource %1 is missing.").arg(APath));
  return file.readAll();
}

// Empty when no data is open or no business is selected, so the window title then ends with its
// fixed words alone.
QString BusinessName() { return DataIO && DataIO->Business() ? DataIO->Business()->Name() : QString(); }

// The captions' column: 152 pixels as designed, or wider when the font at hand needs it.
QLabel *NewReceiptRow(TPanel *AParent, const QString &ACaption, const QString &AValueName) {
  // Each row is a fixed 20-pixel strip named after its value label, for example
  // ReceiptIDLabelValueRow. The caption is docked left, and the value fills the rest and can be
  // selected with the mouse, so one receipt field can be copied alone.
  auto *row = new TPanel(AParent, AValueName + QStringLiteral("Row"));
  row->setFixedHeight(20);
  QLabel *caption = NewLabel(row, AValueName + QStringLiteral("Caption"), 0, {}, ACaption);
  // Every row measures the same longest caption with 12 pixels to spare, so all six caption
  // columns come out the same width.
  const int widest = caption->fontMetrics().horizontalAdvance(QStringLiteral("Charge reference number:")) + 12;
  caption->setFixedWidth(std::max(152, widest));
  QLabel *value = NewLabel(row, AValueName, 0);
  value->setTextInteractionFlags(Qt::TextSelectableByMouse);
  row->Dock()->Add(caption, TAlign::alLeft);
  row->Dock()->Add(value, TAlign::alClient);
  AParent->Dock()->Add(row, TAlign::alTop);
  return value;
}

// The card is made without a parent; addWidget makes the stack its parent. The first card added
// becomes the current page until FormCreate picks one.
TPanel *NewCard(QStackedWidget *AParent, const QString &AName) {
  auto *card = new TPanel(nullptr, AName);
  card->SetColor(TColorToQColor(KCardColor));
  card->SetFlatBorder(true);
  AParent->addWidget(card);
  return card;
}
} // namespace

QString LoadReturnTextTemplate() { return QString::fromUtf8(ResourceBytes(QStringLiteral(":/vat/VATReturnText"))); }

// Scans left to right for each "%s", copying the text before it and then the next value. The
// search resumes in the template just past the placeholder, never inside an appended value. For
// example, "A %s B %s C" with the one value "x" gives "A x B  C". The reserve adds 256 characters
// of headroom for the values.
QString FillReturnTextTemplate(const QString &ATemplate, const QStringList &AValues) {
  QString result;
  result.reserve(ATemplate.size() + 256);
  qsizetype from = 0;
  int next = 0;
  for (;;) {
    const qsizetype at = ATemplate.indexOf(QLatin1String("%s"), from);
    if (at < 0)
      break;
    result += QStringView(ATemplate).mid(from, at - from);
    if (next < AValues.size())
      result += AValues[next];
    ++next;
    from = at + 2;
  }
  // The tail after the last placeholder, or the whole template when it has none.
  result += QStringView(ATemplate).mid(from);
  return result;
}

TVAT_ReturnViewForm::TVAT_ReturnViewForm(QWidget *AOwner, const QString &APeriodFrom, const QString &APeriodTo,
                                         const QString &APeriodKey)
    : TFormStyle_Form1(AOwner, true, true), FPeriodFrom(APeriodFrom), FPeriodTo(APeriodTo), FPeriodKey(APeriodKey) {
  setObjectName(QStringLiteral("VAT_ReturnViewForm"));
  Form1LabelTitleLeft->setText(QStringLiteral("View VAT Return"));
  Form1ContentDetailsLabelLeft->setText(QStringLiteral("VAT Return"));
  Form1ContentDetailsLabelRight->setText(QStringLiteral("VAT100"));

  Frame_VAT100 = new TFrame_VAT100(Form1ContentDetailsPanel, QStringLiteral("Frame_VAT100"));
  Form1ContentDetailsPanel->Dock()->Add(Frame_VAT100, TAlign::alClient, QMargins(1, 1, 1, 1));
  // The frame's nine rows and its margins, inside the panel's border.
  Form1ContentDetailsPanel->setFixedHeight(9 * 34 + 8 * 4 + 2 * 16 + 2);

  // The scroll box's inner widget is used as a TPanel, so the receipt controls can be docked below
  // the return.
  auto *inner = static_cast<TPanel *>(Form1ContentScrollBox->widget());
  ReceiptSeperator = new TPanel(inner, QStringLiteral("ReceiptSeperator"));
  ReceiptSeperator->setFixedHeight(2);
  ReceiptSeperator->SetColor(TColorToQColor(KAccentColor));
  ReceiptLabel = NewLabel(inner, QStringLiteral("ReceiptLabel"), 16, {}, QStringLiteral("HMRC Submission Receipt"));
  ReceiptLabel->setFixedHeight(24);

  ReceiptCardPanel = new QStackedWidget(inner);
  ReceiptCardPanel->setObjectName(QStringLiteral("ReceiptCardPanel"));
  // 6 * 20 + 2 * 10 + 2 gives 142 pixels: the six receipt rows and the receipt panel's 10-pixel
  // top and bottom margins, plus 2.
  ReceiptCardPanel->setFixedHeight(6 * 20 + 2 * 10 + 2);

  ReceiptCard = NewCard(ReceiptCardPanel, QStringLiteral("ReceiptCard"));
  ReceiptPanel = new TPanel(ReceiptCard, QStringLiteral("ReceiptPanel"));
  ReceiptCard->Dock()->Add(ReceiptPanel, TAlign::alClient, QMargins(16, 10, 16, 10));
  ReceiptIDLabelValue =
      NewReceiptRow(ReceiptPanel, QStringLiteral("Receipt ID:"), QStringLiteral("ReceiptIDLabelValue"));
  ReceiptTimestampLabelValue =
      NewReceiptRow(ReceiptPanel, QStringLiteral("Receipt timestamp:"), QStringLiteral("ReceiptTimestampLabelValue"));
  ProcessingDateLabelValue =
      NewReceiptRow(ReceiptPanel, QStringLiteral("Processing date:"), QStringLiteral("ProcessingDateLabelValue"));
  PaymentIndicatorLabelValue =
      NewReceiptRow(ReceiptPanel, QStringLiteral("Payment indicator:"), QStringLiteral("PaymentIndicatorLabelValue"));
  FormBundleNumberLabelValue =
      NewReceiptRow(ReceiptPanel, QStringLiteral("Form bundle number:"), QStringLiteral("FormBundleNumberLabelValue"));
  ChargeRefNumberLabelValue = NewReceiptRow(ReceiptPanel, QStringLiteral("Charge reference number:"),
                                            QStringLiteral("ChargeRefNumberLabelValue"));

  // The page shown when the business holds no receipt for this period key.
  ReceiptMissingCard = NewCard(ReceiptCardPanel, QStringLiteral("ReceiptMissingCard"));
  ReceiptMissingLabel1 =
      NewLabel(ReceiptMissingCard, QStringLiteral("ReceiptMissingLabel1"), 0, {},
               QStringLiteral("The submission receipt is unavailable for one of the following reasons:"));
  ReceiptMissingLabel4 = NewLabel(
      ReceiptMissingCard, QStringLiteral("ReceiptMissingLabel4"), 0, {},
      QStringLiteral("\u2022 A different Making Tax Digital for VAT solution was used to submit the VAT return."));
  for (QLabel *label : {ReceiptMissingLabel1, ReceiptMissingLabel4}) {
    label->setWordWrap(true);
    label->setFixedHeight(20);
  }
  ReceiptMissingCard->Dock()->Add(ReceiptMissingLabel1, TAlign::alTop, QMargins(16, 10, 16, 0));
  // The bullet line is indented 16 pixels further than its heading.
  ReceiptMissingCard->Dock()->Add(ReceiptMissingLabel4, TAlign::alTop, QMargins(32, 4, 16, 0));

  // An empty page, current from FormCreate until LoadReceipt chooses one of the other two cards.
  BlankCard = NewCard(ReceiptCardPanel, QStringLiteral("BlankCard"));

  // Top-docked in this order: separator, heading, cards, all below the return's details panel.
  inner->Dock()->Add(ReceiptSeperator, TAlign::alTop, QMargins(0, 12, 8, 4));
  inner->Dock()->Add(ReceiptLabel, TAlign::alTop, QMargins(0, 0, 8, 0));
  inner->Dock()->Add(ReceiptCardPanel, TAlign::alTop, QMargins(0, 8, 8, 0));
  // The content's vertical range: the return, then the receipt.
  inner->setMinimumHeight(2 + 4 + 21 + 8 + Form1ContentDetailsPanel->height() + 12 + 2 + 4 + 24 + 8 +
                          ReceiptCardPanel->height());

  ButtonPrint = new QPushButton(QStringLiteral("Print"), Form1ButtonPanel);
  ButtonPrint->setObjectName(QStringLiteral("ButtonPrint"));
  ButtonCopy = new QPushButton(QStringLiteral("Copy"), Form1ButtonPanel);
  ButtonCopy->setObjectName(QStringLiteral("ButtonCopy"));
  // Both stay disabled until WMAfterShow has put HMRC's figures in the frame, so neither can copy
  // or print empty boxes.
  for (QPushButton *b : {ButtonPrint, ButtonCopy}) {
    b->setFixedSize(75, 25);
    b->setAutoDefault(false);
    b->setEnabled(false);
  }
  Form1ButtonPanel->Dock()->Add(ButtonPrint, TAlign::alLeft);
  Form1ButtonPanel->Dock()->Add(ButtonCopy, TAlign::alLeft, QMargins(8, 0, 0, 0));
  connect(ButtonPrint, &QPushButton::clicked, this, Guarded([this] { ButtonPrintClick(); }));
  connect(ButtonCopy, &QPushButton::clicked, this, Guarded([this] { ButtonCopyClick(); }));

  PrintBackgroundImage = new TImage(this, QStringLiteral("PrintBackgroundImage"));
  PrintBackgroundImage->setVisible(false);
  // Loaded here, so a missing drawing raises while the window is being built rather than at print
  // time.
  PrintBackgroundImage->SetPicture(ResourceBytes(QStringLiteral(":/vat/VATReturnPage.svg")));

  connect(Form1LabelTitleGuidance, &TImage::clicked, this, [this] { OpenWebLink(this, KLinkGuidance); });
  connect(Form1LabelTitleHelp, &TImage::clicked, this, [this] { OpenWebLink(this, KLinkHelp); });

  setMinimumSize(800, 600);
  SetClientSize(856, 761, false);
}

// Runs the base's setup first, then fills the texts that depend on the open business and the
// period.
void TVAT_ReturnViewForm::FormCreate() {
  TFormStyle_Form1::FormCreate();
  setWindowTitle(QStringLiteral("View VAT Return for ") + BusinessName());
  Form1LabelTitleRight->setText(QString());
  Form1LabelInformationLeft->setText(DataIO ? DataIO->BusinessNameVrn() : QString());
  Form1LabelInformationRight->setText(PeriodText(FPeriodFrom, FPeriodTo, true, 1));
  Frame_VAT100->XLSControls(false);
  ReceiptCardPanel->setCurrentWidget(BlankCard);
  // The window only views, so OK is hidden and Close becomes the default button.
  Form1ButtonOk->setVisible(false);
  Form1ButtonOk->setDefault(false);
  Form1ButtonClose->setDefault(true);
}

// Tooltips come from the hint texts under these keys.
void TVAT_ReturnViewForm::SetHints() {
  ButtonPrint->setToolTip(ObscuredStrings->GetHint(QStringLiteral("ViewVATReturn_Button_Print")));
  ButtonCopy->setToolTip(ObscuredStrings->GetHint(QStringLiteral("ViewVATReturn_Button_Copy")));
  Form1ButtonClose->setToolTip(ObscuredStrings->GetHint(QStringLiteral("ViewVATReturn_Button_Close")));
}

void TVAT_ReturnViewForm::showEvent(QShowEvent *AEvent) {
  TFormStyle_Form1::showEvent(AEvent);
  // The request is slow: it starts once the window is on screen. A window coming back from
  // being minimised asks nothing again.
  if (!AEvent->spontaneous())
    PostMessageTo(this, WM_AFTER_SHOW);
}

// The posted WM_AFTER_SHOW arrives here as an event of that type. It is handled here and reported
// as handled, so the base never receives it.
bool TVAT_ReturnViewForm::event(QEvent *AEvent) {
  if (AEvent->type() == QEvent::Type(WM_AFTER_SHOW)) {
    RunGuarded([this] { WMAfterShow(); });
    return true;
  }
  return TFormStyle_Form1::event(AEvent);
}

// Repaints before the request so the window is drawn while HMRC is being asked, and repaints again
// afterwards. Without a business, no request is made, but the receipt is still looked up.
void TVAT_ReturnViewForm::WMAfterShow() {
  repaint();
  if (DataIO && DataIO->Business()) {
    const auto [accessToken, refreshToken] = DataIO->OAuthTokens(TMTD_Type::mtdVAT);
    QString response;
    if (MTD_VAT_ViewReturn(accessToken, refreshToken, DataIO->Business()->Vrn(), FPeriodKey, response)) {
      QStringList values;
      // One value for each member name in VATReturnBoxMembers, in that array's order.
      for (const char *member : VATReturnBoxMembers)
        values << JsonValueText(response, QString::fromLatin1(member));
      // An absent member or one that is no number raises here: the boxes stay empty and Print and
      // Copy stay disabled.
      Frame_VAT100->SetBoxOutValues(values);
      ButtonPrint->setEnabled(true);
      ButtonCopy->setEnabled(true);
    }
  }
  repaint();
  // Runs whether or not the figures arrived; it reads only the stored receipt.
  LoadReceipt();
}

void TVAT_ReturnViewForm::LoadReceipt() {
  QString chargeRefNumber, formBundleNumber, paymentIndicator, processingDate, receiptID, receiptTimeStamp;
  // Receipts are looked up by period key. When none is found or no data is open, the
  // missing-receipt card shows and the six receipt labels keep empty texts.
  if (DataIO && DataIO->BusinessSubmissionReceipt(FPeriodKey, chargeRefNumber, formBundleNumber, paymentIndicator,
                                                  processingDate, receiptID, receiptTimeStamp))
    ShowReceipt(chargeRefNumber, formBundleNumber, paymentIndicator, processingDate, receiptID, receiptTimeStamp);
  else
    ReceiptCardPanel->setCurrentWidget(ReceiptMissingCard);
}

void TVAT_ReturnViewForm::ShowReceipt(const QString &AChargeRefNumber, const QString &AFormBundleNumber,
                                      const QString &APaymentIndicator, const QString &AProcessingDate,
                                      const QString &AReceiptID, const QString &AReceiptTimeStamp) {
  ReceiptCardPanel->setCurrentWidget(ReceiptCard);
  ReceiptIDLabelValue->setText(AReceiptID);
  ReceiptTimestampLabelValue->setText(AReceiptTimeStamp);
  ProcessingDateLabelValue->setText(AProcessingDate);
  PaymentIndicatorLabelValue->setText(APaymentIndicator);
  FormBundleNumberLabelValue->setText(AFormBundleNumber);
  ChargeRefNumberLabelValue->setText(AChargeRefNumber);
}

// The values follow the template's placeholder order: the BusinessNameVrn text, the period's first
// and last day, boxes 1 to 4, box 5 and its pay or reclaim label, boxes 6 to 9, and then the six
// receipt fields, 19 values in all. Without a receipt, the last six are empty strings.
QString TVAT_ReturnViewForm::BuildReturnText() const {
  QStringList values{DataIO ? DataIO->BusinessNameVrn() : QString(), FPeriodFrom, FPeriodTo};
  for (int box = 1; box <= 4; ++box)
    values << Frame_VAT100->Box(box).Amount->text();
  values << Frame_VAT100->Box(5).Amount->text() << Frame_VAT100->LabelPayReclaim->text();
  for (int box = 6; box <= 9; ++box)
    values << Frame_VAT100->Box(box).Amount->text();
  values << ReceiptIDLabelValue->text() << ReceiptTimestampLabelValue->text() << ProcessingDateLabelValue->text()
         << PaymentIndicatorLabelValue->text() << FormBundleNumberLabelValue->text()
         << ChargeRefNumberLabelValue->text();
  return FillReturnTextTemplate(LoadReturnTextTemplate(), values);
}

void TVAT_ReturnViewForm::ButtonCopyClick() {
  // The template keeps the CR LF line ends it was written with; what lands on the clipboard uses
  // this platform's own, so the text pastes as lines (not with stray carriage returns) here.
  QString text = BuildReturnText();
#ifndef Q_OS_WIN
  text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
#endif
  QGuiApplication::clipboard()->setText(text);
}

void TVAT_ReturnViewForm::ButtonPrintClick() {
  // HighResolution draws in the printer's own device units. The page is fixed to portrait A4
  // because every position below is given in millimetres on that sheet.
  QPrinter printer(QPrinter::HighResolution);
  printer.setPageSize(QPageSize(QPageSize::A4));
  printer.setPageOrientation(QPageLayout::Portrait);
  {
    // The dialog is scoped so it is destroyed before printing starts. A cancelled dialog prints
    // nothing.
    QPrintDialog dialog(&printer, this);
    dialog.setObjectName(QStringLiteral("PrintDialog"));
    if (ExecModal(dialog) != QDialog::Accepted)
      return;
  }
  PrintReturn(&printer);
}

void TVAT_ReturnViewForm::PrintText(QPainter *ACanvas, const QPrinter *APrinter, const QString &AText,
                                    bool ALeftAligned, const QColor &AColor, double AX, double AY, double ASize,
                                    bool ABold) {
  QFont font;
  font.setFamilies(KPrintFontFamilies);
  font.setPointSizeF(ASize);
  font.setBold(ABold);
  ACanvas->setFont(font);
  ACanvas->setPen(AColor);
  // Millimetres are turned into device units, with the top lifted 1.4 mm above AY.
  double x = MMToPrinterX(APrinter, true, AX);
  const double top = MMToPrinterY(APrinter, true, AY - 1.4);
  // Right alignment subtracts the measured width, so AX becomes the text's right edge.
  if (!ALeftAligned)
    x -= ACanvas->fontMetrics().horizontalAdvance(AText);
  // The page's positions were laid out for Segoe UI, whose text cell rises 1.079 em above the
  // baseline. Measuring from the top with that ascent puts every baseline where the design has it
  // (in line with the captions of the background), whichever font stands in.
  const double em = ASize * APrinter->logicalDpiY() / 72.0;
  ACanvas->drawText(QPointF(x, top + KSegoeUIAscent * em), AText);
}

// Draws the background drawing first and then every text over it, each at a fixed millimetre
// place.
void TVAT_ReturnViewForm::PrintReturn(QPrinter *APrinter) {
  APrinter->setDocName(QStringLiteral("VAT Return Submission. %1").arg(DataIO ? DataIO->BusinessNameVrn() : QString()));
  QPainter canvas;
  if (!canvas.begin(APrinter))
    throw EVornalkError(QStringLiteral("The printer could not start the document."));
  // The document is ended however the drawing goes.
  struct TEndDocument {
    QPainter &FCanvas;
    ~TEndDocument() {
      if (FCanvas.isActive())
        FCanvas.end();
    }
  } endDocument{canvas};

  PrintImageA4(PrintBackgroundImage, &canvas, APrinter);
  canvas.setBrush(Qt::NoBrush);

  const QColor black(Qt::black);
  const QColor white(Qt::white);
  PrintText(&canvas, APrinter, PeriodText(FPeriodFrom, FPeriodTo, false, 0), true, KPrintGrey, 10, 24, 14, false);
  // The first ten characters of the processing date are read as an ISO 8601 date. An empty or
  // unreadable date gives zero, and the Submitted line is then left off.
  const TDateTime submitted = ISO8601ToDateOrZero(ProcessingDateLabelValue->text().left(10));
  if (submitted != 0)
    PrintText(&canvas, APrinter, QStringLiteral("Submitted: ") + DateText(submitted), false, KPrintGrey, 200, 25, 12,
              false);
  PrintText(&canvas, APrinter, DataIO ? DataIO->BusinessNameVrn() : QString(), true, black, 10, 34, 16, false);
  PrintText(&canvas, APrinter, DataIO ? DataIO->BusinessAddress() : QString(), true, KPrintGrey, 10, 42, 14, false);

  // Tops of the nine box rows, 18 mm apart starting at 62 mm.
  const double rowTops[9] = {62, 80, 98, 116, 134, 152, 170, 188, 206};
  for (int box = 1; box <= 9; ++box) {
    // Box 5 and its pay or reclaim label are printed in white, and box 5's amount alone is bold;
    // every amount ends at 190 mm.
    const bool net = box == 5;
    if (net)
      PrintText(&canvas, APrinter, Frame_VAT100->LabelPayReclaim->text(), false, white, 150, rowTops[box - 1], 12,
                false);
    PrintText(&canvas, APrinter, Frame_VAT100->Box(box).Amount->text(), false, net ? white : black, 190,
              rowTops[box - 1], 12, net);
  }

  // The six receipt values, left-aligned at 70 mm and 8 mm apart starting at 238 mm. A missing
  // receipt prints empty texts.
  const QLabel *receipt[6] = {ReceiptIDLabelValue,        ReceiptTimestampLabelValue, ProcessingDateLabelValue,
                              PaymentIndicatorLabelValue, FormBundleNumberLabelValue, ChargeRefNumberLabelValue};
  for (int i = 0; i < 6; ++i)
    PrintText(&canvas, APrinter, receipt[i]->text(), true, black, 70, 238 + 8 * i, 12, false);

  // A failed finish is reported here; the guard then finds the painter inactive and does nothing.
  if (!canvas.end())
    throw EVornalkError(QStringLiteral("The printer could not finish the document."));
}
