// The end of a close that a signal asked for: when it comes (the deadline, a later request, the
// cap, never inside a piece of work to finish), and what the program leaves behind: its lock
// removed, and programs it starts with ordinary signals. The signals go to a process of its own:
// this test program run again with "--child".
#include "records/CProgramState.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

using namespace std::chrono_literals;
using TMs = std::chrono::milliseconds;

namespace {

void WakeNobody() {}

// The child: takes the close signals as the program does, holds a lock file (and with AWork a
// piece of work to finish for ever), says READY and waits; the close is never carried out, so only
// the close thread can end it. With ASpawn it starts a shell that prints its own signal masks.
int RunChild(bool AWork, int ACapMs, const char *ALock, bool ASpawn) {
  if (!StartCloseSignalThread(&WakeNobody))
    return 3;
  SetCloseCap(TMs(ACapMs));
  if (FILE *lock = std::fopen(ALock, "w")) {
    std::fputs("alice", lock);
    std::fclose(lock);
  }
  NoteOwnLocks({QString::fromLocal8Bit(ALock)}, "alice");
  if (AWork)
    new TWorkToFinish; // never ends
  if (ASpawn) {
    std::fflush(stdout);
    if (::fork() == 0) {
      ::execl("/bin/sh", "sh", "-c", "grep -E '^Sig(Blk|Ign)' /proc/$$/status", static_cast<char *>(nullptr));
      ::_exit(127);
    }
    ::sleep(600);
    return 0;
  }
  std::puts("READY");
  std::fflush(stdout);
  for (;;)
    ::pause();
}

} // namespace

class TestProgramState : public QObject {
  Q_OBJECT

  QTemporaryDir FDir;

  bool StartChild(QProcess &AChild, bool AWork, int ACapMs, bool ASpawn = false) {
    AChild.start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--child"), AWork ? QStringLiteral("1") : QStringLiteral("0"), QString::number(ACapMs),
                  Lock(), ASpawn ? QStringLiteral("spawn") : QStringLiteral("wait")});
    return AChild.waitForStarted();
  }
  QString Lock() const { return FDir.filePath(QStringLiteral("Lock.dat")); }

private slots:
  void whenToEnd_data() {
    QTest::addColumn<int>("elapsed");
    QTest::addColumn<int>("workTime");
    QTest::addColumn<bool>("working");
    QTest::addColumn<bool>("later");
    QTest::addColumn<int>("expected");
    const int no = int(TEndNow::enNotYet), deadline = int(TEndNow::enDeadline), later = int(TEndNow::enLaterRequest),
              cap = int(TEndNow::enCap);
    QTest::newRow("just asked") << 0 << 0 << false << false << no;
    QTest::newRow("before the deadline") << 4999 << 0 << false << false << no;
    QTest::newRow("at the deadline") << 5000 << 0 << false << false << deadline;
    // The time a piece of work took does not count against the close.
    QTest::newRow("work took two seconds") << 6000 << 2000 << false << false << no;
    QTest::newRow("work took two seconds, deadline reached") << 7000 << 2000 << false << false << deadline;
    QTest::newRow("a later request") << 1500 << 0 << false << true << later;
    QTest::newRow("inside a piece of work") << 30000 << 29000 << true << false << no;
    QTest::newRow("a later request inside a piece of work") << 30000 << 29000 << true << true << no;
    QTest::newRow("the cap inside a piece of work") << 60000 << 59000 << true << false << cap;
    QTest::newRow("the cap with a later request") << 60000 << 0 << false << true << cap;
  }

  void whenToEnd() {
    QFETCH(int, elapsed);
    QFETCH(int, workTime);
    QFETCH(bool, working);
    QFETCH(bool, later);
    QFETCH(int, expected);
    QCOMPARE(int(WhenToEnd(TMs(elapsed), TMs(workTime), working, later)), expected);
  }

  // SIGTERM, then signals sent at moments after it (ms, signal); the child must still run at aliveAt
  // ms after the first (a lower bound only: a busy machine makes every end later), and ends as the
  // first signal it took would, its lock removed. endsBefore: an end that must come before the
  // deadline.
  void signalsEndTheCloseOnlyWhenTheyMay_data() {
    QTest::addColumn<QList<int>>("later");
    QTest::addColumn<bool>("work");
    QTest::addColumn<int>("capMs");
    QTest::addColumn<int>("aliveAt");
    QTest::addColumn<int>("endsBefore");
    // A log-out sends SIGTERM and at once SIGHUP: one request, which the deadline ends.
    QTest::newRow("SIGTERM and SIGHUP together") << QList<int>{0, SIGHUP} << false << 60000 << 3000 << 0;
    QTest::newRow("SIGTERM, then SIGHUP half a second later") << QList<int>{500, SIGHUP} << false << 60000 << 3000 << 0;
    // A person insisting: a signal a second and more after the first ends the close.
    QTest::newRow("a second SIGTERM after a second and a half")
        << QList<int>{1500, SIGTERM} << false << 60000 << 1000 << 4500;
    // A piece of work to finish is cut by no signal and no deadline, only by the cap.
    QTest::newRow("a piece of work, signals after it")
        << QList<int>{0, SIGHUP, 1500, SIGTERM, 2000, SIGINT} << true << 6000 << 5000 << 0;
  }

  void signalsEndTheCloseOnlyWhenTheyMay() {
    QFETCH(QList<int>, later);
    QFETCH(bool, work);
    QFETCH(int, capMs);
    QFETCH(int, aliveAt);
    QFETCH(int, endsBefore);
    QVERIFY(FDir.isValid());
    QProcess child;
    QVERIFY(StartChild(child, work, capMs));
    QVERIFY(child.waitForReadyRead(20000));
    QCOMPARE(child.readLine().trimmed(), QByteArray("READY"));
    QVERIFY(QFile::exists(Lock()));
    const pid_t pid = pid_t(child.processId());
    QElapsedTimer since;
    ::kill(pid, SIGTERM);
    since.start();
    for (int i = 0; i + 1 < later.size(); i += 2) {
      while (since.elapsed() < later.at(i))
        QTest::qWait(10);
      if (child.state() == QProcess::Running)
        ::kill(pid, later.at(i + 1));
    }
    while (since.elapsed() < aliveAt && child.state() == QProcess::Running)
      QTest::qWait(20);
    QVERIFY2(child.state() == QProcess::Running, QByteArray::number(since.elapsed()).constData());
    QVERIFY(child.waitForFinished(capMs + 30000));
    if (endsBefore > 0)
      QVERIFY2(since.elapsed() < endsBefore, QByteArray::number(since.elapsed()).constData());
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    // As the first signal it took: of two that come together the kernel hands SIGHUP over first.
    const bool together = later.size() >= 2 && later.first() == 0;
    QVERIFY2(child.exitCode() == SIGTERM || (together && child.exitCode() == later.at(1)),
             QByteArray::number(child.exitCode()).constData());
    QVERIFY(!QFile::exists(Lock()));
  }

  // A program started by the program (a browser, xdg-open) begins with no signal blocked and none
  // ignored: the close signals and SIGPIPE/SIGXFSZ are caught, and exec sets caught ones back.
  void startedProgramsGetOrdinarySignals() {
    QVERIFY(FDir.isValid());
    QProcess child;
    QVERIFY(StartChild(child, false, 60000, true));
    QByteArray status;
    QTRY_VERIFY_WITH_TIMEOUT((status += child.readAllStandardOutput()).count('\n') >= 2, 20000);
    child.kill();
    child.waitForFinished();
    QVERIFY2(status.contains("SigBlk:\t0000000000000000"), status.constData());
    QVERIFY2(status.contains("SigIgn:\t0000000000000000"), status.constData());
  }
};

int main(int argc, char *argv[]) {
  if (argc == 6 && std::strcmp(argv[1], "--child") == 0)
    return RunChild(std::atoi(argv[2]) != 0, std::atoi(argv[3]), argv[4], std::strcmp(argv[5], "spawn") == 0);
  QCoreApplication app(argc, argv);
  TestProgramState test;
  return QTest::qExec(&test, argc, argv);
}

#include "TestProgramState.moc"
