#include "mainwindow/CDataFolderDialog.h"

#include "framework/CApplication.h"
#include "framework/CGenericInformationDialog.h"
#include "framework/CImage.h"
#include "framework/CPanel.h"
#include "framework/CShared_Window.h"
#include "framework/CWebLinks.h"
#include "records/CGlobal.h"
#include "records/CObscuredStrings.h"
#include "records/CShared_Global.h"
#include "records/CShared_INI.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

constexpr int KLinkDataFolder = 39;

// A folder as the program keeps it: blanks and trailing "/" removed, made absolute so that it
// names the same folder whatever the working folder is.
QString FolderPath(const QString &AText) {
  QString path = AText.trimmed();
  if (path.isEmpty())
    return path;
  return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// Two texts name the same folder. Letter case counts: on this system "Data" and "data" are two
// folders. A folder reached through a link is the folder it leads to.
bool SameFolder(const QString &A, const QString &B) {
  if (A.isEmpty() || B.isEmpty())
    return A.isEmpty() && B.isEmpty();
  if (QDir::cleanPath(A) == QDir::cleanPath(B))
    return true;
  const QString a = QFileInfo(A).canonicalFilePath();
  return !a.isEmpty() && a == QFileInfo(B).canonicalFilePath();
}

} // namespace

TDataFolderDialog::TDataFolderDialog(QWidget *AOwner) : TFormStyle_Dialog1(AOwner) {
  setObjectName(QStringLiteral("DataFolderDialog"));
  setWindowTitle(QStringLiteral("Data Folder"));
  Dialog1LabelTitle->setText(QStringLiteral("Data Folder"));
  Dialog1LabelInformation->setText(QStringLiteral("Select the folder where Vornalk data is stored"));
  Dialog1ContentDetailsLabel->setText(QStringLiteral("Data Folder Location"));
  Dialog1ButtonOk->setText(QStringLiteral("Save"));
  SetClientSize(586, 250, true);

  FolderPanel = new TPanel(Dialog1ContentDetailsPanel, QStringLiteral("FolderPanel"));
  FolderPanel->setFixedHeight(25);
  FolderLabel = NewLabel(FolderPanel, QStringLiteral("FolderLabel"), 0, {}, QStringLiteral("Path and name:"));
  FolderEdit = new QLineEdit(FolderPanel);
  FolderEdit->setObjectName(QStringLiteral("FolderEdit"));
  FolderEdit->setMaxLength(255);
  QPalette pal = FolderEdit->palette();
  pal.setColor(QPalette::Base, Qt::white);
  FolderEdit->setPalette(pal);
  FolderSelect = new QPushButton(QStringLiteral("Select"), FolderPanel);
  FolderSelect->setObjectName(QStringLiteral("FolderSelect"));
  FolderSelect->setFixedSize(75, 25);
  FolderLabel->setBuddy(FolderEdit);
  TDockLayout *row = FolderPanel->Dock();
  row->Add(FolderLabel, TAlign::alLeft, QMargins(0, 0, 8, 0));
  row->Add(FolderSelect, TAlign::alRight, QMargins(8, 0, 0, 0));
  row->Add(FolderEdit, TAlign::alClient);
  Dialog1ContentDetailsPanel->Dock()->Add(FolderPanel, TAlign::alTop, QMargins(16, 16, 16, 16));

  QWidget::setTabOrder(FolderEdit, FolderSelect);
  QWidget::setTabOrder(FolderSelect, Dialog1ButtonOk);
  connect(FolderSelect, &QPushButton::clicked, this, [this] { RunGuarded([this] { FolderSelectClick(); }); });
  connect(Dialog1LabelTitleHelp, &TImage::clicked, this, [this] { Dialog1LabelTitleHelpClick(); });
}

void TDataFolderDialog::FormCreate() {
  TFormStyle_Dialog1::FormCreate();
  Dialog1LabelTitleGuidance->hide();
  FolderEdit->setText(DataFolder);
  FolderEdit->setFocus();
}

void TDataFolderDialog::SetHints() {
  const auto hint = [](const char *AKey) { return ObscuredStrings->GetHint(QString::fromLatin1(AKey)); };
  FolderEdit->setToolTip(hint("DataFolder_EditBox_PathName"));
  FolderSelect->setToolTip(hint("DataFolder_Button_Select"));
  Dialog1ButtonOk->setToolTip(hint("DataFolder_Button_Save"));
  Dialog1ButtonCancel->setToolTip(hint("DataFolder_Button_Cancel"));
}

void TDataFolderDialog::done(int AResult) {
  bool canClose = false;
  RunGuarded([&] { canClose = FormCloseQuery(AResult); });
  if (canClose)
    TFormStyle_Dialog1::done(AResult);
  else
    SetModalResult(mrNone);
}

bool TDataFolderDialog::FormCloseQuery(int AResult) {
  if (AResult != mrOk || FolderEdit->text().isEmpty())
    return true;
  // As typed: a path of blanks names no folder, even though Save would trim it away.
  if (QFileInfo(FolderEdit->text()).isDir())
    return true;
  ShowMessageBox(this, QStringLiteral("Folder not found."), TGenericInformationDialog_Type::gidtWarning, {mbOK}, {},
                 mbOK, mbOK);
  return false;
}

void TDataFolderDialog::FolderSelectClick() {
  QString folder = FolderEdit->text();
  if (SelectFolder(QStringLiteral("Vornalk Data Folder: "), folder))
    FolderEdit->setText(folder);
}

void TDataFolderDialog::Dialog1LabelTitleHelpClick() { OpenWebLink(this, KLinkDataFolder); }

bool ShowDataFolderDialog(QWidget *AOwner) {
  QString text;
  {
    TDataFolderDialog dialog(AOwner);
    if (dialog.exec() != mrOk)
      return false;
    text = dialog.FolderEdit->text();
  }
  QString path = FolderPath(text);
  if (path.isEmpty())
    path = AppDataPath;
  if (SameFolder(path, DataFolder))
    return false;

  // The new folder is locked before it is used, so that two users never work in one folder; the
  // old folder stays in use until then.
  if (!LockDataFolder(path))
    return false;
  DataFolder = path;
  IniWriteString(AppIniFile, QStringLiteral("Application"), QStringLiteral("Data"), DataFolder, true);
  return true;
}
