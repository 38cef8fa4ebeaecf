#pragma once
// The preferences dialog: the eight yes/no choices of Preferences as check boxes.

#include "framework/CFormStyle_Dialog1.h"

class QCheckBox;

class TPreferencesDialog : public TFormStyle_Dialog1 {
  Q_OBJECT
public:
  explicit TPreferencesDialog(QWidget *AOwner);

  QCheckBox *ShowHints;
  QCheckBox *ShowUpdates;
  QCheckBox *ShowSFInstruction;
  QCheckBox *AutoTailorTaxReturn;
  QCheckBox *BusinessNotFound;
  QCheckBox *DisableIT;
  QCheckBox *DisableVAT;
  QCheckBox *WebPageConfirm;

protected:
  void FormCreate() override;
  void SetHints() override;
};

// Shows the dialog; Save copies the boxes into Preferences and writes all eight keys (true),
// Cancel changes nothing (false).
bool ShowPreferencesDialog(QWidget *AOwner);
