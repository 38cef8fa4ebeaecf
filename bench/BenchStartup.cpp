// Start-up of the whole program: the time from starting the process to the main window shown with
// its start-up finished (vendor requests answered by a local stand-in, lock taken, records listed),
// and the resident memory of the running program. Prints figures; it is not a test.
//
//   BenchStartup [runs] [businesses]
#include "records/CDataIO.h"
#include "records/CGlobal.h"
#include "standins/VendorStandin.h"
#include "support/TestCertificates.h"
#include "support/TestEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <algorithm>
#include <csignal>
#include <sys/prctl.h>
#include <cstdio>

namespace {

// The resident set of a process in kilobytes, from /proc.
long ResidentKb(qint64 APid) {
  QFile status(QStringLiteral("/proc/%1/status").arg(APid));
  if (!status.open(QIODevice::ReadOnly))
    return -1;
  for (const QByteArray &line : status.readAll().split('\n'))
    if (line.startsWith("VmRSS:"))
      return line.mid(6).trimmed().split(' ').value(0).toLong();
  return -1;
}

} // namespace

int main(int argc, char *argv[]) {
  QCoreApplication app(argc, argv);
  const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 10;
  const int businesses = argc > 2 ? std::max(0, atoi(argv[2])) : 100;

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
  writeFileBytes(env.appDataPath() + QStringLiteral("/App.ini"),
                 QStringLiteral("[Connection]\nVendorBaseURL=%1\nCACertificates=%2\n")
                     .arg(vendor.baseUrl(), certificates.caFile())
                     .toUtf8());
  DataFolder = env.appDataPath();
  {
    TDataIO store;
    for (int i = 0; i < businesses; ++i) {
      QString file;
      store.BusinessAdd(true, QStringLiteral("1 High Street,Town"), QString(), QString(),
                        QStringLiteral("Business %1").arg(i, 4, 10, QLatin1Char('0')), QString(),
                        QStringLiteral("%1").arg(100000000 + i), file);
    }
  }

  QProcessEnvironment processEnv = QProcessEnvironment::systemEnvironment();
  processEnv.insert(QStringLiteral("XDG_DATA_HOME"), env.dataHome());
  if (!processEnv.contains(QStringLiteral("DISPLAY")))
    processEnv.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

  QList<double> times;
  QList<long> resident;
  for (int run = 0; run < runs; ++run) {
    QProcess program;
    program.setProcessEnvironment(processEnv);
    program.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    QElapsedTimer timer;
    timer.start();
    program.start(QStringLiteral(VORNALK_HOST_PROGRAM), {});
    bool running = false;
    while (!running && program.waitForReadyRead(30000))
      while (program.canReadLine())
        if (const QByteArray line = program.readLine(); line.startsWith("RUNNING"))
          running = true;
        else if (line.startsWith("MODAL"))
          std::fprintf(stderr, "unexpected window: %s", line.constData());
    if (!running) {
      std::fprintf(stderr, "run %d: the program did not finish its start-up\n", run + 1);
      return 1;
    }
    times << timer.nsecsElapsed() / 1e6;
    resident << ResidentKb(program.processId());
    program.write("close\n");
    program.waitForFinished(30000);
  }

  std::sort(times.begin(), times.end());
  std::sort(resident.begin(), resident.end());
  std::printf("start-up to main window running (%d runs, %d businesses, vendor stand-in on 127.0.0.1)\n", runs,
              businesses);
  std::printf("  min %.1f ms   median %.1f ms   max %.1f ms\n", times.first(), times.at(times.size() / 2),
              times.last());
  std::printf("resident memory once running: median %ld kB, max %ld kB\n", resident.at(resident.size() / 2),
              resident.last());
  return 0;
}
