#include "framework/CGuiUserInterface.h"

#include "framework/CApplication.h"
#include "framework/CGenericInformationDialog.h"
#include "framework/CShared_Window.h"
#include "online/CUnhandledRESTErrorDialog.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>

void TGuiUserInterface::ShowMessageDialog(TGenericInformationDialog_Type AType, const QString &AText) {
  ShowCaptionedMessageDialog(AType, QString(), AText);
}

void TGuiUserInterface::ShowCaptionedMessageDialog(TGenericInformationDialog_Type AType, const QString &ACaption,
                                                   const QString &AText) {
  static const TMsgDlgType types[] = {mtError, mtInformation, mtConfirmation, mtWarning};
  // Low-level failures: OK only, centred on the work area, the type's own caption. The hourglass
  // must not hide the message's mouse pointer.
  const bool busy = FBusy > 0;
  if (busy)
    QGuiApplication::setOverrideCursor(QCursor(Qt::ArrowCursor));
  ::ShowMessageDialog(AText, types[int(AType)], {mbOK}, mbOK, nullptr, ACaption);
  if (busy)
    QGuiApplication::restoreOverrideCursor();
}

void TGuiUserInterface::ShowActiveWindowMessage(TGenericInformationDialog_Type AType, const QString &ACaption,
                                                const QString &AText) {
  const bool busy = FBusy > 0;
  if (busy)
    QGuiApplication::setOverrideCursor(QCursor(Qt::ArrowCursor));
  ShowMessageBox(QApplication::activeWindow(), AText, AType, {mbOK}, {}, mbOK, mbOK, ACaption);
  if (busy)
    QGuiApplication::restoreOverrideCursor();
}

void TGuiUserInterface::BeginBusy() {
  if (FBusy++ == 0)
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

void TGuiUserInterface::EndBusy() {
  if (FBusy > 0 && --FBusy == 0)
    QGuiApplication::restoreOverrideCursor();
}

void TGuiUserInterface::ShowUnhandledRESTError(int AStatusCode, const QString &AStatusText, const QString &AContent,
                                               const QString &AOrigin) {
  // The dialog wants the ordinary pointer even while a request keeps the hourglass up.
  const bool busy = FBusy > 0;
  if (busy)
    QGuiApplication::setOverrideCursor(QCursor(Qt::ArrowCursor));
  TUnhandledRESTErrorDialog::Execute(AStatusCode, AStatusText, AContent, AOrigin);
  if (busy)
    QGuiApplication::restoreOverrideCursor();
}

void TGuiUserInterface::ShowNotConnectedWithHMRC(TMTD_Type AMTDType, const QString &AName) {
  // Asked in the middle of a request: the query wants the ordinary pointer, as the error dialog.
  const bool busy = FBusy > 0;
  if (busy)
    QGuiApplication::setOverrideCursor(QCursor(Qt::ArrowCursor));
  ::ShowNotConnectedWithHMRC(ApplicationMainForm(), AMTDType, AName);
  if (busy)
    QGuiApplication::restoreOverrideCursor();
}
