#pragma once
// The dialog that shows an HTTP answer no caller expected, from HMRC or from the vendor's web
// service, and offers to send an error report to the vendor.

#include <QDialog>
#include <QLabel>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QWidget;

// A one-line label that keeps its whole text but draws it cut with an ellipsis when it does not
// fit, so a long answer never widens the dialog.
class TElidedLabel : public QLabel {
public:
  explicit TElidedLabel(QWidget *AParent = nullptr);
  // The text as drawn at the label's present width.
  QString DisplayedText() const;
  QSize minimumSizeHint() const override;
  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent *AEvent) override;
};

class TUnhandledRESTErrorDialog : public QDialog {
public:
  TUnhandledRESTErrorDialog(int AStatusCode, const QString &AStatusText, const QString &AContent,
                            const QString &ACalledFrom);

  // Creates the dialog for one failure, shows it modally and frees it.
  static void Execute(int AStatusCode, const QString &AStatusText, const QString &AContent, const QString &AOrigin);

  void reject() override;

protected:
  void showEvent(QShowEvent *AEvent) override;

private:
  void SetHints();
  void ErrorPageControlChange(int AIndex);
  void ButtonSendReportClick();

  QTabWidget *ErrorPageControl = nullptr;
  QWidget *ErrorTabSheet = nullptr;
  QWidget *ReportTabSheet = nullptr;
  QPlainTextEdit *ErrorMemo = nullptr;
  TElidedLabel *ErrorOrigin = nullptr;
  QLabel *HTTPStatusCode = nullptr;
  TElidedLabel *HTTPStatusText = nullptr;
  TElidedLabel *ErrorContent = nullptr;
  QLabel *Version = nullptr;
  QLabel *WindowsEdition = nullptr;
  QLabel *WindowsBuild = nullptr;
  QLineEdit *AdditionalInfo = nullptr;
  QPushButton *ButtonSendReport = nullptr;
  QPushButton *ButtonClose = nullptr;
  bool FPlaced = false;
};
