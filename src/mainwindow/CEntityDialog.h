#pragma once
// The one dialog in which an agent, a business or a taxpayer is added or amended. It shows only
// the fields of that kind, checks them on Save, looks a VAT registration number up at HMRC and
// fetches the proof-of-check reference of the business's agent. It stores nothing: the pages
// fill it before an amendment and read it back after Save.

#include "framework/CFormStyle_Dialog1.h"
#include "records/CShared_Types.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TCombo;
class TPanel;

enum class TEntityDialog_IO { edioAdd, edioAmend };

// "Add" or "Amend".
QString EntityDialogIOName(TEntityDialog_IO AIO);
// "Agent", "Business" or "Taxpayer".
QString DataIOTypeName(TDataIO_Type AType);

class TEntityDialog : public TFormStyle_Dialog1 {
  Q_OBJECT
public:
  // Ready to be filled once constructed: the panels of the kind are shown and the agent list is
  // in its combo box.
  TEntityDialog(QWidget *AOwner, TEntityDialog_IO AIO, TDataIO_Type AEntity);

  // The chosen agent's index in the data store's agent list; -1 for none.
  int AgentComboIndex() const;
  TDataIO_Type Entity() const { return FEntity; }
  TEntityDialog_IO IO() const { return FIO; }

  TPanel *Panel1;
  TPanel *VrnPanel;
  QLineEdit *VrnEdit;
  QPushButton *VrnLookup;
  QLineEdit *VrnPOCR;
  TPanel *NinPanel;
  QLineEdit *NinEdit;
  TPanel *NamePanel;
  QLineEdit *NameEdit;
  TPanel *AddressPanel;
  QPlainTextEdit *AddressMemo;
  TPanel *NotesPanel;
  QPlainTextEdit *NotesMemo;
  TPanel *AgentPanel;
  TCombo *AgentCombo;
  TPanel *EnrolledPanel;
  QCheckBox *EnrolledIT;
  QCheckBox *EnrolledVAT;
  TPanel *ActivePanel;
  TCombo *ActiveCombo;
  QPushButton *ButtonCreate;

protected:
  void FormCreate() override;
  void SetHints() override;

private:
  TPanel *AddPanel(const QString &AName, const QString &ACaption, int AHeight);
  void HidePanel(TPanel *APanel);
  void VrnEditChange();
  void VrnLookupClick();
  QString ProofOfCheckReference(bool AFirstCheck);
  void AgentComboChange();
  void EnrolledITClick();
  void EnrolledVATClick();
  void ButtonOKClick();
  bool CanSave();
  void Dialog1LabelTitleHelpClick();
  void ButtonCreateClick();

  TDataIO_Type FEntity;
  TEntityDialog_IO FIO;
};
