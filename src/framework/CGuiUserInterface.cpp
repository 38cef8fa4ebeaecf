#include "framework/CGuiUserInterface.h"

#include "framework/CApplication.h"
#include "framework/CGenericInformationDialog.h"
#include "framework/CProgramEnd.h"
#include "framework/CShared_Window.h"
#include "online/CUnhandledRESTErrorDialog.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>

namespace {

// A message or dialog shown in the middle of a request wants the ordinary pointer, not the
// hourglass; the hourglass comes back when it closes, also when it ends with an error.
class TArrowPointer {
public:
  explicit TArrowPointer(bool ABusy) : FActive(ABusy) {
    if (FActive)
      QGuiApplication::setOverrideCursor(QCursor(Qt::ArrowCursor));
  }
  ~TArrowPointer() {
    if (FActive)
      QGuiApplication::restoreOverrideCursor();
  }
  TArrowPointer(const TArrowPointer &) = delete;
  TArrowPointer &operator=(const TArrowPointer &) = delete;

private:
  bool FActive;
};

} // namespace

void TGuiUserInterface::ShowMessageDialog(TGenericInformationDialog_Type AType, const QString &AText) {
  ShowCaptionedMessageDialog(AType, QString(), AText);
}

void TGuiUserInterface::ShowCaptionedMessageDialog(TGenericInformationDialog_Type AType, const QString &ACaption,
                                                   const QString &AText) {
  static const TMsgDlgType types[] = {mtError, mtInformation, mtConfirmation, mtWarning};
  // Low-level failures: OK only, centred on the work area, the type's own caption. The hourglass
  // must not hide the message's mouse pointer.
  TArrowPointer arrow(FBusy > 0);
  ::ShowMessageDialog(AText, types[int(AType)], {mbOK}, mbOK, nullptr, ACaption);
}

void TGuiUserInterface::ShowActiveWindowMessage(TGenericInformationDialog_Type AType, const QString &ACaption,
                                                const QString &AText) {
  TArrowPointer arrow(FBusy > 0);
  ShowMessageBox(QApplication::activeWindow(), AText, AType, {mbOK}, {}, mbOK, mbOK, ACaption);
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
  TArrowPointer arrow(FBusy > 0);
  // Its loop is a modal loop like every other (ExecModal): the request's caller does not carry on
  // when the program was closed while the dialog was open.
  TUnhandledRESTErrorDialog::Execute(AStatusCode, AStatusText, AContent, AOrigin);
  AbandonIfEnding();
}

void TGuiUserInterface::ShowLockedData(const QString &AUserName) {
  TArrowPointer arrow(FBusy > 0);
  // Over the window that asked: a dialog still open, else the main window.
  QWidget *owner = QApplication::activeModalWidget();
  if (!owner)
    owner = ApplicationMainForm();
  if (!owner)
    owner = QApplication::activeWindow();
  ::ShowLockedData(owner, AUserName);
}

void TGuiUserInterface::ShowNotConnectedWithHMRC(TMTD_Type AMTDType, const QString &AName) {
  // Asked in the middle of a request: the query wants the ordinary pointer, as the error dialog.
  TArrowPointer arrow(FBusy > 0);
  ::ShowNotConnectedWithHMRC(ApplicationMainForm(), AMTDType, AName);
}
