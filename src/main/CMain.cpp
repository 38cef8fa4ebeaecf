#include "main/CMain.h"

#include "framework/CApplication.h"
#include "framework/CGuiUserInterface.h"
#include "framework/CShared_Window.h"
#include "mainwindow/CMainForm.h"
#include "online/CDataModule_Main.h"
#include "online/CGuiDisplayFacts.h"
#include "online/CMTD.h"

#include <QLocalServer>
#include <memory>

int VornalkMain(int &argc, char **argv) {
  TApplication app(argc, argv);
  MTD_Initialise(QCoreApplication::arguments());
  TGuiUserInterface ui;
  SetUserInterface(&ui);

  // One copy per machine. The server is never closed: the name is held until the process ends.
  QLocalServer guard;
  guard.setSocketOptions(QLocalServer::AbstractNamespaceOption);
  if (!guard.listen(QString::fromLatin1(SingleInstanceName))) {
    if (guard.serverError() == QAbstractSocket::AddressInUseError) {
      ShowMessageDialog(QStringLiteral("Vornalk is already running."), mtInformation, {mbOK}, mbOK, nullptr, {});
      return 0;
    }
    ShowMessageDialog(guard.errorString(), mtError, {mbOK}, mbOK, nullptr, {});
    return 1;
  }

  // The system facts come first: the main window's creation reads them.
  EnsureDataModule_Main();
  TGuiDisplayFacts displayFacts;
  SetDisplayFacts(&displayFacts);
  // Destroyed in reverse order when the loop has ended: the main window frees the data store.
  auto form = std::make_unique<TMainForm>();
  displayFacts.SetMainWindow(form.get());
  SetApplicationMainForm(form.get());
  form->show();
  const int result = app.exec();
  SetApplicationMainForm(nullptr);
  form.reset();
  SetDisplayFacts(nullptr);
  SetUserInterface(nullptr);
  return result;
}
