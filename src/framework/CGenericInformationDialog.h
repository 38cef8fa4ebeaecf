#pragma once
// The program's message box: a coloured icon for its type, a word-wrapped text sized in
// millimetres, buttons added from right to left and an optional "Do not show again" box; the
// platform-like ShowMessageBox over it; and the program's fixed (canned) messages.

#include "framework/CShared_Window.h"
#include "records/CShared_Types.h"
#include "records/CUserInterface.h"

#include "framework/CForm.h"

#include <QStringList>
#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;
class TImage;
class TPanel;

class TGenericInformationDialog : public TForm {
  Q_OBJECT
public:
  // AWidest: the text width in millimetres, -1 to fit the widest line (at least 80 mm).
  TGenericInformationDialog(QWidget *AOwner, const QString &ACaption, const QString &AInformation,
                            TGenericInformationDialog_Type AType, int AWidest);

  // A button left of the ones added before (the first one at the right end of the row).
  // AModalResult 0 keeps the dialog open; AOnClick runs on every click.
  QPushButton *AddButton(bool ACancel, const QString &ACaption, const QString &AHint, int AModalResult,
                         std::function<void()> AOnClick = {});
  // The "Do not show again" box, at the left end of the button row.
  QCheckBox *AddCheckBox(const QString &ACaption, const QString &AHint);
  void FitButtonWidth(QWidget *AControl, const QString &ACaption);
  void SetImage(TGenericInformationDialog_Type AType);
  // Tab goes from left to right: the last control added comes first.
  void ReverseTabOrder();
  // The control that has the focus when the dialog opens.
  void SetActiveControl(QWidget *AControl) { FActiveControl = AControl; }

  void Click_HMRC_ConnectFailed();
  void Click_LockedData();

  QLabel *InformationLabel() const { return FInformationLabel; }
  TPanel *ButtonPanel() const { return FButtonPanel; }
  TImage *InformationImage() const { return FInformationImage; }

protected:
  void showEvent(QShowEvent *AEvent) override;

private:
  TImage *FInformationImage;
  TPanel *FButtonPanel;
  QLabel *FInformationLabel;
  QList<QWidget *> FRowControls; // in the order they were added
  QWidget *FActiveControl = nullptr;
  int FButtonPanelWidth = 0;
};

// The platform message dialog's interface over the program's message box. AHints, indexed by
// button kind, may be empty or cover only the kinds present; an empty caption takes the type's.
int ShowMessageBox(QWidget *AOwner, const QString &AText, TGenericInformationDialog_Type AType, TMsgDlgButtons AButtons,
                   const QStringList &AHints, TMsgDlgBtn ACancelButton, TMsgDlgBtn ADefaultButton,
                   const QString &ACaption = {});

// The program's fixed messages.
void ShowNotConnectedWithHMRC(QWidget *AOwner, TMTD_Type AMTDType, const QString &AName);
bool ShowBusinessNotFound(QWidget *AOwner);
void ShowHMRCConnectFailed(QWidget *AOwner);
void ShowLockedData(QWidget *AOwner, const QString &AUserName);
void ShowPeriodNotEnded(QWidget *AOwner);
void ShowUpdateAvailable(QWidget *AOwner, const QString &AVersion, bool AShowDontShowAgain);
void ShowCriticalUpdateRequired(QWidget *AOwner, const QString &AVersion);
void ShowUpdateUnavailable(QWidget *AOwner, const QString &AVersion);
void ShowVrnNotFound(QWidget *AOwner);
bool ConfirmOpenWebPage(QWidget *AOwner);
void ShowSelectFiguresInstructions(QWidget *AOwner);
