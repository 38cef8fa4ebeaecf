/*
 * Builds and runs the modal dialog for an HTTP answer that no caller handled. The constructor
 * masks secrets in the status text, content and origin, then fills both tabs from those masked
 * values: the Error tab holds a read-only memo of the whole failure, and the Report tab holds
 * single-line fields plus the application version and operating system facts. Execute creates the
 * dialog on the stack and runs it modally, and showEvent centres it on its first show. The send
 * button passes the Report tab's label texts to SubmitErrorReport, so what is sent is exactly what
 * those labels hold.
 */
#include "online/CUnhandledRESTErrorDialog.h"

#include "framework/CApplication.h"
#include "framework/CGenericInformationDialog.h"
#include "framework/CImage.h"
#include "framework/CShared_Window.h"
#include "online/CDataModule_Main.h"
#include "online/CWWW_Vornalk.h"
#include "records/CObscuredStrings.h"
#include "records/CShared_Global.h"
#include "records/CUserInterface.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
// The result that reject hands to done. It is not QDialog::Rejected, and Execute ignores whatever
// exec returns.
constexpr int KModalResultCancel = 2;

// Plain text format keeps text that came from a server or caller from ever being read as rich text
// or markup.
QLabel *NewLabel(const QString &AName, const QString &AText, QWidget *AParent) {
  auto *label = new QLabel(AText, AParent);
  label->setObjectName(AName);
  label->setTextFormat(Qt::PlainText);
  return label;
}
} // namespace

// An Ignored horizontal policy lets the layout give the label less width than its text needs, and
// a Fixed vertical policy holds it to one line.
TElidedLabel::TElidedLabel(QWidget *AParent) : QLabel(AParent) {
  setTextFormat(Qt::PlainText);
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

// CR and LF become spaces so that multi-line content draws on a single line, for example
// "Bad\nRequest" becomes "Bad Request". The result is then cut with "…" to fit contentsRect's
// width.
QString TElidedLabel::DisplayedText() const {
  QString line = text();
  line.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
  return fontMetrics().elidedText(line, Qt::ElideRight, contentsRect().width());
}

// A zero width means the label never asks the grid for room, so long text cannot widen the
// fixed-size dialog. The height is one line of the current font.
QSize TElidedLabel::minimumSizeHint() const { return {0, fontMetrics().height()}; }

QSize TElidedLabel::sizeHint() const { return {0, fontMetrics().height()}; }

// This replaces QLabel's own painting with DisplayedText, while text() still keeps the whole value
// that ButtonSendReportClick sends.
void TElidedLabel::paintEvent(QPaintEvent *) {
  QPainter painter(this);
  painter.setPen(palette().color(QPalette::WindowText));
  painter.drawText(contentsRect(), Qt::AlignLeft | Qt::AlignVCenter, DisplayedText());
}

TUnhandledRESTErrorDialog::TUnhandledRESTErrorDialog(int AStatusCode, const QString &AStatusText,
                                                     const QString &AContent, const QString &ACalledFrom)
    : QDialog(nullptr, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                           Qt::MSWindowsFixedSizeDialogHint) {
  setObjectName(QStringLiteral("UnhandledRESTErrorDialog"));
  setWindowTitle(QStringLiteral("Unhandled REST Error"));
  // Whatever the caller passed, no token or secret is shown or sent with a report.
  const QString statusText = MaskSecrets(AStatusText);
  const QString content = MaskSecrets(AContent);
  const QString calledFrom = MaskSecrets(ACalledFrom);
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(13);
  setFont(font);
  // The fixed size, the fixed-size window hint and the zero-width labels together keep any length
  // of content from resizing the dialog.
  setFixedSize(524, 419);

  auto *outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);

  auto *body = new QHBoxLayout;
  body->setContentsMargins(16, 16, 16, 0);
  body->setSpacing(16);
  auto *infoImage = new TImage(this, QStringLiteral("InfoImage"));
  infoImage->setFixedSize(40, 40);
  try {
    LoadImageResource(infoImage, QStringLiteral("Info_Green"));
  } catch (const EVornalkError &) {
    // A missing picture leaves the place empty.
  }
  body->addWidget(infoImage, 0, Qt::AlignTop);

  ErrorPageControl = new QTabWidget(this);
  ErrorPageControl->setObjectName(QStringLiteral("ErrorPageControl"));
  // A fixed tab height gives both tabs the same look whatever the style's default.
  ErrorPageControl->setStyleSheet(QStringLiteral("QTabBar::tab { height: 25px; }"));
  body->addWidget(ErrorPageControl, 1);
  outer->addLayout(body, 1);

  // The Error tab: the whole failure in a memo.
  ErrorTabSheet = new QWidget;
  ErrorTabSheet->setObjectName(QStringLiteral("ErrorTabSheet"));
  auto *errorLayout = new QVBoxLayout(ErrorTabSheet);
  errorLayout->setContentsMargins(8, 8, 8, 8);
  ErrorMemo = new QPlainTextEdit(ErrorTabSheet);
  ErrorMemo->setObjectName(QStringLiteral("ErrorMemo"));
  ErrorMemo->setReadOnly(true);
  ErrorMemo->setFrameShape(QFrame::NoFrame);
  ErrorMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // Together with the transparent style sheet below, this lets the memo show the tab page's
  // background instead of an edit box.
  ErrorMemo->viewport()->setAutoFillBackground(false);
  ErrorMemo->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
  errorLayout->addWidget(ErrorMemo);
  ErrorPageControl->addTab(ErrorTabSheet, QStringLiteral("   Error   "));

  // The Report tab: what an error report sends, and the user's own words.
  ReportTabSheet = new QWidget;
  ReportTabSheet->setObjectName(QStringLiteral("ReportTabSheet"));
  auto *reportLayout = new QVBoxLayout(ReportTabSheet);
  reportLayout->setContentsMargins(8, 8, 8, 8);
  reportLayout->setSpacing(6);
  QLabel *infoLabel1 = NewLabel(
      QStringLiteral("InfoLabel1"),
      QStringLiteral("The following information will be sent to Tharben to help them resolve your problem."),
      ReportTabSheet);
  infoLabel1->setWordWrap(true);
  reportLayout->addWidget(infoLabel1);

  auto *grid = new QGridLayout;
  grid->setHorizontalSpacing(4);
  grid->setVerticalSpacing(4);
  grid->setColumnStretch(1, 1);
  int row = 0;
  // Each call puts a caption in column 0 and its value in column 1 of the next row, then moves row
  // on by one. The order of the calls below therefore decides the order of the rows.
  const auto addLine = [&](const QString &ACaptionName, const QString &ACaption, QLabel *AValue,
                           const QString &AValueName) {
    grid->addWidget(NewLabel(ACaptionName, ACaption, ReportTabSheet), row, 0);
    AValue->setObjectName(AValueName);
    AValue->setTextFormat(Qt::PlainText);
    grid->addWidget(AValue, row, 1);
    ++row;
  };
  // Origin, status text and content can be any length, so they are elided. The version and
  // operating system values are short and use plain labels.
  ErrorOrigin = new TElidedLabel(ReportTabSheet);
  HTTPStatusCode = new QLabel(ReportTabSheet);
  HTTPStatusText = new TElidedLabel(ReportTabSheet);
  ErrorContent = new TElidedLabel(ReportTabSheet);
  Version = new QLabel(ReportTabSheet);
  WindowsEdition = new QLabel(ReportTabSheet);
  WindowsBuild = new QLabel(ReportTabSheet);
  addLine(QStringLiteral("ErrorOriginLabel"), QStringLiteral("Error Origin: "), ErrorOrigin,
          QStringLiteral("ErrorOrigin"));
  addLine(QStringLiteral("HTTPStatusCodeLabel"), QStringLiteral("HTTP Status Code: "), HTTPStatusCode,
          QStringLiteral("HTTPStatusCode"));
  addLine(QStringLiteral("HTTPStatusTextLabel"), QStringLiteral("HTTP Status Text: "), HTTPStatusText,
          QStringLiteral("HTTPStatusText"));
  addLine(QStringLiteral("ErrorContentLabel"), QStringLiteral("Error Content: "), ErrorContent,
          QStringLiteral("ErrorContent"));
  addLine(QStringLiteral("VersionLabel"), QStringLiteral("Vornalk Version: "), Version, QStringLiteral("Version"));
  // The operating system's name and version, in this platform's words.
  addLine(QStringLiteral("WindowsEditionLabel"), QStringLiteral("Operating System: "), WindowsEdition,
          QStringLiteral("WindowsEdition"));
  addLine(QStringLiteral("WindowsBuildLabel"), QStringLiteral("Operating System Version: "), WindowsBuild,
          QStringLiteral("WindowsBuild"));
  reportLayout->addLayout(grid);
  reportLayout->addSpacing(8);
  reportLayout->addWidget(NewLabel(QStringLiteral("InfoLabel2"),
                                   QStringLiteral("Please provide additional information about this error."),
                                   ReportTabSheet));
  AdditionalInfo = new QLineEdit(ReportTabSheet);
  AdditionalInfo->setObjectName(QStringLiteral("AdditionalInfo"));
  // 200 matches the left(200) that SubmitErrorReport applies to the same text.
  AdditionalInfo->setMaxLength(200);
  reportLayout->addWidget(AdditionalInfo);
  auto *sendPanel = new QWidget(ReportTabSheet);
  sendPanel->setObjectName(QStringLiteral("ButtonSendReportPanel"));
  auto *sendLayout = new QHBoxLayout(sendPanel);
  sendLayout->setContentsMargins(0, 0, 0, 0);
  sendLayout->addStretch(1);
  ButtonSendReport = new QPushButton(QStringLiteral("Send Error Report"), sendPanel);
  ButtonSendReport->setObjectName(QStringLiteral("ButtonSendReport"));
  // With auto-default off, Enter keeps going to Close even while this button has focus, so a
  // report goes out only on a click or Space.
  ButtonSendReport->setAutoDefault(false);
  QFont tahoma(QStringLiteral("Tahoma"));
  tahoma.setPixelSize(13);
  ButtonSendReport->setFont(tahoma);
  sendLayout->addWidget(ButtonSendReport);
  reportLayout->addWidget(sendPanel);
  reportLayout->addStretch(1);
  ErrorPageControl->addTab(ReportTabSheet, QStringLiteral("   Report   "));

  auto *buttonPanel = new QWidget(this);
  buttonPanel->setObjectName(QStringLiteral("ButtonPanel"));
  auto *buttonLayout = new QHBoxLayout(buttonPanel);
  buttonLayout->setContentsMargins(16, 8, 16, 16);
  buttonLayout->addStretch(1);
  ButtonClose = new QPushButton(QStringLiteral("Close"), buttonPanel);
  ButtonClose->setObjectName(QStringLiteral("ButtonClose"));
  ButtonClose->setDefault(true);
  buttonLayout->addWidget(ButtonClose);
  outer->addWidget(buttonPanel);

  SetHints();
  // The dialog opens on the Error tab, whatever the tab widget chose when the tabs were added.
  ErrorPageControl->setCurrentWidget(ErrorTabSheet);

  const QString crlf = QStringLiteral("\n");
  // For status 500 from "www Server Date", the memo reads: a blank line, the notice, a blank line,
  // "Error Origin: www Server Date", a blank line, "HTTP Status Code: 500", "HTTP Status Text: …",
  // a blank line, then "Error Content" underlined by 27 dashes, followed by the content itself.
  QString memo;
  memo += crlf;
  memo += QStringLiteral("An unhandled REST error has occurred. %1")
              .arg(QStringLiteral("If necessary click the Report Tab above to forward this error to Tharben.")) +
          crlf;
  memo += crlf;
  memo += QStringLiteral("Error Origin: %1").arg(calledFrom) + crlf;
  memo += crlf;
  memo += QStringLiteral("HTTP Status Code: %1").arg(AStatusCode) + crlf;
  memo += QStringLiteral("HTTP Status Text: %1").arg(statusText) + crlf;
  memo += crlf;
  memo += QStringLiteral("Error Content") + crlf;
  memo += QString(27, QLatin1Char('-')) + crlf;
  memo += content;
  ErrorMemo->setPlainText(memo);

  ErrorOrigin->setText(calledFrom);
  HTTPStatusCode->setText(QString::number(AStatusCode));
  HTTPStatusText->setText(statusText);
  ErrorContent->setText(content);
  int major = 0, minor = 0, release = 0, build = 0;
  QString version;
  // Only the version text is shown; the numeric parts are filled but not used.
  GetAppVersion(major, minor, release, build, version);
  Version->setText(version);
  const TDataModule_Main &facts = EnsureDataModule_Main();
  WindowsEdition->setText(facts.TrueWindowsName);
  WindowsBuild->setText(facts.TrueWindowsVersion);

  // This is connected only after the tabs exist and the Error tab is current, so building the
  // dialog never calls ErrorPageControlChange.
  connect(ErrorPageControl, &QTabWidget::currentChanged, this, &TUnhandledRESTErrorDialog::ErrorPageControlChange);
  connect(ButtonSendReport, &QPushButton::clicked, this, Guarded([this] { ButtonSendReportClick(); }));
  // Close goes through reject like Escape and the title-bar close do, so every way out gives the
  // same result.
  connect(ButtonClose, &QPushButton::clicked, this, &TUnhandledRESTErrorDialog::reject);
}

void TUnhandledRESTErrorDialog::Execute(int AStatusCode, const QString &AStatusText, const QString &AContent,
                                        const QString &AOrigin) {
  // The dialog lives on the stack and is destroyed when exec returns.
  TUnhandledRESTErrorDialog dialog(AStatusCode, AStatusText, AContent, AOrigin);
  dialog.exec();
}

// QDialog calls reject for Escape and for the window's close, so each of those ends with result 2.
void TUnhandledRESTErrorDialog::reject() { done(KModalResultCancel); }

void TUnhandledRESTErrorDialog::showEvent(QShowEvent *AEvent) {
  // FPlaced limits placing to the first show, so a later show keeps wherever the user moved the
  // dialog.
  if (!FPlaced) {
    FPlaced = true;
    // Centred on the main window when there is one, otherwise on the screen.
    QWidget *anchor = nullptr;
    // The last visible top-level widget named "MainForm" becomes the anchor. Any other window,
    // including this dialog, is passed over.
    for (QWidget *w : QApplication::topLevelWidgets())
      if (w != this && w->isVisible() && w->objectName() == QLatin1String("MainForm"))
        anchor = w;
    // The screen's available geometry leaves out task bars and docks. For a 1920-pixel-wide area
    // at left 0 and a 540-pixel frame, the dialog's left edge lands at (1920 − 540) / 2 = 690.
    const QRect area = anchor ? anchor->frameGeometry() : screen()->availableGeometry();
    move(area.left() + (area.width() - frameGeometry().width()) / 2,
         area.top() + (area.height() - frameGeometry().height()) / 2);
  }
  QDialog::showEvent(AEvent);
}

// Tab indexes 0 and 1 follow the order in which the constructor added the Error and Report tabs.
void TUnhandledRESTErrorDialog::SetHints() {
  ErrorPageControl->tabBar()->setTabToolTip(0, ObscuredStrings->GetHint(QStringLiteral("UnhandledError_Tab_Error")));
  ErrorPageControl->tabBar()->setTabToolTip(1, ObscuredStrings->GetHint(QStringLiteral("UnhandledError_Tab_Report")));
  ButtonSendReport->setToolTip(ObscuredStrings->GetHint(QStringLiteral("UnhandledError_Button_SendErrorReport")));
  ButtonClose->setToolTip(ObscuredStrings->GetHint(QStringLiteral("UnhandledError_Button_Close")));
}

// Focus moves only while the field is enabled, and a report that was sent disables it.
void TUnhandledRESTErrorDialog::ErrorPageControlChange(int AIndex) {
  if (ErrorPageControl->widget(AIndex) == ReportTabSheet && AdditionalInfo->isEnabled())
    AdditionalInfo->setFocus();
}

void TUnhandledRESTErrorDialog::ButtonSendReportClick() {
  // The labels' text() is passed, so the whole unelided values are sent, not what is drawn. The
  // user's own words are masked again because they never went through the constructor's masking.
  // Arguments follow SubmitErrorReport's order, with build before edition.
  const int code = SubmitErrorReport(ErrorOrigin->text(), MaskSecrets(AdditionalInfo->text()), WindowsBuild->text(),
                                     WindowsEdition->text(), Version->text(), ErrorContent->text(),
                                     HTTPStatusText->text(), HTTPStatusCode->text());
  // Any code other than 1 returns silently here. SubmitErrorReport and its sending already show a
  // non-200 answer, a missing answer and code -9.
  if (code != 1)
    return;
  ShowMessageBox(this,
                 QStringLiteral("The error report has been successfully sent to Tharben.\rAn associated support "
                                "ticket has also been created and will be replied to shortly."),
                 TGenericInformationDialog_Type::gidtInformation, {mbOK}, {}, mbOK, mbOK,
                 QStringLiteral("Error Report Sent"));
  // With the field and the button disabled, the same report cannot be sent twice from this dialog.
  AdditionalInfo->setEnabled(false);
  ButtonSendReport->setEnabled(false);
}
