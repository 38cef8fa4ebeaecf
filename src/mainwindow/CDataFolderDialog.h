#pragma once
// The data-folder dialog: the user types or picks the folder that holds the records; an empty
// entry stands for the program's own folder.

#include "framework/CFormStyle_Dialog1.h"

class QLabel;
class QLineEdit;
class QPushButton;
class TPanel;

class TDataFolderDialog : public TFormStyle_Dialog1 {
  Q_OBJECT
public:
  explicit TDataFolderDialog(QWidget *AOwner);

  TPanel *FolderPanel;
  QLabel *FolderLabel;
  QLineEdit *FolderEdit;
  QPushButton *FolderSelect;

  void done(int AResult) override;

protected:
  void FormCreate() override;
  void SetHints() override;

private:
  // Save closes only on an empty entry or on one that names an existing folder, as typed.
  bool FormCloseQuery(int AResult);
  void FolderSelectClick();
  void Dialog1LabelTitleHelpClick();
};

// Shows the dialog over AOwner. When the user saves a folder other than DataFolder, that folder's
// lock is taken first (a folder another user holds is refused, and a lock that cannot be written
// too, each after its message); then DataFolder becomes the folder and is stored as the settings'
// "Data". True when the data folder was changed. The old folder's lock is still held: the caller
// releases it once the new folder's store stands.
bool ShowDataFolderDialog(QWidget *AOwner);
