#pragma once
// The declaration a user makes before a VAT return is sent: worded for an agent acting for a
// client or for the business itself, with a warning panel above it when some box figures were
// calculated or taken as zero. Submit stays disabled until the declaration is ticked.

#include "framework/CFormStyle_Dialog1.h"

class QCheckBox;
class QLabel;
class TImage;
class TPanel;

class TVAT_ReturnSubmitDeclarationDialog : public TFormStyle_Dialog1 {
  Q_OBJECT
public:
  // AWarnings: the figures carry at least one warning (the warning panel shows); ANilReturn: a nil
  // return is being made (the panel says so instead).
  TVAT_ReturnSubmitDeclarationDialog(QWidget *AOwner, bool AWarnings, bool ANilReturn);

  TPanel *WarningPanel;
  TImage *WarningImage;
  QLabel *WarningLabel;
  TPanel *DeclarationPanel;
  QCheckBox *DeclarationCheckBox;
  QWidget *ButtonPaintBox;
  QLabel *DeclarationLabel;

protected:
  void FormCreate() override;
  void SetHints() override;
  void showEvent(QShowEvent *AEvent) override;
  bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
  void UpdateSubmitButton();
};

// The texts of the dialog, for the windows that show or test it.
extern const QString KDeclarationAgent;
extern const QString KDeclarationBusiness;
extern const QString KDeclarationWarning;
extern const QString KDeclarationNilReturnWarning;
extern const QString KDeclarationSubmitDisabledHint;
