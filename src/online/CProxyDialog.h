#pragma once
// The proxy dialog: edits the one HTTP proxy of the program's HTTPS traffic and, on Save, tests
// the new setting against the vendor's web service before storing it.

#include "framework/CFormStyle_Dialog1.h"

class QLineEdit;

class TProxyDialog : public TFormStyle_Dialog1 {
  Q_OBJECT
public:
  explicit TProxyDialog(QWidget *AOwner);

  TPanel *WarningPanel;
  TImage *WarningImage;
  QLabel *WarningLabel;
  QLabel *UserNameLabel;
  QLineEdit *UserNameEdit;
  QLabel *PasswordLabel;
  QLineEdit *PasswordEdit;
  QLabel *ServerLabel;
  QLineEdit *ServerEdit;
  QLabel *PortLabel;
  QLineEdit *PortEdit;

protected:
  void FormCreate() override;
  void SetHints() override;

private:
  void ButtonOKClick();
};

// Shows the proxy dialog modally over AOwner.
void ShowProxyDialog(QWidget *AOwner);
