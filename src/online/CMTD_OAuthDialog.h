#pragma once
// "Connect with HMRC": opens HMRC's sign-in page in the browser, takes the authorisation code the
// user pastes from it, exchanges the code for an access and refresh token pair, tests the pair
// with one silent request for a business or taxpayer, and hands the pair to the caller.

#include "framework/CFormStyle_Dialog1.h"
#include "records/CShared_Types.h"

#include <functional>

class QLineEdit;

// Keeps a new token pair with the record being connected.
using TOAuthStore = std::function<void(const QString &AAccessToken, const QString &ARefreshToken)>;

class TMTD_OAuthDialog : public TFormStyle_Dialog1 {
  Q_OBJECT
public:
  // AName and ATaxNumber name the record being connected: its name for the messages and its VAT
  // registration number (business) or National Insurance number (taxpayer) for the test request.
  // When both are empty, the data store's selected business or taxpayer is the one.
  TMTD_OAuthDialog(QWidget *AOwner, TDataIO_Type ADataType, const QString &AScope, const QString &AName = {},
                   const QString &ATaxNumber = {});

  // The sign-in address handed to the browser: always HMRC's own sign-in host (the sandbox's in
  // sandbox mode), never the relay. Empty when no client id is configured.
  static QString SignInAddress(const QString &AScope);

  QPushButton *ButtonLearnMore;
  TPanel *Panel1;
  TImage *sImage1;
  QLabel *Label1;
  TPanel *InformationPanel;
  TImage *InformationImage;
  QLabel *InformationLabel;
  TPanel *CodePanel;
  QLabel *CodeLabel;
  QLineEdit *CodeEdit;
  QPushButton *CodePaste;

  QString FAccessToken;
  QString FRefreshToken;
  // Called with the pair as soon as it is the connection's, before the dialog closes or anything
  // is said about it: the code that bought it is spent, and a close must not lose it.
  TOAuthStore FStore;

protected:
  void SetHints() override;
  void showEvent(QShowEvent *AEvent) override;
  bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
  void FormShow();
  void UpdateConnectButton();
  void CodePasteClick();
  void ButtonOKClick();
  // The exchange of the code; false (and reported) when HMRC refused it.
  bool ExchangeCode(const QString &ACode, QString &AAccessToken, QString &ARefreshToken);
  // The silent test of the new pair; true when there is nothing to test.
  bool TestConnection(const QString &AAccessToken, const QString &ARefreshToken);

  TDataIO_Type FDataType;
  QString FScope;
  QString FName;
  QString FTaxNumber;
  bool FShown = false;
};

// Shows the dialog modally, without owner. True, with the new pair in the outputs, when the
// connection was made and tested; False leaves the outputs alone. AStore, when given, keeps the
// pair before the dialog closes; a close of the program during the test keeps it untested.
bool ShowOAuthDialog(TDataIO_Type ADataType, const QString &AScope, QString &AAccessToken, QString &ARefreshToken,
                     const QString &AName = {}, const QString &ATaxNumber = {}, const TOAuthStore &AStore = {});
