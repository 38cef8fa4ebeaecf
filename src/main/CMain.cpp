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
#include <QThreadPool>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <string>
#include <sys/mman.h>
#include <sys/resource.h>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// The threads the program needs beside its own, Qt's pool and the one that takes the close signals:
// on X11 the event reader and the accessibility bridge's D-Bus thread, and the start-up's one that
// asks the vendor's service ahead.
constexpr int OtherThreads = 3;

// The threads of this process as the kernel counts them; 0 when that cannot be read.
int ThreadCount() {
  std::FILE *status = std::fopen("/proc/self/status", "re");
  if (!status)
    return 0;
  char line[256];
  int count = 0;
  while (std::fgets(line, sizeof line, status) && std::sscanf(line, "Threads: %d", &count) != 1) {
  }
  std::fclose(status);
  return count;
}

// What refused a thread. pthread_create says "Resource temporarily unavailable" both when a limit on
// processes or threads refuses another one and when the thread's stack cannot be mapped; a
// stack's worth of memory mapped at that moment tells which of the two it was.
const char *LimitThatFailed() {
  size_t stack = size_t(8) << 20;
  if (pthread_attr_t attr; pthread_getattr_default_np(&attr) == 0) {
    pthread_attr_getstacksize(&attr, &stack);
    pthread_attr_destroy(&attr);
  }
  void *room = ::mmap(nullptr, stack, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
  if (room != MAP_FAILED) {
    ::munmap(room, stack);
    return "A limit on processes or threads (ulimit -u, a container's pids limit) is set too low.";
  }
  const auto limited = [](int AResource) {
    rlimit limit{};
    return ::getrlimit(AResource, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY;
  };
  if (limited(RLIMIT_AS))
    return "The address-space limit (ulimit -v) is set too low.";
  if (limited(RLIMIT_DATA))
    return "The data-size limit (ulimit -d) is set too low.";
  return "There is not enough memory for them.";
}

// Under a limit on processes or threads (ulimit -u, a container's pids limit) or on memory, Qt
// cannot make the threads it needs, and waits for them for ever: a pool thread it cannot make
// loses its share of a painting, and the window stays black; the signals that would close the
// program are never handled. So the threads are made here first, all alive at once (each waits at
// the gate until the last is made: one that had already ended would free its place under the
// limit), before anything is taken. Qt's pool, which painting uses for large images and fills,
// keeps its threads for the whole run (one per processor the program may run on), so that no
// painting ever needs a new one, whatever other processes of the same user take later; the others
// are ended again and made by Qt within the start's first moments. Cheap: about a millisecond.
// ASignalThread: whether the thread that takes the close signals, made before, is there.
bool ThreadsCanBeMade(bool ASignalThread, std::string &AWhy) {
  QThreadPool *pool = QThreadPool::globalInstance();
  const int needed = pool->maxThreadCount() + OtherThreads + 1;
  // Static: the pool's tasks may pass the gate after this has returned.
  static std::mutex gate;
  std::unique_lock<std::mutex> closed(gate);
  // A pool thread that cannot be made is only written to standard error, so the threads are
  // counted; no other thread is made or ends meanwhile.
  pool->setExpiryTimeout(-1);
  const int before = ThreadCount();
  for (int i = 0; i < pool->maxThreadCount(); ++i)
    pool->start([] { const std::lock_guard<std::mutex> through(gate); });
  const int pooled = before > 0 ? ThreadCount() - before : pool->maxThreadCount();
  std::vector<std::thread> others;
  others.reserve(OtherThreads);
  try {
    while (pooled == pool->maxThreadCount() && int(others.size()) < OtherThreads)
      others.emplace_back([] { const std::lock_guard<std::mutex> through(gate); });
  } catch (const std::system_error &) {
  }
  if (const int made = pooled + int(others.size()) + (ASignalThread ? 1 : 0); made < needed)
    // Told while the threads made still hold their places and their stacks.
    AWhy = "it could make only " + std::to_string(made) + " of the " + std::to_string(needed) + " threads it needs. " +
           LimitThatFailed();
  closed.unlock();
  for (std::thread &thread : others)
    thread.join();
  return AWhy.empty();
}

} // namespace

namespace {
int RunProgram(TApplication &app);
}

int VornalkMain(int &argc, char **argv) {
  // From here a log-out, a shut-down, kill or Ctrl+C closes the program as its close button does,
  // rather than ending it where it stands with the data folder's lock left behind. Its thread is
  // counted by the check of the threads.
  const bool signalThread = StartCloseSignals();
  if (std::string why; !ThreadsCanBeMade(signalThread, why)) {
    std::fprintf(stderr, "Vornalk cannot start: %s\n", why.c_str());
    // Not a return: a pool thread that could not be made took its task with it, and Qt's pool
    // would wait for that task at the process's end. Nothing has been taken yet.
    std::_Exit(1);
  }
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
