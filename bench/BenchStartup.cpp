// Start-up of the whole program over a data folder of an agency's size: the time from starting
// the process to the main window ready (its start-up finished: vendor requests answered, lock
// taken, records listed, pages filled) and the peak resident memory, each beside an empty Qt
// Widgets window started and shown the same way (the floor of this stack). The vendor stand-in
// can sit behind a relay that adds a network's round trip. Prints figures; it is not a test.
//
//   BenchStartup [--businesses N] [--agents M] [--rtt MS] [--runs R]
// (default 2,000 businesses, 200 agents, two-thirds of the businesses linked; no added round
// trip; 5 runs). The last line holds the medians:
//   startup_ms=… floor_ms=… rss_mb=… floor_rss_mb=…
#include "BenchDataFolder.h"
#include "records/CDataIO.h"
#include "records/CGlobal.h"
#include "standins/DelayProxy.h"
#include "standins/VendorStandin.h"
#include "support/TestCertificates.h"
#include "support/TestEnv.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <sys/prctl.h>

namespace {

// The peak resident set of a process in kilobytes, from /proc.
long PeakResidentKb(qint64 APid) {
  QFile status(QStringLiteral("/proc/%1/status").arg(APid));
  if (!status.open(QIODevice::ReadOnly))
    return -1;
  for (const QByteArray &line : status.readAll().split('\n'))
    if (line.startsWith("VmHWM:"))
      return line.mid(6).trimmed().split(' ').value(0).toLong();
  return -1;
}

// The floor: an empty window of the main window's size, shown, with the work after showing it
// posted to itself as the program does; "RUNNING" is said the way the program's host says it.
int FloorWindow(int argc, char *argv[]) {
  QApplication app(argc, argv);
  QApplication::setStyle(QStringLiteral("Fusion"));
  QWidget window;
  window.resize(1084, 711);
  bool ready = false;
  window.show();
  QTimer::singleShot(0, &window, [&] { ready = true; });
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &app, [&] {
    if (ready) {
      poll.stop();
      std::fputs("RUNNING\n", stdout);
      std::fflush(stdout);
    }
  });
  poll.start(20);
  QObject::connect(new QSocketNotifier(0, QSocketNotifier::Read, &app), &QSocketNotifier::activated, &app,
                   [] { QCoreApplication::quit(); });
  return app.exec();
}

// Records written straight to their files (as the store writes them, without waiting for the disk
// each time: this is set-up, not what is measured).
void WriteRecord(const QString &AFileName, const QString &AJson) {
  QFile file(AFileName);
  if (file.open(QIODevice::WriteOnly))
    file.write(EntityFileBytes(AJson));
}

struct TRun {
  double Ms = 0;
  long PeakKb = 0;
};

bool Start(const QString &AProgram, const QStringList &AArguments, const QProcessEnvironment &AEnv, TRun &ARun) {
  QProcess program;
  program.setProcessEnvironment(AEnv);
  program.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
  QElapsedTimer timer;
  timer.start();
  program.start(AProgram, AArguments);
  bool running = false;
  while (!running && program.waitForReadyRead(120000))
    while (program.canReadLine())
      if (const QByteArray line = program.readLine(); line.startsWith("RUNNING"))
        running = true;
      else if (line.startsWith("MODAL"))
        std::fprintf(stderr, "unexpected window: %s", line.constData());
  if (!running)
    return false;
  ARun.Ms = timer.nsecsElapsed() / 1e6;
  ARun.PeakKb = PeakResidentKb(program.processId());
  program.write("close\n");
  program.closeWriteChannel();
  if (!program.waitForFinished(30000))
    program.kill();
  return true;
}

template <typename T> T Median(QList<T> AValues) {
  std::sort(AValues.begin(), AValues.end());
  return AValues.at(AValues.size() / 2);
}

} // namespace

int main(int argc, char *argv[]) {
  if (argc > 1 && std::strcmp(argv[1], "--floor-window") == 0)
    return FloorWindow(argc, argv);
  QCoreApplication app(argc, argv);
  int businesses = 2000, agents = 200, rtt = 0, runs = 5;
  for (int i = 1; i + 1 < argc; i += 2) {
    const int value = std::max(0, atoi(argv[i + 1]));
    if (std::strcmp(argv[i], "--businesses") == 0)
      businesses = value;
    else if (std::strcmp(argv[i], "--agents") == 0)
      agents = value;
    else if (std::strcmp(argv[i], "--rtt") == 0)
      rtt = value;
    else if (std::strcmp(argv[i], "--runs") == 0)
      runs = std::max(1, value);
  }

  // The program is one copy per machine: wait while the program's tests run it.
  QLockFile machineLock(QDir::tempPath() + QStringLiteral("/vornalk-program-tests.lock"));
  machineLock.setStaleLockTime(0);
  if (!machineLock.tryLock(180000)) {
    std::fprintf(stderr, "the program's tests hold the machine\n");
    return 1;
  }

  TestEnv env;
  TestCertificates certificates;
  VendorStandin vendor(certificates);
  vendor.start();
  vendor.setNotifications(R"({"version":"1.3","minimumversion":"1.0","forceupdate":"0","notification":"Notice."})");
  std::unique_ptr<CDelayProxy> relay;
  QString vendorUrl = vendor.baseUrl();
  if (rtt > 0) {
    relay = std::make_unique<CDelayProxy>(vendor.port(), rtt);
    relay->start();
    vendorUrl.replace(QStringLiteral(":%1").arg(vendor.port()), QStringLiteral(":%1").arg(relay->port()));
  }
  writeFileBytes(env.appDataPath() + QStringLiteral("/App.ini"),
                 QStringLiteral("[Connection]\nVendorBaseURL=%1\nCACertificates=%2\n")
                     .arg(vendorUrl, certificates.caFile())
                     .toUtf8());

  // The data folder: agents, then businesses of which two in three name an agent, in files named as
  // the store names them.
  DataFolder = env.appDataPath();
  {
    TDataIO store;
    WriteBenchFolder(
        businesses, agents,
        [](TJson_Agent &AAgent, int i) {
          AAgent.SetActive(true);
          AAgent.SetVrn(QStringLiteral("%1").arg(900000000 + i));
        },
        [](TJson_Business &ABusiness, int i) {
          ABusiness.SetAddress(QStringLiteral("\"Unit %1\",\"High Street\",Bradford,\"BD1 2AB\"").arg(i));
          ABusiness.SetActive(true);
          for (int r = 0; r < 4; ++r)
            AddBenchReceipt(ABusiness, r, QStringLiteral("24A%1").arg(r + 1));
        },
        [&store](TDataIO_Type AKind, const QString &AJson) {
          WriteRecord(store.GetFileName(AKind == TDataIO_Type::diotAgent ? QStringLiteral(".agent")
                                                                         : QStringLiteral(".business")),
                      AJson);
        });
  }
  DataFolder.clear();

  QProcessEnvironment processEnv = QProcessEnvironment::systemEnvironment();
  processEnv.insert(QStringLiteral("XDG_DATA_HOME"), env.dataHome());
  if (!processEnv.contains(QStringLiteral("DISPLAY")))
    processEnv.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

  QList<double> times, floorTimes;
  QList<long> peaks, floorPeaks;
  for (int run = 0; run < runs; ++run) {
    TRun program, floor;
    if (!Start(QStringLiteral(VORNALK_HOST_PROGRAM), {}, processEnv, program)) {
      std::fprintf(stderr, "run %d: the program did not finish its start-up\n", run + 1);
      return 1;
    }
    if (!Start(QCoreApplication::applicationFilePath(), {QStringLiteral("--floor-window")}, processEnv, floor)) {
      std::fprintf(stderr, "run %d: the empty window did not start\n", run + 1);
      return 1;
    }
    times << program.Ms;
    peaks << program.PeakKb;
    floorTimes << floor.Ms;
    floorPeaks << floor.PeakKb;
  }

  std::printf("start-up to main window ready: %d businesses, %d agents (two-thirds linked), %d runs, vendor "
              "stand-in on 127.0.0.1%s\n",
              businesses, agents, runs,
              rtt > 0 ? qPrintable(QStringLiteral(" behind a %1 ms round trip").arg(rtt)) : "");
  std::printf("  program       min %8.1f ms   median %8.1f ms   max %8.1f ms   peak resident %6.1f MB\n",
              *std::min_element(times.begin(), times.end()), Median(times),
              *std::max_element(times.begin(), times.end()), Median(peaks) / 1024.0);
  std::printf("  empty window  min %8.1f ms   median %8.1f ms   max %8.1f ms   peak resident %6.1f MB\n",
              *std::min_element(floorTimes.begin(), floorTimes.end()), Median(floorTimes),
              *std::max_element(floorTimes.begin(), floorTimes.end()), Median(floorPeaks) / 1024.0);
  if (relay)
    std::printf("  connections through the relay: %.1f per start-up\n", double(relay->connections()) / runs);
  std::printf("startup_ms=%.1f floor_ms=%.1f rss_mb=%.1f floor_rss_mb=%.1f\n", Median(times), Median(floorTimes),
              Median(peaks) / 1024.0, Median(floorPeaks) / 1024.0);
  return 0;
}
