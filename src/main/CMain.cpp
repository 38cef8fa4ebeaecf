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
#include "records/CProgramState.h"
#include "records/CShared_Global.h"

#include <QLocalServer>
#include <QScopeGuard>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <mutex>
#include <sched.h>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// The threads the program may run at once beside its own: Qt's pools, one thread per processor the
// program may run on (painting uses them); on X11 the event reader and the accessibility bridge's
// D-Bus thread; the start-up's one that asks the vendor's service ahead; and the one that takes the
// close signals.
int ThreadsNeeded() {
  cpu_set_t cpus;
  CPU_ZERO(&cpus);
  const int processors =
      sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus) : int(std::thread::hardware_concurrency());
  return std::max(processors, 1) + 4;
}

// Under a process or thread limit (ulimit -u, a container's pids limit) Qt cannot make the threads
// it needs, and it waits for them for ever: the window never shows and the signals that would close
// the program are never handled. So those threads are made here first, all alive at once (each
// waits at the gate until the last is made: one that had already ended would free its place under
// the limit), and ended again, before anything is taken. Cheap: a fraction of a millisecond.
bool ThreadsCanBeMade(std::string &AWhy) {
  std::vector<std::thread> threads;
  const int needed = ThreadsNeeded();
  threads.reserve(size_t(needed));
  std::mutex gate;
  std::unique_lock<std::mutex> closed(gate);
  try {
    for (int i = 0; i < needed; ++i)
      threads.emplace_back([&gate] { const std::lock_guard<std::mutex> through(gate); });
  } catch (const std::system_error &e) {
    AWhy = "it could make only " + std::to_string(threads.size()) + " of the " + std::to_string(needed) +
           " threads it needs (" + e.code().message() + ")";
  }
  closed.unlock();
  for (std::thread &thread : threads)
    thread.join();
  return AWhy.empty();
}

} // namespace

namespace {
int RunProgram(TApplication &app);
}

int VornalkMain(int &argc, char **argv) {
  if (std::string why; !ThreadsCanBeMade(why)) {
    std::fprintf(stderr,
                 "Vornalk cannot start: %s. A limit on processes or threads (ulimit -u, a container's pids limit) "
                 "is set too low.\n",
                 why.c_str());
    return 1;
  }
  // From here a log-out, a shut-down, kill or Ctrl+C closes the program as its close button does,
  // rather than ending it where it stands with the data folder's lock left behind. Before any other
  // thread is made: each takes the signals' mask from this one.
  StartCloseSignals();
  TApplication app(argc, argv);
  InstallCloseSignals();
  // A close asked for before the main window stands (a log-out at "Vornalk is already running.")
  // ends the start quietly.
  try {
    return RunProgram(app);
  } catch (const EAbandon &) {
    return 0;
  }
}

namespace {
int RunProgram(TApplication &app) {
  MTD_Initialise(QCoreApplication::arguments());
  // What the program hands around is taken back however the run ends, an abandoned start included.
  TGuiUserInterface ui;
  SetUserInterface(&ui);
  const auto forgetUserInterface = qScopeGuard([] { SetUserInterface(nullptr); });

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
  const auto forgetDisplayFacts = qScopeGuard([] { SetDisplayFacts(nullptr); });
  // Destroyed in reverse order when the loop has ended: the main window frees the data store.
  auto form = std::make_unique<TMainForm>();
  const auto forgetForm = qScopeGuard([] { SetApplicationMainForm(nullptr); });
  displayFacts.SetMainWindow(form.get());
  SetApplicationMainForm(form.get());
  form->show();
  return app.exec();
}
} // namespace
