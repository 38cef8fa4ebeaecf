#include "records/CUserInterface.h"

namespace {
IUserInterface *GUserInterface = nullptr;
}

IUserInterface *UserInterface() { return GUserInterface; }

IUserInterface *SetUserInterface(IUserInterface *AInterface) {
  IUserInterface *old = GUserInterface;
  GUserInterface = AInterface;
  return old;
}

TBusyCursor::TBusyCursor() {
  if (GUserInterface)
    GUserInterface->BeginBusy();
}

TBusyCursor::~TBusyCursor() {
  if (GUserInterface)
    GUserInterface->EndBusy();
}

void ShowMessageDialog(TGenericInformationDialog_Type AType, const QString &AText) {
  if (GUserInterface)
    GUserInterface->ShowMessageDialog(AType, AText);
}

void ShowMessageDialog(TGenericInformationDialog_Type AType, const QString &AText, const QString &ACaption) {
  if (GUserInterface)
    GUserInterface->ShowCaptionedMessageDialog(AType, ACaption, AText);
}

void ShowActiveWindowMessage(TGenericInformationDialog_Type AType, const QString &AText, const QString &ACaption) {
  if (GUserInterface)
    GUserInterface->ShowActiveWindowMessage(AType, ACaption, AText);
}

void ShowUnhandledRESTError(int AStatusCode, const QString &AStatusText, const QString &AContent,
                            const QString &AOrigin) {
  if (GUserInterface)
    GUserInterface->ShowUnhandledRESTError(AStatusCode, AStatusText, AContent, AOrigin);
}
