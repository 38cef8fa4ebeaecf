/*
 * Lets the user enter a proxy's user name, password, server and port beneath a warning that the
 * settings must stay blank when there is no proxy. The constructor lays out the warning panel and
 * the four fields and routes Save to ButtonOKClick; FormCreate then fills the fields from the
 * stored setting. Save builds the stored text, reads it back, tests the result with TestProxy and
 * writes it, and the dialog closes only when both the test and the write succeed. ShowProxyDialog
 * runs the dialog modally and discards its result.
 */
#include "online/CProxyDialog.h"

#include "framework/CApplication.h"
#include "framework/CImage.h"
#include "framework/CPanel.h"
#include "framework/CShared_Window.h"
#include "framework/CWebLinks.h"
#include "online/CProxySettings.h"
#include "online/CWWW_Vornalk.h"
#include "records/CObscuredStrings.h"
#include "records/CShared_INI.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

namespace {
constexpr int KLinkProxy = 40;

// Any text without "|": the stored setting separates its four fields with it.
const QRegularExpression KNoSeparator(QStringLiteral("[^|]*"));
} // namespace

TProxyDialog::TProxyDialog(QWidget *AOwner) : TFormStyle_Dialog1(AOwner) {
  setObjectName(QStringLiteral("ProxyDialog"));
  setWindowTitle(QStringLiteral("Proxy"));
  Dialog1LabelTitle->setText(QStringLiteral("Proxy"));
  Dialog1LabelInformation->setText(QStringLiteral("Specify proxy settings so you can connect to HMRC and Vornalk"));
  // The line is wider than this dialog in the program's font: it wraps instead of being cut.
  Dialog1LabelInformation->setWordWrap(true);
  // Fixes the label at two lines of its font, so the wrapped text is neither clipped to one line
  // nor allowed to grow the layout.
  Dialog1LabelInformation->setFixedHeight(Dialog1LabelInformation->fontMetrics().lineSpacing() * 2);
  Dialog1ContentDetailsLabel->setText(QStringLiteral("Proxy Settings"));
  Dialog1ButtonOk->setText(QStringLiteral("Save"));
  SetClientSize(514, 439, true);

  WarningPanel = new TPanel(Dialog1ContentDetailsPanel, QStringLiteral("WarningPanel"));
  WarningPanel->SetFlatBorder(true);
  WarningPanel->SetColor(TColorToQColor(0xD2E1FF));
  WarningImage = new TImage(WarningPanel, QStringLiteral("WarningImage"));
  WarningImage->setFixedSize(32, 32);
  try {
    LoadImageResource(WarningImage, QStringLiteral("Warning_Orange"));
  } catch (const EVornalkError &) {
    // A missing picture leaves the panel without one.
  }
  WarningLabel = NewLabel(WarningPanel, QStringLiteral("WarningLabel"), 0, {},
                          QStringLiteral("If you do not have a proxy, the settings must remain blank or you will be "
                                         "unable to connect to the HMRC and Vornalk servers."));
  WarningLabel->setWordWrap(true);
  WarningPanel->Dock()->Add(WarningImage, TAlign::alLeft, QMargins(8, 8, 8, 8));
  WarningPanel->Dock()->Add(WarningLabel, TAlign::alClient, QMargins(0, 8, 8, 8));
  WarningPanel->setFixedHeight(66);

  auto *fields = new QWidget(Dialog1ContentDetailsPanel);
  fields->setObjectName(QStringLiteral("ProxyFields"));
  auto *grid = new QGridLayout(fields);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setHorizontalSpacing(8);
  grid->setVerticalSpacing(8);
  grid->setColumnStretch(1, 1);
  int row = 0;
  // Builds one label and edit pair on the next grid row, with the label as the edit's buddy; row
  // advances after each call, so the call order below is the order on screen.
  const auto addField = [&](QLabel *&ALabel, const QString &ALabelName, const QString &ACaption, QLineEdit *&AEdit,
                            const QString &AEditName, int AMaxLength) {
    ALabel = NewLabel(fields, ALabelName, 0, {}, ACaption);
    AEdit = new QLineEdit(fields);
    AEdit->setObjectName(AEditName);
    AEdit->setMaxLength(AMaxLength);
    // QRegularExpressionValidator matches the whole text, so an edit with this validator refuses a
    // typed or pasted "|"; the port's validator below replaces this one for that field.
    AEdit->setValidator(new QRegularExpressionValidator(KNoSeparator, AEdit));
    ALabel->setBuddy(AEdit);
    grid->addWidget(ALabel, row, 0);
    grid->addWidget(AEdit, row, 1);
    ++row;
  };
  addField(UserNameLabel, QStringLiteral("UserNameLabel"), QStringLiteral("User name:"), UserNameEdit,
           QStringLiteral("UserNameEdit"), 128);
  addField(PasswordLabel, QStringLiteral("PasswordLabel"), QStringLiteral("Password:"), PasswordEdit,
           QStringLiteral("PasswordEdit"), 64);
  addField(ServerLabel, QStringLiteral("ServerLabel"), QStringLiteral("Server:"), ServerEdit,
           QStringLiteral("ServerEdit"), 128);
  addField(PortLabel, QStringLiteral("PortLabel"), QStringLiteral("Port:"), PortEdit, QStringLiteral("PortEdit"), 5);
  PasswordEdit->setEchoMode(QLineEdit::Password);
  // Only up to five digits are accepted, and an empty port is still allowed, so a blank setting
  // stays possible.
  PortEdit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,5}")), PortEdit));
  PortEdit->setFixedWidth(80);

  Dialog1ContentDetailsPanel->Dock()->Add(WarningPanel, TAlign::alTop, QMargins(16, 16, 16, 8));
  Dialog1ContentDetailsPanel->Dock()->Add(fields, TAlign::alTop, QMargins(16, 8, 16, 8));

  // Tab order runs down the four fields and then to Save.
  QWidget::setTabOrder(UserNameEdit, PasswordEdit);
  QWidget::setTabOrder(PasswordEdit, ServerEdit);
  QWidget::setTabOrder(ServerEdit, PortEdit);
  QWidget::setTabOrder(PortEdit, Dialog1ButtonOk);
  UserNameEdit->setFocus();

  // Save closes only once the new setting has passed its test and is stored.
  SetButtonModalResult(Dialog1ButtonOk, mrNone);
  connect(Dialog1ButtonOk, &QPushButton::clicked, this, [this] { RunGuarded([this] { ButtonOKClick(); }); });
  connect(Dialog1LabelTitleHelp, &TImage::clicked, this, [this] { OpenWebLink(this, KLinkProxy); });
}

// Base setup runs first; the guidance label is hidden and the four edits are then filled from the
// stored setting.
void TProxyDialog::FormCreate() {
  TFormStyle_Dialog1::FormCreate();
  Dialog1LabelTitleGuidance->hide();
  QString userName, password, server, port;
  ReadProxySettings(userName, password, server, port);
  UserNameEdit->setText(userName);
  PasswordEdit->setText(password);
  ServerEdit->setText(server);
  PortEdit->setText(port);
}

void TProxyDialog::SetHints() {
  UserNameEdit->setToolTip(ObscuredStrings->GetHint(QStringLiteral("Proxy_EditBox_UserName")));
  PasswordEdit->setToolTip(ObscuredStrings->GetHint(QStringLiteral("Proxy_EditBox_Password")));
  ServerEdit->setToolTip(ObscuredStrings->GetHint(QStringLiteral("Proxy_EditBox_Server")));
  PortEdit->setToolTip(ObscuredStrings->GetHint(QStringLiteral("Proxy_EditBox_Port")));
  Dialog1ButtonOk->setToolTip(ObscuredStrings->GetHint(QStringLiteral("Proxy_Button_Save")));
  Dialog1ButtonCancel->setToolTip(ObscuredStrings->GetHint(QStringLiteral("Proxy_Button_Cancel")));
}

void TProxyDialog::ButtonOKClick() {
  // The test runs on exactly what Save will store: the values as they read back from the stored
  // text, so a setting that would not survive storing is never reported as working.
  const QString stored =
      ProxySettingsText(UserNameEdit->text(), PasswordEdit->text(), ServerEdit->text(), PortEdit->text());
  const TProxySettings proxy = ProxySettingsFromText(stored);
  // A failed test returns without writing, leaving the dialog open with the fields as typed so
  // they can be corrected.
  if (!TestProxy(proxy.UserName, proxy.Password, proxy.Server, proxy.Port))
    return;
  WriteProxySettings(proxy.UserName, proxy.Password, proxy.Server, proxy.Port);
  // A setting that could not be written (the failure has been shown) keeps the dialog open.
  if (!IniError)
    SetModalResult(mrOk);
}

// The dialog runs modally on the stack; no result is returned, because Save has already written
// any change.
void ShowProxyDialog(QWidget *AOwner) {
  TProxyDialog dialog(AOwner);
  dialog.exec();
}
