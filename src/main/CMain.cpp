#include "main/CMain.h"

#include "framework/CApplication.h"
#include "framework/CGuiUserInterface.h"
#include "framework/CProgramEnd.h"
#include "framework/CShared_Window.h"
#include "mainwindow/CMainForm.h"
#include "online/CDataModule_Main.h"
#include "online/CGuiDisplayFacts.h"
#include "online/CMTD.h"
#include "online/CWWW_Vornalk.h"
#include "records/CShared_Global.h"

#include <QLocalServer>
#include <memory>

int VornalkMain(int &argc, char **argv) {
  TApplication app(argc, argv);
  // From here a log-out, a shut-down, kill or Ctrl+C closes the program as its close button does,
  // rather than ending it where it stands with the data folder's lock left behind.
  InstallCloseSignals();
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

  // The start-up's first questions to the vendor's service go out now, so that their round trips
  // pass while the window is built and shown; the start-up takes the answers where it asks. The
  // settings file is where the main window will find it.
  std::unique_ptr<TVendorPrefetch> prefetch;
  if (InitAppPaths(QString(), QStringLiteral("/Vornalk")))
    prefetch = std::make_unique<TVendorPrefetch>();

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
