// The data-folder lock: the program's entry points (DataLocked, CreateDataLock, DeleteDataLock,
// LockDataFolder) and the lock file underneath, with programs racing for it, crashes and stalls,
// and disks that refuse file modes or file locks.
#include "records/CDataLock.h"
#include "records/CGlobal.h"
#include "records/CShared_Global.h"
#include "records/CUserInterface.h"
#include "support/FailingCalls.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <dlfcn.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace {
// Runs once, on this thread, right before its next file lock (flock) is asked for.
thread_local std::function<void(int)> TBeforeHold;
} // namespace

// Every flock of the process passes here, so that a test can act at the moment a take asks for it.
extern "C" int flock(int AFd, int AOperation) noexcept {
  static const auto real = reinterpret_cast<int (*)(int, int)>(::dlsym(RTLD_NEXT, "flock"));
  if (TBeforeHold)
    std::exchange(TBeforeHold, nullptr)(AFd);
  return real(AFd, AOperation);
}

namespace {
class RecordingUI : public IUserInterface {
public:
  QStringList messages;
  QStringList lockedBy;
  void ShowMessageDialog(TGenericInformationDialog_Type, const QString &AText) override { messages << AText; }
  void BeginBusy() override {}
  void EndBusy() override {}
  void ShowLockedData(const QString &AUserName) override { lockedBy << AUserName; }
};

QString Lock() { return DataFolder + QStringLiteral("/Lock.dat"); }

// Every name in the data folder, hidden ones included.
QStringList FilesInData() {
  return QDir(DataFolder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

// Moves a file's modification time ASeconds from now (into the past when negative).
bool SetFileAge(const QString &APath, int ASeconds) {
  const timeval when[2] = {{time(nullptr) + ASeconds, 0}, {time(nullptr) + ASeconds, 0}};
  return ::utimes(QFile::encodeName(APath).constData(), when) == 0;
}

// A lock file as a crash leaves it, long enough ago to be past its grace.
bool WriteLockLeftByCrash(const QByteArray &AContent = QByteArray()) {
  return writeFileBytes(Lock(), AContent) && SetFileAge(Lock(), -60);
}

// A program that holds AFile's file lock (flock) without taking the lock itself.
struct THeldFile {
  int Fd;
  explicit THeldFile(const QString &AFile) : Fd(::open(QFile::encodeName(AFile).constData(), O_RDWR | O_CLOEXEC)) {}
  ~THeldFile() { ::close(Fd); }
  bool held() const { return Fd >= 0 && ::flock(Fd, LOCK_EX | LOCK_NB) == 0; }
};

// Runs ALater on a thread after AMilliseconds, while the caller goes on; joined when it goes.
struct TLater {
  std::thread Thread;
  TLater(int AMilliseconds, std::function<void()> ALater)
      : Thread([AMilliseconds, ALater = std::move(ALater)] {
          std::this_thread::sleep_for(std::chrono::milliseconds(AMilliseconds));
          ALater();
        }) {}
  ~TLater() { Thread.join(); }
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

class TestDataLock : public QObject {
  Q_OBJECT

  std::unique_ptr<TestEnv> FEnv;
  RecordingUI FUI;
  IUserInterface *FOldUI = nullptr;

private slots:
  void init() {
    FEnv = std::make_unique<TestEnv>();
    FOldUI = SetUserInterface(&FUI);
    FUI.messages.clear();
    FUI.lockedBy.clear();
    QVERIFY(InitAppPaths(QString(), QStringLiteral("/Vornalk")));
    DataFolder = FEnv->path(QStringLiteral("data"));
    QVERIFY(QDir().mkpath(DataFolder));
  }
  void cleanup() {
    SetUserInterface(FOldUI);
    DataFolder.clear();
    FEnv.reset();
  }

  void lockCycle() {
    QVERIFY(!DataLocked());
    // Readable by the other users of a shared folder, whatever the umask says.
    const mode_t oldMask = ::umask(0077);
    const bool created = CreateDataLock();
    ::umask(oldMask);
    QVERIFY(created);
    QCOMPARE(readFileBytes(Lock()), GetWindowsUserName().toUtf8());
    struct stat info {};
    QCOMPARE(::stat(QFile::encodeName(Lock()).constData(), &info), 0);
    QCOMPARE(info.st_mode & 07777, mode_t(0644));
    QVERIFY(!DataLocked()); // our own
    QVERIFY(DeleteDataLock());
    QVERIFY(!QFile::exists(Lock()));
    QVERIFY(DeleteDataLock()); // nothing to delete
    QVERIFY(FUI.messages.isEmpty());
    QVERIFY(FUI.lockedBy.isEmpty());
  }

  void existingLock_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("locked");
    QTest::addColumn<bool>("nobodys");
    const QByteArray me = GetWindowsUserName().toUtf8();
    QTest::newRow("own name, other case") << me.toUpper() << false << false;
    QTest::newRow("own name with mark") << "\xEF\xBB\xBF" + me << false << false;
    QTest::newRow("own name in UTF-16") << QByteArray("\xFF\xFE") +
                                               QByteArray(reinterpret_cast<const char *>(GetWindowsUserName().utf16()),
                                                          GetWindowsUserName().size() * 2)
                                        << false << false;
    QTest::newRow("own name and a line break") << me + "\r\n" << true << false;
    QTest::newRow("own name with a blank") << " " + me << true << false;
    QTest::newRow("someone else") << QByteArray("Zoë Example") << true << false;
    // What a crash leaves while a lock is made: nobody's, and replaced. FAT shows a name that is
    // not on the disk yet (or that a power cut lost) as zero bytes.
    QTest::newRow("empty file") << QByteArray() << false << true;
    QTest::newRow("only a byte-order mark") << QByteArray("\xEF\xBB\xBF") << false << true;
    QTest::newRow("zero bytes") << QByteArray(4, '\0') << false << true;
  }
  void existingLock() {
    QFETCH(QByteArray, content);
    QFETCH(bool, locked);
    QFETCH(bool, nobodys);
    QVERIFY(WriteLockLeftByCrash(content));
    QCOMPARE(DataLocked(), locked);
    if (locked) {
      QCOMPARE(FUI.lockedBy.size(), 1);
      QCOMPARE(FUI.lockedBy.first().toUtf8(), content);
      // A lock that is not ours is never replaced or removed.
      QVERIFY(!CreateDataLock());
      QVERIFY(DeleteDataLock());
      QCOMPARE(readFileBytes(Lock()), content);
    } else {
      // One left behind by our own earlier run: taken over, then removed on close.
      QVERIFY(CreateDataLock());
      QVERIFY(!DataLocked());
      QCOMPARE(readFileBytes(Lock()), nobodys ? GetWindowsUserName().toUtf8() : content);
      QCOMPARE(FilesInData(), QStringList{"Lock.dat"});
      QVERIFY(DeleteDataLock());
      QVERIFY(!QFile::exists(Lock()));
    }
    QVERIFY(FUI.messages.isEmpty());
  }

  // No more of a lock file is read than the longest user name takes (256 characters of 4 bytes
  // each, after a 3-byte mark): a longer one is nobody's own, and "Locked Data" shows at most a
  // user name's length of it.
  void lockFileSizeLimit_data() {
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("own");
    QTest::newRow("exactly the limit") << qint64(1027) << true;
    QTest::newRow("one byte over") << qint64(1028) << false;
    QTest::newRow("2 GB") << qint64(2) * 1024 * 1024 * 1024 << false;
  }
  void lockFileSizeLimit() {
    QFETCH(qint64, size);
    QFETCH(bool, own);
    // A name of letters up to 1,028 bytes; a larger file is sparse (no disk space taken).
    const QByteArray name(qMin<qint64>(size, 1028), 'a');
    QVERIFY(writeFileBytes(Lock(), name));
    QVERIFY(QFile::resize(Lock(), size));
    const TLockFound found = TakeLockFile(Lock(), QString::fromLatin1(name));
    QCOMPARE(found.State, own ? TLockState::lsOwn : TLockState::lsHeld);
    QCOMPARE(found.Holder, QString(256, QLatin1Char('a')));
    if (size > 1028) {
      // What the start shows for a lock of another user.
      QVERIFY(DataLocked());
      QCOMPARE(FUI.lockedBy, QStringList{QString(256, QLatin1Char('a'))});
    }
    QCOMPARE(QFileInfo(Lock()).size(), size);
  }

  // A folder the user cannot write (a read-only share, a write-protected stick) that holds the
  // user's own lock opens: the lock is recognised before anything is written. Root may write any
  // folder, so what is checked is that nothing was: no file made, the folder and the lock untouched.
  void readOnlyFolderWithOwnLockOpens() {
    QVERIFY(writeFileBytes(Lock(), GetWindowsUserName().toUtf8()));
    QVERIFY(SetFileAge(Lock(), -60));
    QVERIFY(SetFileAge(DataFolder, -60));
    const QDateTime folderTime = QFileInfo(DataFolder).lastModified();
    const QDateTime lockTime = QFileInfo(Lock()).lastModified();
    QVERIFY(QFile::setPermissions(DataFolder, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup |
                                                  QFile::ReadOther | QFile::ExeOther));
    const bool locked = !DataLocked() && CreateDataLock();
    QFile::setPermissions(DataFolder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QVERIFY(locked);
    QVERIFY(FUI.messages.isEmpty());
    QCOMPARE(FilesInData(), QStringList{"Lock.dat"});
    QCOMPARE(QFileInfo(DataFolder).lastModified(), folderTime);
    QCOMPARE(QFileInfo(Lock()).lastModified(), lockTime);
    QCOMPARE(readFileBytes(Lock()), GetWindowsUserName().toUtf8());
  }

  void lockRemovedOnlyWhileItHoldsOurName() {
    QVERIFY(CreateDataLock());
    // Another user's program replaced the file meanwhile: it is theirs now.
    QVERIFY(writeFileBytes(Lock(), "someone-else"));
    QVERIFY(DeleteDataLock());
    QCOMPARE(readFileBytes(Lock()), QByteArray("someone-else"));
  }

  void lockNotTakenIsNotRemoved() {
    // A lock with our name that this run never took (another session of the same user).
    QVERIFY(writeFileBytes(Lock(), GetWindowsUserName().toUtf8()));
    QVERIFY(DeleteDataLock());
    QVERIFY(QFile::exists(Lock()));
  }

  // Choosing another folder in Options takes its lock; the folder in use stays until the switch.
  void otherFolderIsLocked() {
    const QString other = FEnv->path(QStringLiteral("stick"));
    QVERIFY(QDir().mkpath(other));
    QVERIFY2(LockDataFolder(other), qPrintable(FUI.messages.join('\n')));
    QCOMPARE(DataFolder, FEnv->path(QStringLiteral("data")));
    QCOMPARE(readFileBytes(other + QStringLiteral("/Lock.dat")), GetWindowsUserName().toUtf8());
  }

  // What cannot be made shows the system's reason, and what is in the place of the lock file says
  // what it is, at once where waiting cannot change it.
  void lockThatCannotBeMade_data() {
    QTest::addColumn<QString>("place"); // what is made in the place of the data folder's lock
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing folder") << QString() << QString::fromLocal8Bit(std::strerror(ENOENT));
    QTest::newRow("dangling symbolic link") << "link"
                                            << "The lock file is a symbolic link to \"gone\", which does not exist.";
  }
  void lockThatCannotBeMade() {
    QFETCH(QString, place);
    QFETCH(QString, reason);
    if (place.isEmpty())
      DataFolder = FEnv->path(QStringLiteral("missing"));
    else
      QVERIFY(QFile::link(QStringLiteral("gone"), Lock()));
    // The start's first look says the same.
    try {
      QVERIFY(!DataLocked());
      QVERIFY(place.isEmpty());
    } catch (const EVornalkError &e) {
      QCOMPARE(e.message(), QStringLiteral("Cannot open file \"%1\". %2").arg(Lock(), reason));
    }
    QVERIFY(!CreateDataLock());
    QCOMPARE(FUI.messages,
             QStringList{QStringLiteral("Unable to create the data lock file.\r%1\r\r%2").arg(Lock(), reason)});
    QVERIFY(FUI.lockedBy.isEmpty());
    if (place.isEmpty())
      QVERIFY(!QFileInfo::exists(DataFolder));
    else
      QCOMPARE(FilesInData(), QStringList{"Lock.dat"});
  }

  // Disks that keep no file modes (fusefat: ENOSYS; FAT mounted for another user: EPERM) take the
  // lock all the same; so do disks whose file locks cannot be asked: NFS without its lock service
  // (ENOLCK), or emulating them with record locks, which refuse a descriptor not open for writing
  // (EBADF). There an empty lock past its grace is nobody's.
  void lockOnDisksWithoutModesOrFileLocks_data() {
    QTest::addColumn<int>("call");
    QTest::addColumn<int>("error");
    QTest::addColumn<bool>("emptyLock");
    QTest::newRow("no file modes: ENOSYS") << int(FailingCall::fchmod) << ENOSYS << false;
    QTest::newRow("no file modes: EPERM") << int(FailingCall::fchmod) << EPERM << false;
    QTest::newRow("no file locks: ENOLCK") << int(FailingCall::flock) << ENOLCK << false;
    QTest::newRow("no file locks: ENOLCK, an empty lock") << int(FailingCall::flock) << ENOLCK << true;
    QTest::newRow("no file locks: EBADF, an empty lock") << int(FailingCall::flock) << EBADF << true;
  }
  void lockOnDisksWithoutModesOrFileLocks() {
    QFETCH(int, call);
    QFETCH(int, error);
    QFETCH(bool, emptyLock);
    if (emptyLock)
      QVERIFY(WriteLockLeftByCrash());
    bool created = false;
    QVERIFY(RunWithFailingCalls({FailingCall(call)}, error, [&] { created = !DataLocked() && CreateDataLock(); }));
    QVERIFY2(created, qPrintable(FUI.messages.join('\n')));
    QCOMPARE(readFileBytes(Lock()), GetWindowsUserName().toUtf8());
    QCOMPARE(FilesInData(), QStringList{"Lock.dat"});
    QVERIFY(DeleteDataLock());
    QVERIFY(!QFile::exists(Lock()));
  }

  // The lock is made whole or not at all: whatever fails on the way, no Lock.dat (least of all an
  // empty one) is left, and the system's reason is shown.
  void aFailedLockLeavesNothing_data() {
    QTest::addColumn<int>("call");
    QTest::addColumn<int>("error");
    QTest::newRow("mode cannot be set") << int(FailingCall::fchmod) << EIO;
    QTest::newRow("the disk cannot sync") << int(FailingCall::fsync) << EIO;
    QTest::newRow("the file cannot be held") << int(FailingCall::flock) << EIO;
  }
  void aFailedLockLeavesNothing() {
    QFETCH(int, call);
    QFETCH(int, error);
    bool created = true;
    QVERIFY(RunWithFailingCalls({FailingCall(call)}, error, [&] { created = CreateDataLock(); }));
    QVERIFY(!created);
    QCOMPARE(FUI.messages, QStringList{QStringLiteral("Unable to create the data lock file.\r%1\r\r%2")
                                           .arg(Lock(), QString::fromLocal8Bit(std::strerror(error)))});
    QCOMPARE(FilesInData(), QStringList());
    QVERIFY(FUI.lockedBy.isEmpty());
  }

  // Programs that start together on a free folder, or on one with an empty lock, never both take
  // it: exactly one does, the others are refused, and the file holds the one's name.
  void onlyOneOfManyTakesTheLock_data() {
    QTest::addColumn<bool>("emptyLock");
    QTest::newRow("no lock") << false;
    QTest::newRow("an empty lock") << true;
  }
  void onlyOneOfManyTakesTheLock() {
    QFETCH(bool, emptyLock);
    constexpr int KPrograms = 4;
    for (int round = 0; round < 200; ++round) {
      QFile::remove(Lock());
      if (emptyLock)
        QVERIFY(WriteLockLeftByCrash());
      TLockFound found[KPrograms];
      {
        std::atomic<int> ready{0};
        std::vector<std::thread> programs;
        for (int i = 0; i < KPrograms; ++i)
          programs.emplace_back([&, i] {
            ++ready;
            while (ready.load() < KPrograms) {
            }
            found[i] = TakeLockFile(Lock(), QStringLiteral("user-%1").arg(i));
          });
        for (std::thread &program : programs)
          program.join();
      }
      int winner = -1;
      OneTookTheLock(found, KPrograms, winner);
      if (QTest::currentTestFailed())
        return;
      for (int i = 0; i < KPrograms; ++i)
        QVERIFY(i == winner || found[i].Holder != QStringLiteral("user-%1").arg(i));
      QCOMPARE(readFileBytes(Lock()), QStringLiteral("user-%1").arg(winner).toUtf8());
      QCOMPARE(FilesInData(), QStringList{"Lock.dat"});
    }
  }

  // An empty lock within its grace may be a lock whose maker is still writing its name (an earlier
  // build created the file and wrote the name after, without holding it): it is never replaced
  // then. One that nobody writes is nobody's once past its grace, even when its time says it is
  // new (a disk whose clock runs ahead).
  void newEmptyLock_data() {
    QTest::addColumn<int>("age");
    QTest::addColumn<bool>("makerWrites");
    QTest::newRow("dated 2 s back, its maker writes the name 1 s later") << -2 << true;
    QTest::newRow("nobody writes, its time ahead of ours") << 3600 << false;
  }
  void newEmptyLock() {
    QFETCH(int, age);
    QFETCH(bool, makerWrites);
    QVERIFY(writeFileBytes(Lock(), QByteArray()));
    QVERIFY(SetFileAge(Lock(), age));
    TLockFound found;
    {
      TLater maker(makerWrites ? 1000 : 0, [makerWrites] {
        QFile lock(Lock());
        if (makerWrites && lock.open(QIODevice::WriteOnly | QIODevice::Append))
          lock.write("earlier-build");
      });
      found = TakeLockFile(Lock(), QStringLiteral("me"));
    }
    QCOMPARE(found.State, makerWrites ? TLockState::lsHeld : TLockState::lsTaken);
    QCOMPARE(found.Holder, makerWrites ? QStringLiteral("earlier-build") : QString());
    QCOMPARE(readFileBytes(Lock()), makerWrites ? QByteArray("earlier-build") : QByteArray("me"));
    QCOMPARE(FilesInData(), QStringList{"Lock.dat"});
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
    const bool created = CreateDataLock();
    {
      std::lock_guard<std::mutex> guard(mutex);
      done = true;
    }
    answered.notify_one();
    release.join();
    QVERIFY(FUI.messages.isEmpty());
    QCOMPARE(FilesInData(), QStringList{"Lock.dat"});
    QCOMPARE(created, holdFor > 0);
    QCOMPARE(FUI.lockedBy, created ? QStringList() : QStringList{QString()});
    QCOMPARE(readFileBytes(Lock()), created ? GetWindowsUserName().toUtf8() : QByteArray());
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
    const TLockFound found = TakeLockFile(Lock(), QStringLiteral("me"));
    TBeforeHold = nullptr;
    {
      std::lock_guard<std::mutex> guard(mutex);
      done = true;
    }
    answered.notify_one();
    release.join();
    QVERIFY(!timedOut);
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

  // A first read of the lock that fails (a FUSE driver of FAT refuses a read while another program
  // creates the file; here something that is no file yet) is read again, at the start's first
  // look and at the take. One that stays unreadable raises at the look and fails the take.
  void lockReadAgain_data() {
    QTest::addColumn<bool>("look"); // the first look, else the take
    QTest::addColumn<bool>("becomesFile");
    QTest::newRow("look, readable after 200 ms") << true << true;
    QTest::newRow("take, readable after 200 ms") << false << true;
    QTest::newRow("look, never readable") << true << false;
  }
  void lockReadAgain() {
    QFETCH(bool, look);
    QFETCH(bool, becomesFile);
    // A pipe, which must not block the start: one that a lock file replaces in one step (a rename,
    // so no look can fall between an absent lock and an empty one), or one that stays.
    QCOMPARE(::mkfifo(QFile::encodeName(Lock()).constData(), 0644), 0);
    const QString replacement = FEnv->path(QStringLiteral("replacement"));
    QVERIFY(writeFileBytes(replacement, "someone-else"));
    bool locked = false, raised = false;
    {
      TLater other(200, [becomesFile, replacement] {
        if (becomesFile)
          ::rename(QFile::encodeName(replacement).constData(), QFile::encodeName(Lock()).constData());
      });
      try {
        locked = look ? DataLocked() : !CreateDataLock();
      } catch (const EVornalkError &e) {
        raised = true;
        QCOMPARE(e.message(), QStringLiteral("Cannot open file \"%1\". Not a regular file").arg(Lock()));
      }
    }
    QCOMPARE(locked, becomesFile);
    QCOMPARE(raised, !becomesFile);
    QCOMPARE(FUI.lockedBy, becomesFile ? QStringList{"someone-else"} : QStringList());
    QVERIFY(FUI.messages.isEmpty());
  }

  // Temporary files that earlier builds, killed while making a lock, left behind go once the lock
  // is ours; one whose maker still runs (it holds the file) stays, and so do names of another form
  // and all of them in a folder another user holds.
  void leftTemporaryFilesAreRemoved_data() {
    QTest::addColumn<QByteArray>("lock");
    QTest::newRow("free folder") << QByteArray();
    QTest::newRow("own lock") << GetWindowsUserName().toUtf8();
    QTest::newRow("another user's lock") << QByteArray("someone-else");
  }
  void leftTemporaryFilesAreRemoved() {
    QFETCH(QByteArray, lock);
    if (!lock.isEmpty())
      QVERIFY(writeFileBytes(Lock(), lock));
    const QStringList names{"Lock.dat.a1B2c3", "Lock.dat.zzzzzz", "Lock.dat.inUse1", "Lock.dat.toolong",
                            "Lock.dat.x",      "Lock.dat.bak",    "Lock.dat.a-b_c."};
    for (const QString &name : names)
      QVERIFY(writeFileBytes(DataFolder + '/' + name, "someone"));
    THeldFile inUse(DataFolder + QStringLiteral("/Lock.dat.inUse1"));
    QVERIFY(inUse.held());
    const bool created = CreateDataLock();
    QCOMPARE(created, lock != "someone-else");
    QStringList expected = names + QStringList{"Lock.dat"};
    if (created) {
      expected.removeOne("Lock.dat.a1B2c3");
      expected.removeOne("Lock.dat.zzzzzz");
    }
    expected.sort();
    QCOMPARE(FilesInData(), expected);
  }
};

QTEST_GUILESS_MAIN(TestDataLock)
#include "TestDataLock.moc"
