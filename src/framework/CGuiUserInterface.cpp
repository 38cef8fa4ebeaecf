#include "framework/CGuiUserInterface.h"

#include "online/CUnhandledRESTErrorDialog.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>

void TGuiUserInterface::ShowMessageDialog(TGenericInformationDialog_Type AType, const QString &AText) {
  QMessageBox box;
  box.setTextFormat(Qt::PlainText);
  box.setText(AText);
  switch (AType) {
  case TGenericInformationDialog_Type::gidtError: box.setIcon(QMessageBox::Critical); break;
  case TGenericInformationDialog_Type::gidtWarning: box.setIcon(QMessageBox::Warning); break;
  case TGenericInformationDialog_Type::gidtQuery: box.setIcon(QMessageBox::Question); break;
  case TGenericInformationDialog_Type::gidtInformation: box.setIcon(QMessageBox::Information); break;
  }
  box.setStandardButtons(QMessageBox::Ok);
  box.exec();
}

void TGuiUserInterface::BeginBusy() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }

void TGuiUserInterface::EndBusy() { QGuiApplication::restoreOverrideCursor(); }

void TGuiUserInterface::ShowCaptionedMessageDialog(TGenericInformationDialog_Type AType, const QString &ACaption,
                                                   const QString &AText) {
  QMessageBox box;
  box.setWindowTitle(ACaption);
  box.setTextFormat(Qt::PlainText);
  box.setText(AText);
  box.setIcon(AType == TGenericInformationDialog_Type::gidtError ? QMessageBox::Critical : QMessageBox::Information);
  box.setStandardButtons(QMessageBox::Ok);
  box.exec();
}

void TGuiUserInterface::ShowUnhandledRESTError(int AStatusCode, const QString &AStatusText, const QString &AContent,
                                               const QString &AOrigin) {
  TUnhandledRESTErrorDialog::Execute(AStatusCode, AStatusText, AContent, AOrigin);
}
