#pragma once
// The gui's implementation of what the core shows to the user: the plain message dialog and the
// hourglass cursor, and the program's message box for the core's input checks.

#include "records/CUserInterface.h"

class TGuiUserInterface : public IUserInterface {
public:
  void ShowMessageDialog(TGenericInformationDialog_Type AType, const QString &AText) override;
  void ShowCaptionedMessageDialog(TGenericInformationDialog_Type AType, const QString &ACaption,
                                  const QString &AText) override;
  void ShowActiveWindowMessage(TGenericInformationDialog_Type AType, const QString &ACaption,
                               const QString &AText) override;
  void BeginBusy() override;
  void EndBusy() override;
  void ShowUnhandledRESTError(int AStatusCode, const QString &AStatusText, const QString &AContent,
                              const QString &AOrigin) override;
  void ShowNotConnectedWithHMRC(TMTD_Type AMTDType, const QString &AName) override;

private:
  int FBusy = 0;
};
