// The data-folder lock with other programs at work at the same time: programs racing for it, an
// empty lock that its maker is still writing or that another program holds, a maker that stalls,
// and a close asked for while a take waits. Each wait of an empty lock takes its grace period.
#include "DataLockTestParts.h"
#include "support/ChildProcess.h"

#include <QElapsedTimer>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <sys/stat.h>
#include <vector>

namespace {
// What an interface without a "Locked Data" window of its own shows.
class TextUI : public IUserInterface {
public:
  QStringList messages;
  void ShowMessageDialog(TGenericInformationDialog_Type, const QString &AText) override { messages << AText; }
  void BeginBusy() override {}
  void EndBusy() override {}
};

// Of racing takes, exactly one took the lock (AWinner) and every other found it held.
void OneTookTheLock(const TLockFound *AFound, int ACount, int &AWinner) {
  AWinner = -1;
  for (int i = 0; i < ACount; ++i) {
    QVERIFY2(AFound[i].State == TLockState::lsTaken || AFound[i].State == TLockState::lsHeld,
             qPrintable(AFound[i].Error));
    if (AFound[i].State == TLockState::lsTaken) {
      QCOMPARE(AWinner, -1);
      AWinner = i;
    }
  }
  QVERIFY(AWinner >= 0);
}

} // namespace

class TestDataLock_Races : public QObject {
  Q_OBJECT

  TLockFixture F;

private slots:
  void init() { F.SetUp(); }
  void cleanup() { F.TearDown(); }

  // Programs that start together on a free folder, or on one with an empty lock, never both take
  // it: exactly one does, the others are refused, and the file holds the one's name.
  // Each round on an empty lock takes the grace period.
  // Each race in a folder of its own; the races of one round run at once, so that the empty lock's
  // grace, which every take watches out, is waited once a round.
  void onlyOneOfManyTakesTheLock_data() {
    QTest::addColumn<bool>("emptyLock");
    QTest::addColumn<int>("rounds");
    QTest::addColumn<int>("folders"); // races at once in a round
    QTest::newRow("no lock") << false << 200 << 1;
    QTest::newRow("an empty lock") << true << 2 << 100;
  }
  void onlyOneOfManyTakesTheLock() {
    QFETCH(bool, emptyLock);
    QFETCH(int, rounds);
    QFETCH(int, folders);
    constexpr int KPrograms = 4;
    for (int round = 0; round < rounds; ++round) {
      QStringList locks;
      for (int f = 0; f < folders; ++f) {
        const QString folder = DataFolder + QStringLiteral("/race-%1-%2").arg(round).arg(f);
        QVERIFY(QDir().mkpath(folder));
        locks << folder + QStringLiteral("/Lock.dat");
        if (emptyLock)
          QVERIFY(writeFileBytes(locks.last(), QByteArray()) && SetFileAge(locks.last(), -60));
      }
      std::vector<TLockFound> found(size_t(folders * KPrograms));
      {
        std::atomic<int> ready{0};
        std::vector<std::thread> programs;
        for (int i = 0; i < folders * KPrograms; ++i)
          programs.emplace_back([&, i] {
            ++ready;
            while (ready.load() < folders * KPrograms) {
            }
            found[size_t(i)] = TakeLockFile(locks[i / KPrograms], QStringLiteral("user-%1").arg(i % KPrograms));
          });
        for (std::thread &program : programs)
          program.join();
      }
      for (int f = 0; f < folders; ++f) {
        const TLockFound *race = found.data() + f * KPrograms;
        int winner = -1;
        OneTookTheLock(race, KPrograms, winner);
        if (QTest::currentTestFailed())
          return;
        for (int i = 0; i < KPrograms; ++i)
          QVERIFY(i == winner || race[i].Holder != QStringLiteral("user-%1").arg(i));
        QCOMPARE(readFileBytes(locks[f]), QStringLiteral("user-%1").arg(winner).toUtf8());
        QCOMPARE(QDir(QFileInfo(locks[f]).path())
                     .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
                 QStringList{"Lock.dat"});
      }
    }
  }

  // An empty lock may be a lock whose maker is still writing its name (an earlier build created the
  // file and wrote the name after, without holding it): it is never replaced before this take has
  // watched it lie empty for the grace period, whatever the file's time says (a disk's clock behind
  // ours or ahead). One that nobody writes is nobody's once it has been watched that long. The
  // grace is watched on one file: an empty lock put in the place of the one watched is watched
  // anew.
  void newEmptyLock_data() {
    QTest::addColumn<int>("age");
    QTest::addColumn<int>("replacedAfter");    // milliseconds; 0: the same file all along
    QTest::addColumn<int>("makerWritesAfter"); // milliseconds; 0: nobody writes
    QTest::newRow("dated 2 s back, its maker writes the name 1 s later") << -2 << 0 << 1000;
    QTest::newRow("dated a minute back, its maker writes the name 3 s later") << -60 << 0 << 3000;
    QTest::newRow("watched 4 s, replaced by a new empty lock whose maker writes 2 s later") << -60 << 4000 << 6000;
    QTest::newRow("nobody writes, its time ahead of ours") << 3600 << 0 << 0;
    QTest::newRow("nobody writes, dated a minute back") << -60 << 0 << 0;
  }
  void newEmptyLock() {
    QFETCH(int, age);
    QFETCH(int, replacedAfter);
    QFETCH(int, makerWritesAfter);
    const bool makerWrites = makerWritesAfter > 0;
    QVERIFY(writeFileBytes(Lock(), QByteArray()));
    QVERIFY(SetFileAge(Lock(), age));
    const QString replacement = F.Env->path(QStringLiteral("replacement"));
    QVERIFY(writeFileBytes(replacement, QByteArray()));
    TLockFound found;
    QElapsedTimer timer;
    {
      // In one step (a rename), so that no look falls between an absent lock and a new one.
      TLater replace(replacedAfter, [replacedAfter, replacement] {
        if (replacedAfter > 0)
          ::rename(QFile::encodeName(replacement).constData(), QFile::encodeName(Lock()).constData());
      });
      TLater maker(makerWritesAfter, [makerWrites] {
        QFile lock(Lock());
        if (makerWrites && lock.open(QIODevice::WriteOnly | QIODevice::Append))
          lock.write("earlier-build");
      });
      timer.start();
      found = TakeLockFile(Lock(), QStringLiteral("me"));
    }
    QCOMPARE(found.State, makerWrites ? TLockState::lsHeld : TLockState::lsTaken);
    QCOMPARE(found.Holder, makerWrites ? QStringLiteral("earlier-build") : QString());
    QCOMPARE(readFileBytes(Lock()), makerWrites ? QByteArray("earlier-build") : QByteArray("me"));
    QCOMPARE(FilesInData(), QStringList{"Lock.dat"});
    if (!makerWrites)
      QVERIFY2(timer.elapsed() >= KGraceMs, qPrintable(QString::number(timer.elapsed())));
  }

  // An empty lock past its grace that another program holds: a short hold and a let-go, and the
  // lock is taken; a hold to the end means the data is in use ("Locked Data" with no name), and the
  // file stays. No take waits for the hold.
  void emptyLockHeldByAnother_data() {
    QTest::addColumn<int>("holdFor"); // milliseconds; 0: until the take has answered
    QTest::newRow("held 300 ms, then let go") << 300;
    QTest::newRow("held all the while") << 0;
  }
  void emptyLockHeldByAnother() {
    QFETCH(int, holdFor);
    QVERIFY(WriteLockLeftByCrash());
    THeldFile other(Lock());
    QVERIFY(other.held());
    std::mutex mutex;
    std::condition_variable answered;
    bool done = false;
    std::thread release([&] {
      std::unique_lock<std::mutex> guard(mutex);
      answered.wait_for(guard, std::chrono::milliseconds(holdFor > 0 ? holdFor : 30000), [&] { return done; });
      ::flock(other.Fd, LOCK_UN);
    });
    QElapsedTimer timer;
    timer.start();
    const bool created = CreateDataLock();
    const qint64 took = timer.elapsed();
    {
      std::lock_guard<std::mutex> guard(mutex);
      done = true;
    }
    answered.notify_one();
    release.join();
    QVERIFY(F.UI.messages.isEmpty());
    QCOMPARE(FilesInData(), QStringList{"Lock.dat"});
    QCOMPARE(created, holdFor > 0);
    QCOMPARE(F.UI.lockedBy, created ? QStringList() : QStringList{QString()});
    QCOMPARE(readFileBytes(Lock()), created ? GetWindowsUserName().toUtf8() : QByteArray());
    // The take answers by its deadline, and "Locked Data" says in words that nobody is named.
    QVERIFY2(took < KDeadlineMs + KLeewayMs, qPrintable(QString::number(took)));
    if (!created) {
      TextUI text;
      text.ShowLockedData(F.UI.lockedBy.first());
      QCOMPARE(text.messages, QStringList{"The Vornalk data is locked and in use by another program."});
    }
  }

  // Another program holds the file lock of the lock this take has just created (it found it and
  // looks at it): the take never waits for it, and ends by its deadline with the data in use.
  void aJustMadeLockHeldByAnotherIsNotWaitedFor() {
    int other = -1;
    std::mutex mutex;
    std::condition_variable answered;
    bool done = false, timedOut = false;
    std::thread release;
    TBeforeHold = [&](int) {
      other = ::open(QFile::encodeName(Lock()).constData(), O_RDWR | O_CLOEXEC);
      ::flock(other, LOCK_EX | LOCK_NB);
      release = std::thread([&] {
        std::unique_lock<std::mutex> guard(mutex);
        timedOut = !answered.wait_for(guard, std::chrono::seconds(30), [&] { return done; });
        ::close(other);
      });
    };
    QElapsedTimer timer;
    timer.start();
    const TLockFound found = TakeLockFile(Lock(), QStringLiteral("me"));
    const qint64 took = timer.elapsed();
    TBeforeHold = nullptr;
    {
      std::lock_guard<std::mutex> guard(mutex);
      done = true;
    }
    answered.notify_one();
    release.join();
    QVERIFY(!timedOut);
    QVERIFY2(took < KDeadlineMs + KLeewayMs, qPrintable(QString::number(took)));
    QCOMPARE(found.State, TLockState::lsHeld);
    QCOMPARE(found.Holder, QString());
    QCOMPARE(FilesInData(), QStringList{"Lock.dat"});
  }

  // An empty lock past its grace whose maker writes its name just before this take holds the file:
  // the name is kept.
  void nameWrittenJustBeforeTheHoldIsKept() {
    QVERIFY(WriteLockLeftByCrash());
    TBeforeHold = [](int) { writeFileBytes(Lock(), "earlier-build"); };
    const TLockFound found = TakeLockFile(Lock(), QStringLiteral("me"));
    TBeforeHold = nullptr;
    QCOMPARE(found.State, TLockState::lsHeld);
    QCOMPARE(found.Holder, QStringLiteral("earlier-build"));
    QCOMPARE(readFileBytes(Lock()), QByteArray("earlier-build"));
  }

  // A program stalled for 6 s between creating the lock and holding it has left an empty lock past
  // its grace: the programs starting meanwhile clear it, and of them and the stalled one exactly
  // one holds the lock when all is done.
  void stalledMakerAndClearedLockHaveOneHolder() {
    constexpr int KPrograms = 4; // the first one stalls
    TLockFound found[KPrograms];
    std::vector<std::thread> programs;
    std::atomic<bool> made{false};
    programs.emplace_back([&] {
      TBeforeHold = [&](int) {
        made = true;
        std::this_thread::sleep_for(std::chrono::seconds(6));
      };
      found[0] = TakeLockFile(Lock(), QStringLiteral("user-0"));
    });
    while (!made) // the others start once the stalled one has made the file
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    for (int i = 1; i < KPrograms; ++i)
      programs.emplace_back([&, i] { found[i] = TakeLockFile(Lock(), QStringLiteral("user-%1").arg(i)); });
    for (std::thread &program : programs)
      program.join();
    int winner = -1;
    OneTookTheLock(found, KPrograms, winner);
    if (QTest::currentTestFailed())
      return;
    QVERIFY(winner > 0);
    QCOMPARE(found[0].Holder, QStringLiteral("user-%1").arg(winner));
    QCOMPARE(readFileBytes(Lock()), QStringLiteral("user-%1").arg(winner).toUtf8());
    QCOMPARE(FilesInData(), QStringList{"Lock.dat"});
  }

  // A close asked for (by a signal or the window) while the take waits out an empty lock ends the
  // wait at once: nothing is taken or said, and whoever asked for the lock is abandoned. So it does
  // for a user other than the lock's maker, who may only read it (only root can be another user).
  void aCloseEndsTheTakesWait_data() {
    QTest::addColumn<bool>("held"); // another program holds the empty lock's file
    QTest::addColumn<bool>("otherUser");
    QTest::newRow("an empty lock") << false << false;
    QTest::newRow("an empty lock another program holds") << true << false;
    QTest::newRow("an empty lock, as another user") << false << true;
  }
  void aCloseEndsTheTakesWait() {
    QFETCH(bool, held);
    QFETCH(bool, otherUser);
    if (otherUser && ::geteuid() != 0)
      QSKIP("Only root can take as another user.");
    QVERIFY(WriteLockLeftByCrash());
    THeldFile other(Lock());
    QVERIFY(!held || other.held());
    QElapsedTimer timer;
    bool abandoned = false;
    qint64 took = 0;
    if (otherUser) {
      // The folders may be entered by anyone, and written by root only.
      for (const QString &folder : {F.Env->root(), DataFolder})
        QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
      const uid_t user = AnotherUserId();
      const std::optional<QByteArray> report = RunInChild(
          [user]() -> QByteArray {
            if (!BecomeUser(user))
              return "not that user";
            QElapsedTimer taking;
            taking.start();
            TLater close(300, [] { SignalClose(); });
            // Off the copy of the application's thread, whose event loop is the parent's.
            TLockFound found;
            std::thread([&found] { found = TakeLockFile(Lock(), QStringLiteral("another-user")); }).join();
            return QByteArray::number(int(found.State)) + ' ' + QByteArray::number(taking.elapsed()) + ' ' +
                   found.Error.toUtf8();
          },
          int(KDeadlineMs + KLeewayMs));
      QVERIFY(report);
      const QList<QByteArray> parts = report->split(' ');
      QCOMPARE(parts.size(), 3);
      abandoned = parts.at(0).toInt() == int(TLockState::lsAbandoned);
      took = parts.at(1).toLongLong();
      QCOMPARE(parts.at(2), QByteArray());
    } else {
      TLater close(300, [] { SignalClose(); });
      timer.start();
      try {
        CreateDataLock();
      } catch (const EAbandon &) {
        abandoned = true;
      }
      took = timer.elapsed();
    }
    NewRun();
    QVERIFY(abandoned);
    QVERIFY2(took < KGraceMs - 1000, qPrintable(QString::number(took)));
    QVERIFY(F.UI.messages.isEmpty());
    QVERIFY(F.UI.lockedBy.isEmpty());
    QCOMPARE(readFileBytes(Lock()), QByteArray());
    QCOMPARE(FilesInData(), QStringList{"Lock.dat"});
  }
};

QTEST_GUILESS_MAIN(TestDataLock_Races)
#include "TestDataLock_Races.moc"
