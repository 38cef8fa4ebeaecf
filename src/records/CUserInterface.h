#pragma once
// What the core needs to show to the user. The gui library installs the real implementation
// (message boxes, the REST error dialog, the hourglass); tests install their own. With none
// installed, nothing is shown and queries take their default answer.

#include "records/CShared_Types.h"

#include <QString>
#include <QStringList>

enum class TGenericInformationDialog_Type { gidtError, gidtInformation, gidtQuery, gidtWarning };

class IUserInterface {
public:
  virtual ~IUserInterface() = default;

  // A low-level failure (settings file, lock file, ...): an error box with OK only.
  virtual void ShowMessageDialog(TGenericInformationDialog_Type AType, const QString &AText) = 0;

  // The hourglass: nested calls are counted, the cursor comes back at the last EndBusy.
  virtual void BeginBusy() = 0;
  virtual void EndBusy() = 0;

  // The platform message dialog with a caption of its own ("Server Error"). Interfaces that do
  // not care about the caption show it as a plain low-level message.
  virtual void ShowCaptionedMessageDialog(TGenericInformationDialog_Type AType, const QString &ACaption,
                                          const QString &AText) {
    (void)ACaption;
    ShowMessageDialog(AType, AText);
  }

  // A message of the program's own message box, OK only, over the window the user is working in
  // (an input check that failed). Interfaces without that box show it as a plain message.
  virtual void ShowActiveWindowMessage(TGenericInformationDialog_Type AType, const QString &ACaption,
                                       const QString &AText) {
    ShowCaptionedMessageDialog(AType, ACaption, AText);
  }

  // An HTTP answer that no caller expected (HMRC or the vendor's web service): the
  // "Unhandled REST Error" dialog, which also offers to send an error report. AOrigin is
  // "MTD <caption>" or "www <operation>".
  virtual void ShowUnhandledRESTError(int AStatusCode, const QString &AStatusText, const QString &AContent,
                                      const QString &AOrigin) {
    (void)AStatusCode, (void)AStatusText, (void)AContent, (void)AOrigin;
  }

  // "Locked Data": another user holds the data folder's lock file. Interfaces without the canned
  // message show its text as a low-level warning.
  virtual void ShowLockedData(const QString &AUserName);

  // HMRC refused the connection of the current business (mtdVAT) or taxpayer (mtdIT) named
  // AName (empty when none is loaded): the "Not Connected with HMRC" query, whose Yes starts a
  // connection. Without a window nothing is asked.
  virtual void ShowNotConnectedWithHMRC(TMTD_Type AMTDType, const QString &AName) { (void)AMTDType, (void)AName; }
};

// The installed interface, or nullptr.
IUserInterface *UserInterface();
// Installs AInterface (not owned) and returns the one it replaces.
IUserInterface *SetUserInterface(IUserInterface *AInterface);

// Shows the hourglass for the lifetime of the guard, also when the scope is left by an exception.
class TBusyCursor {
public:
  TBusyCursor();
  ~TBusyCursor();
  TBusyCursor(const TBusyCursor &) = delete;
  TBusyCursor &operator=(const TBusyCursor &) = delete;
};

// Convenience: shows a low-level failure through the installed interface, if any.
void ShowMessageDialog(TGenericInformationDialog_Type AType, const QString &AText);
void ShowMessageDialog(TGenericInformationDialog_Type AType, const QString &AText, const QString &ACaption);

// The text with the values of access_token, refresh_token, client_secret and Authorization (as
// JSON members, form or query fields, or header lines) replaced by a mask, so that an answer or a
// request echoed in an error report never carries a secret.
QString MaskSecrets(const QString &AText);

// Convenience: the program's message box over the active window, through the installed interface.
void ShowActiveWindowMessage(TGenericInformationDialog_Type AType, const QString &AText, const QString &ACaption);

// Convenience: the "Unhandled REST Error" dialog through the installed interface, if any. Every
// text is shown with its secrets masked (MaskSecrets).
void ShowUnhandledRESTError(int AStatusCode, const QString &AStatusText, const QString &AContent,
                            const QString &AOrigin);
