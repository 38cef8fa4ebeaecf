#pragma once
// The window that shows a VAT return HMRC already holds, for one fulfilled obligation of the
// current business: the nine box figures fetched from HMRC, the submission receipt stored when the
// return was sent from here, and the return printed on one A4 page or copied as plain text.
// It reads the business record and writes nothing back.

#include "framework/CFormStyle_Form1.h"

#include <QStringList>

class QLabel;
class QPainter;
class QPrinter;
class QPushButton;
class QStackedWidget;
class TFrame_VAT100;
class TImage;
class TPanel;

class TVAT_ReturnViewForm : public TFormStyle_Form1 {
  Q_OBJECT
public:
  // APeriodFrom and APeriodTo are the period's first and last day as the obligations list shows
  // them ("dd/mm/yyyy"); APeriodKey is HMRC's key of the period.
  TVAT_ReturnViewForm(QWidget *AOwner, const QString &APeriodFrom, const QString &APeriodTo, const QString &APeriodKey);

  // The copy text: the return text template filled with what the window shows.
  QString BuildReturnText() const;

  TFrame_VAT100 *Frame_VAT100;
  TPanel *ReceiptSeperator;
  QLabel *ReceiptLabel;
  QStackedWidget *ReceiptCardPanel;
  TPanel *ReceiptCard;
  TPanel *ReceiptPanel;
  QLabel *ReceiptIDLabelValue;
  QLabel *ReceiptTimestampLabelValue;
  QLabel *ProcessingDateLabelValue;
  QLabel *PaymentIndicatorLabelValue;
  QLabel *FormBundleNumberLabelValue;
  QLabel *ChargeRefNumberLabelValue;
  TPanel *ReceiptMissingCard;
  QLabel *ReceiptMissingLabel1;
  QLabel *ReceiptMissingLabel4;
  TPanel *BlankCard;
  QPushButton *ButtonPrint;
  QPushButton *ButtonCopy;
  // Holds the printed page's background drawing; never shown.
  TImage *PrintBackgroundImage;

protected:
  void FormCreate() override;
  void SetHints() override;
  void showEvent(QShowEvent *AEvent) override;
  bool event(QEvent *AEvent) override;

private:
  void WMAfterShow();
  void LoadReceipt();
  void ShowReceipt(const QString &AChargeRefNumber, const QString &AFormBundleNumber, const QString &APaymentIndicator,
                   const QString &AProcessingDate, const QString &AReceiptID, const QString &AReceiptTimeStamp);
  void ButtonCopyClick();
  void ButtonPrintClick();
  void PrintReturn(QPrinter *APrinter);
  // Draws AText with its top-left corner (or, right-aligned, its top-right corner) at AX, AY
  // millimetres from the paper's edge, lifted by 1.4 mm; ASize in points.
  static void PrintText(QPainter *ACanvas, const QPrinter *APrinter, const QString &AText, bool ALeftAligned,
                        const QColor &AColor, double AX, double AY, double ASize, bool ABold);

  QString FPeriodFrom;
  QString FPeriodTo;
  QString FPeriodKey;
};

// The return text template (the VATReturnText resource, UTF-8, CR LF lines, "%s" placeholders).
QString LoadReturnTextTemplate();
// ATemplate with its "%s" placeholders replaced, in order, by AValues; the values themselves are
// never read for placeholders, so a "%s" in a business name stays as it is. Placeholders beyond
// the values are left empty.
QString FillReturnTextTemplate(const QString &ATemplate, const QStringList &AValues);
