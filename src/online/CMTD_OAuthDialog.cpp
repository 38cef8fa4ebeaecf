#include "online/CMTD_OAuthDialog.h"

#include "framework/CApplication.h"
#include "framework/CGenericInformationDialog.h"
#include "framework/CImage.h"
#include "framework/CPanel.h"
#include "framework/CProgramEnd.h"
#include "framework/CShared_Window.h"
#include "framework/CWebLinks.h"
#include "online/CMTD.h"
#include "online/CMTD_VAT.h"
#include "records/CDataIO.h"
#include "records/CGlobal.h"
#include "records/CJson_Business.h"
#include "records/CJson_TaxPayer.h"
#include "records/CObscuredStrings.h"
#include "records/CProgramState.h"
#include "records/CUserInterface.h"

#include <QClipboard>
#include <QDate>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <optional>

namespace {
// Web-link ids of the dialog's pages.
constexpr int KLinkLearnMore = 0, KLinkGuidance = 1, KLinkHelp = 2;
constexpr int KEntryAuthorisationQuery = 8;
const QString KRedirect = QStringLiteral("urn:ietf:wg:oauth:2.0:oob");
const QString KSignInPage = QStringLiteral("The \"Allow your software to connect with HMRC\" page");

QString KindName(TDataIO_Type AType) {
  switch (AType) {
  case TDataIO_Type::diotAgent:
    return QStringLiteral("agent");
  case TDataIO_Type::diotBusiness:
    return QStringLiteral("business");
  case TDataIO_Type::diotTaxPayer:
    return QStringLiteral("taxpayer");
  }
  return {};
}

// HTTP/1.1's own texts for the statuses HMRC's token endpoint answers with; the request routine
// hands back the status alone.
QString StatusText(int AStatus) {
  switch (AStatus) {
  case 200:
    return QStringLiteral("OK");
  case 400:
    return QStringLiteral("Bad Request");
  case 401:
    return QStringLiteral("Unauthorized");
  case 403:
    return QStringLiteral("Forbidden");
  case 404:
    return QStringLiteral("Not Found");
  case 406:
    return QStringLiteral("Not Acceptable");
  case 429:
    return QStringLiteral("Too Many Requests");
  case 500:
    return QStringLiteral("Internal Server Error");
  case 502:
    return QStringLiteral("Bad Gateway");
  case 503:
    return QStringLiteral("Service Unavailable");
  case 504:
    return QStringLiteral("Gateway Timeout");
  default:
    return {};
  }
}

// The test requests never renew the pair: a renewed pair would be stored for the selected
// record, which need not be the one being connected, and a pair HMRC refuses the moment it
// issued it is no connection.
bool TestVATConnection(const QString &AAccess, const QString &ARefresh, const QString &AVrn) {
  const QDate today = QDate::currentDate();
  QString access = AAccess, refresh = ARefresh, response, headers;
  int status = 0;
  return MTD_Execute(TMTD_Type::mtdVAT, TMTD_RequestKind::mtdrkVATOpenObligations,
                     {QStringLiteral("/organisations/vat/%s/obligations?from=%s&to=%s&status=%s"),
                      QStringLiteral("200"), QStringLiteral("VAT Open Obligations"), AVrn,
                      MTD_DateToISO(DateTimeFromQDate(today.addMonths(-6))),
                      MTD_DateToISO(DateTimeFromQDate(today.addDays(-7))), QStringLiteral("O")},
                     access, refresh, response, headers, status, true, true, false);
}

bool TestITConnection(const QString &AAccess, const QString &ARefresh, const QString &ANino) {
  QString access = AAccess, refresh = ARefresh, response, headers;
  int status = 0;
  return MTD_Execute(TMTD_Type::mtdIT, TMTD_RequestKind::mtdrkITObligationsFinalDeclaration,
                     {QStringLiteral("/obligations/details/%s/crystallisation"), QStringLiteral("200"),
                      QStringLiteral("IT Got Obligations Final Declaration"), ANino, QString(), QString()},
                     access, refresh, response, headers, status, true, true, false);
}
} // namespace

TMTD_OAuthDialog::TMTD_OAuthDialog(QWidget *AOwner, TDataIO_Type ADataType, const QString &AScope, const QString &AName,
                                   const QString &ATaxNumber)
    : TFormStyle_Dialog1(AOwner), FDataType(ADataType), FScope(AScope), FName(AName), FTaxNumber(ATaxNumber) {
  // Without a record named by the caller, the one being connected is the store's selected
  // business or taxpayer.
  if (FName.isEmpty() && FTaxNumber.isEmpty() && DataIO) {
    if (FDataType == TDataIO_Type::diotBusiness && DataIO->Business()) {
      FName = DataIO->Business()->Name();
      FTaxNumber = DataIO->Business()->Vrn();
    } else if (FDataType == TDataIO_Type::diotTaxPayer && DataIO->TaxPayer()) {
      FName = DataIO->TaxPayer()->Name();
      FTaxNumber = DataIO->TaxPayer()->Nin();
    }
  }
  setObjectName(QStringLiteral("MTD_OAuthDialog"));
  setWindowTitle(QStringLiteral("Connect with HMRC"));
  Dialog1LabelTitle->setText(QStringLiteral("Connect with HMRC"));
  Dialog1LabelInformation->setText(QStringLiteral("Allow Vornalk to connect with HMRC"));
  Dialog1ContentDetailsLabel->setText(QStringLiteral("Authorisation Code"));
  Dialog1ButtonOk->setText(QStringLiteral("Connect"));
  SetClientSize(624, 421, true);

  ButtonLearnMore = new QPushButton(QStringLiteral("Learn More"), Dialog1ButtonPanel);
  ButtonLearnMore->setObjectName(QStringLiteral("ButtonLearnMore"));
  ButtonLearnMore->setFixedSize(90, 25);
  ButtonLearnMore->setAutoDefault(false);
  Dialog1ButtonPanel->Dock()->Add(ButtonLearnMore, TAlign::alLeft);

  const auto picturePanel = [this](TPanel *&APanel, const QString &APanelName, unsigned AColour, TImage *&AImage,
                                   const QString &AImageName, const QString &APicture, QLabel *&ALabel,
                                   const QString &ALabelName, const QString &AText) {
    APanel = new TPanel(this, APanelName);
    APanel->SetFlatBorder(true);
    APanel->SetColor(TColorToQColor(AColour));
    AImage = new TImage(APanel, AImageName);
    AImage->setFixedSize(32, 32);
    try {
      LoadImageResource(AImage, APicture);
    } catch (const EVornalkError &) {
      // A missing picture leaves the panel without one.
    }
    ALabel = NewLabel(APanel, ALabelName, 0, {}, AText);
    ALabel->setWordWrap(true);
    APanel->Dock()->Add(AImage, TAlign::alLeft, QMargins(12, 8, 12, 8));
    APanel->Dock()->Add(ALabel, TAlign::alClient, QMargins(0, 8, 12, 8));
    APanel->setFixedHeight(62);
  };
  picturePanel(Panel1, QStringLiteral("Panel1"), 0xF1F1F1, sImage1, QStringLiteral("sImage1"),
               QStringLiteral("Info_Green"), Label1, QStringLiteral("Label1"),
               KSignInPage + QStringLiteral(" is being opened in your browser."));
  picturePanel(InformationPanel, QStringLiteral("InformationPanel"), 0xD1E1FF, InformationImage,
               QStringLiteral("InformationImage"), QStringLiteral("Warning_Orange"), InformationLabel,
               QStringLiteral("InformationLabel"),
               QStringLiteral("If the VAT registration number, National Insurance number, or HMRC sign%1in credentials "
                              "don't match the business, taxpayer, or agent you're trying to connect, the connection "
                              "will fail.")
                   .arg(QChar(0x2011)));
  // Below the information line, above the framed code area.
  if (auto *dock = dynamic_cast<TDockLayout *>(layout())) {
    dock->Add(Panel1, TAlign::alTop, QMargins(16, 8, 16, 0));
    dock->Add(InformationPanel, TAlign::alTop, QMargins(16, 8, 16, 0));
  }

  CodePanel = new TPanel(Dialog1ContentDetailsPanel, QStringLiteral("CodePanel"));
  CodeLabel = NewLabel(CodePanel, QStringLiteral("CodeLabel"), 0, {}, QStringLiteral("Code:"));
  CodeEdit = new QLineEdit(CodePanel);
  CodeEdit->setObjectName(QStringLiteral("CodeEdit"));
  CodeEdit->setMaxLength(255);
  CodeEdit->setStyleSheet(QStringLiteral("QLineEdit { background: white; }"));
  CodeEdit->installEventFilter(this);
  CodeEdit->setFixedHeight(25);
  CodePaste = new QPushButton(QStringLiteral("Paste Code"), CodePanel);
  CodePaste->setObjectName(QStringLiteral("CodePaste"));
  CodePaste->setFixedSize(90, 25);
  CodePaste->setAutoDefault(false);
  CodeLabel->setFixedWidth(CodeLabel->fontMetrics().horizontalAdvance(CodeLabel->text()) + 8);
  CodeLabel->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
  CodePanel->Dock()->Add(CodeLabel, TAlign::alLeft);
  CodePanel->Dock()->Add(CodePaste, TAlign::alRight, QMargins(8, 0, 0, 0));
  CodePanel->Dock()->Add(CodeEdit, TAlign::alClient);
  CodePanel->setFixedHeight(25);
  Dialog1ContentDetailsPanel->Dock()->Add(CodePanel, TAlign::alTop, QMargins(16, 16, 16, 16));

  QWidget::setTabOrder(CodeEdit, CodePaste);
  QWidget::setTabOrder(CodePaste, Dialog1ButtonOk);
  QWidget::setTabOrder(Dialog1ButtonOk, Dialog1ButtonCancel);
  QWidget::setTabOrder(Dialog1ButtonCancel, ButtonLearnMore);
  CodeEdit->setFocus();

  // "Connect" closes only once the pair has been had and tested.
  SetButtonModalResult(Dialog1ButtonOk, mrNone);
  connect(Dialog1ButtonOk, &QPushButton::clicked, this, Guarded([this] { ButtonOKClick(); }));
  connect(CodePaste, &QPushButton::clicked, this, Guarded([this] { CodePasteClick(); }));
  connect(CodeEdit, &QLineEdit::textChanged, this, [this] { UpdateConnectButton(); });
  connect(ButtonLearnMore, &QPushButton::clicked, this, [this] { OpenWebLink(this, KLinkLearnMore); });
  connect(Dialog1LabelTitleHelp, &TImage::clicked, this, [this] { OpenWebLink(this, KLinkHelp); });
  connect(Dialog1LabelTitleGuidance, &TImage::clicked, this, [this] { OpenWebLink(this, KLinkGuidance); });
  UpdateConnectButton();
}

QString TMTD_OAuthDialog::SignInAddress(const QString &AScope) {
  const QString clientId = MTD_ClientID();
  if (clientId.isEmpty())
    return {};
  const QString host = MTD_SignInBaseURL();
  QString query = ObscuredStrings->Reveal(KEntryAuthorisationQuery);
  for (const QString &value : {PercentEncode(clientId), PercentEncode(AScope), PercentEncode(KRedirect)})
    query.replace(query.indexOf(QStringLiteral("%s")), 2, value);
  return host + query;
}

void TMTD_OAuthDialog::SetHints() {
  CodeEdit->setToolTip(ObscuredStrings->GetHint(QStringLiteral("ConnectWithHMRC_EditBox_Code")));
  CodePaste->setToolTip(ObscuredStrings->GetHint(QStringLiteral("ConnectWithHMRC_Button_PasteCode")));
  Dialog1ButtonOk->setToolTip(ObscuredStrings->GetHint(QStringLiteral("ConnectWithHMRC_Button_Connect")));
  Dialog1ButtonCancel->setToolTip(ObscuredStrings->GetHint(QStringLiteral("ConnectWithHMRC_Button_Cancel")));
}

void TMTD_OAuthDialog::showEvent(QShowEvent *AEvent) {
  TFormStyle_Dialog1::showEvent(AEvent);
  if (FShown)
    return;
  FShown = true;
  // Once the dialog is on the screen: the browser page, or the message that there is none.
  QMetaObject::invokeMethod(this, Guarded([this] { FormShow(); }), Qt::QueuedConnection);
}

void TMTD_OAuthDialog::FormShow() {
  // The panel says what happened to the page, never more.
  const QString address = SignInAddress(FScope);
  if (address.isEmpty()) {
    Label1->setText(KSignInPage + QStringLiteral(" has not been opened: no HMRC client id is configured."));
    const QString setting = SandboxMode ? QStringLiteral("SandboxClientId") : QStringLiteral("ClientId");
    ShowMessageBox(this,
                   QStringLiteral("Vornalk cannot connect with HMRC: no HMRC client id is configured.\r\rSet %1 in "
                                  "the Connection section of the settings file (App.ini), then connect again.")
                       .arg(setting),
                   TGenericInformationDialog_Type::gidtError, {mbOK}, {}, mbOK, mbOK,
                   QStringLiteral("Connect with HMRC"));
    SetModalResult(mrCancel);
    return;
  }
  if (OpenWebPage(this, address, true))
    Label1->setText(KSignInPage + QStringLiteral(" has been opened in your browser. Please complete each stage "
                                                 "and paste the final code in the box below."));
  else
    Label1->setText(KSignInPage + QStringLiteral(" could not be opened in your browser."));
}

bool TMTD_OAuthDialog::eventFilter(QObject *AWatched, QEvent *AEvent) {
  // The code comes from HMRC's page by pasting; it cannot be typed, edited or deleted with keys.
  // Keys that move between controls or answer the dialog still work.
  if (AWatched == CodeEdit && (AEvent->type() == QEvent::KeyPress || AEvent->type() == QEvent::ShortcutOverride)) {
    const int key = static_cast<QKeyEvent *>(AEvent)->key();
    const bool dialogKey = key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Return ||
                           key == Qt::Key_Enter || key == Qt::Key_Escape;
    if (!dialogKey)
      return true;
  }
  return TFormStyle_Dialog1::eventFilter(AWatched, AEvent);
}

void TMTD_OAuthDialog::UpdateConnectButton() { Dialog1ButtonOk->setEnabled(!CodeEdit->text().trimmed().isEmpty()); }

void TMTD_OAuthDialog::CodePasteClick() {
  // A code copied from HMRC's page often brings a line break (and what follows it) along: the
  // first line alone, without blanks around it, is the code.
  const QString text = QGuiApplication::clipboard()->text();
  CodeEdit->setText(text.section(QRegularExpression(QStringLiteral("[\\r\\n]")), 0, 0).trimmed());
}

bool TMTD_OAuthDialog::ExchangeCode(const QString &ACode, QString &AAccessToken, QString &ARefreshToken) {
  QString access, refresh, response, headers;
  int status = 0;
  // Reported here rather than by the request routine: its message for a refused grant offers to
  // connect the current business, which would start a second connection over this one.
  if (MTD_Execute(TMTD_Type::mtdVAT, TMTD_RequestKind::mtdrkAuthorisationCode,
                  {QStringLiteral("/oauth/token"), QStringLiteral("200"), QStringLiteral("Authenticate"), ACode},
                  access, refresh, response, headers, status, false, true, false)) {
    AAccessToken = MTD_JsonMember(response, QStringLiteral("access_token"));
    ARefreshToken = MTD_JsonMember(response, QStringLiteral("refresh_token"));
    if (!AAccessToken.isEmpty() && !ARefreshToken.isEmpty())
      return true;
  } else if (MTD_GrantRefused(status, response)) {
    const QString record =
        FName.isEmpty() ? KindName(FDataType) : QStringLiteral("%1, %2").arg(KindName(FDataType), FName);
    ShowMessageBox(this,
                   EndSentence(QStringLiteral("HMRC did not accept the authorisation code for the %1").arg(record)) +
                       QStringLiteral("\r\rA code can be used once, and only for a short time. Paste the latest "
                                      "code that HMRC showed, or cancel and connect again."),
                   TGenericInformationDialog_Type::gidtWarning, {mbOK}, {}, mbOK, mbOK,
                   QStringLiteral("Not Connected with HMRC"));
    return false;
  }
  // Any other answer, and a 200 without the pair, is shown as it came.
  ShowUnhandledRESTError(status, StatusText(status), response, QStringLiteral("MTD Authenticate"));
  return false;
}

bool TMTD_OAuthDialog::TestConnection(const QString &AAccessToken, const QString &ARefreshToken) {
  if (FTaxNumber.isEmpty())
    return true;
  switch (FDataType) {
  case TDataIO_Type::diotBusiness:
    return TestVATConnection(AAccessToken, ARefreshToken, FTaxNumber);
  case TDataIO_Type::diotTaxPayer:
    return TestITConnection(AAccessToken, ARefreshToken, FTaxNumber);
  case TDataIO_Type::diotAgent:
    return true;
  }
  return true;
}

void TMTD_OAuthDialog::ButtonOKClick() {
  QString access, refresh;
  // From the grant's request through to the pair on the disk a close waits: HMRC spends the code
  // on the pair, and the user would have to sign in again for another.
  std::optional<TWorkToFinish> work(std::in_place);
  if (!ExchangeCode(CodeEdit->text(), access, refresh))
    return;
  FAccessToken = access;
  FRefreshToken = refresh;
  bool tested = false;
  try {
    tested = TestConnection(access, refresh);
  } catch (const EAbandon &) {
    // The program is closing before the pair could be tested. HMRC has spent the code on it: an
    // untested pair is kept rather than none.
    if (FStore)
      FStore(access, refresh);
    throw;
  }
  if (!tested) {
    // A pair that cannot reach the record's data is thrown away.
    FAccessToken.clear();
    FRefreshToken.clear();
    work.reset();
    ShowHMRCConnectFailed(this);
    SetModalResult(mrCancel);
    return;
  }
  if (FStore)
    FStore(access, refresh);
  SetModalResult(mrOk);
}

bool ShowOAuthDialog(TDataIO_Type ADataType, const QString &AScope, QString &AAccessToken, QString &ARefreshToken,
                     const QString &AName, const QString &ATaxNumber, const TOAuthStore &AStore) {
  TMTD_OAuthDialog dialog(nullptr, ADataType, AScope, AName, ATaxNumber);
  dialog.FStore = AStore;
  if (dialog.exec() != mrOk)
    return false;
  AAccessToken = dialog.FAccessToken;
  ARefreshToken = dialog.FRefreshToken;
  return true;
}
