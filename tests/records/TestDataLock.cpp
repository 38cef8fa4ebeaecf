// The data-folder lock: the program's entry points (DataLocked, CreateDataLock, DeleteDataLock,
// LockDataFolder) and the lock file underneath: what it holds, crashes, another user, and disks
// that refuse file modes or file locks. Racing programs, holds and waits: TestDataLock_Races.
#include "DataLockTestParts.h"
#include "records/CShared_Files.h"
#include "support/FailingCalls.h"

#include <QElapsedTimer>

#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstring>
#include <vector>

namespace {
// What a look (or with ATake a take) of the lock file found when run as another user: a process of
// its own that drops root for an unused user and group id, reporting through a pipe. State -1: it
// gave no answer by the deadline and the leeway (it was ended), or could not become that user.
struct TOtherUserFound {
  int State = -1;
  QString Holder, Error;
  qint64 Ms = 0;
};
TOtherUserFound FoundByAnotherUser(const QString &APath, bool ATake) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0)
    return {};
  QElapsedTimer timer;
  timer.start();
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(ends[0]);
    // Far above the ids of any real user, and apart for each test process.
    const uid_t id = 2147000000 + ::getpid() % 100000;
    if (::setgroups(0, nullptr) != 0 || ::setresgid(id, id, id) != 0 || ::setresuid(id, id, id) != 0)
      ::_exit(1);
    const TLockFound found = ATake ? TakeLockFile(APath, QStringLiteral("another-user"))
                                   : ReadLockFile(APath, QStringLiteral("another-user"));
    const QByteArray report =
        QByteArray::number(int(found.State)) + '\n' + found.Holder.toUtf8() + '\n' + found.Error.toUtf8();
    const bool sent = ::write(ends[1], report.constData(), size_t(report.size())) == report.size();
    ::_exit(sent ? 0 : 1);
  }
  ::close(ends[1]);
  QByteArray report;
  char buffer[4096];
  for (;;) {
    pollfd ready{ends[0], POLLIN, 0};
    const qint64 left = KDeadlineMs + KLeewayMs - timer.elapsed();
    if (left <= 0 || ::poll(&ready, 1, int(left)) <= 0)
      break;
    const ssize_t got = ::read(ends[0], buffer, sizeof buffer);
    if (got <= 0)
      break;
    report.append(buffer, got);
  }
  TOtherUserFound found;
  found.Ms = timer.elapsed();
  ::close(ends[0]);
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  const QList<QByteArray> lines = report.split('\n');
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0 && lines.size() == 3) {
    found.State = lines.at(0).toInt();
    found.Holder = QString::fromUtf8(lines.at(1));
    found.Error = QString::fromUtf8(lines.at(2));
  }
  return found;
}

} // namespace

class TestDataLock : public QObject {
  Q_OBJECT

  TLockFixture F;

private slots:
  void init() { F.SetUp(); }
  void cleanup() { F.TearDown(); }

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
    QVERIFY(F.UI.messages.isEmpty());
    QVERIFY(F.UI.lockedBy.isEmpty());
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
    QTest::newRow("zero bytes, more than any lock holds") << QByteArray(70000, '\0') << false << true;
  }
  void existingLock() {
    QFETCH(QByteArray, content);
    QFETCH(bool, locked);
    QFETCH(bool, nobodys);
    QVERIFY(WriteLockLeftByCrash(content));
    QCOMPARE(DataLocked(), locked);
    if (locked) {
      QCOMPARE(F.UI.lockedBy.size(), 1);
      QCOMPARE(F.UI.lockedBy.first().toUtf8(), content);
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
    QVERIFY(F.UI.messages.isEmpty());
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
      QCOMPARE(F.UI.lockedBy, QStringList{QString(256, QLatin1Char('a'))});
    }
    QCOMPARE(QFileInfo(Lock()).size(), size);
  }

  // A lock of zero bytes only (FAT's unwritten name) is nobody's, decided from its first bytes: a
  // sparse file of gigabytes is read no further than the longest lock (1,027 bytes) and one more,
  // and zero bytes that long start no name, whatever follows them.
  void aLockOfZerosIsDecidedByItsStart_data() {
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QByteArray>("after"); // written after the zeros
    QTest::newRow("1 MB of zeros") << qint64(1) << QByteArray();
    QTest::newRow("20 GB of zeros, sparse") << qint64(20) * 1024 << QByteArray();
    QTest::newRow("1 MB of zeros, then a name") << qint64(1) << QByteArray("someone-else");
  }
  void aLockOfZerosIsDecidedByItsStart() {
    QFETCH(qint64, size);
    QFETCH(QByteArray, after);
    QVERIFY(writeFileBytes(Lock(), QByteArray()));
    if (!QFile::resize(Lock(), size * 1024 * 1024))
      QSKIP("The temporary disk keeps no file that large.");
    if (!after.isEmpty()) {
      QFile lock(Lock());
      QVERIFY(lock.open(QIODevice::Append));
      QCOMPARE(lock.write(after), after.size());
    }
    TBytesRead = 0;
    const TLockFound found = ReadLockFile(Lock(), GetWindowsUserName());
    QCOMPARE(found.State, TLockState::lsFree);
    QVERIFY2(TBytesRead <= 1028, qPrintable(QString::number(TBytesRead)));
    QVERIFY(!DataLocked());
    QVERIFY(F.UI.lockedBy.isEmpty());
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
    QVERIFY(F.UI.messages.isEmpty());
    QCOMPARE(FilesInData(), QStringList{"Lock.dat"});
    QCOMPARE(QFileInfo(DataFolder).lastModified(), folderTime);
    QCOMPARE(QFileInfo(Lock()).lastModified(), lockTime);
    QCOMPARE(readFileBytes(Lock()), GetWindowsUserName().toUtf8());
  }

  // Another user's program replaced the file meanwhile: it is theirs now, and neither the close
  // nor an end that cannot wait for the main thread removes it, even where its text only begins
  // with our name or only our name begins with its text ("alice" and "ali").
  void lockRemovedOnlyWhileItHoldsOurName_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("endNow"); // the end that cannot wait, else the close
    const QByteArray me = GetWindowsUserName().toUtf8();
    for (const bool endNow : {false, true}) {
      const char *end = endNow ? "an end now" : "the close";
      QTest::addRow("someone else, %s", end) << QByteArray("someone-else") << endNow;
      QTest::addRow("our name and more, %s", end) << me + "ce" << endNow;
      QTest::addRow("our name cut short, %s", end) << me.chopped(1) << endNow;
    }
  }
  void lockRemovedOnlyWhileItHoldsOurName() {
    QFETCH(QByteArray, content);
    QFETCH(bool, endNow);
    QVERIFY(CreateDataLock());
    QVERIFY(writeFileBytes(Lock(), content));
    if (endNow)
      RemoveOwnLocksNow();
    else
      QVERIFY(DeleteDataLock());
    QCOMPARE(readFileBytes(Lock()), content);
  }

  void lockNotTakenIsNotRemoved() {
    // A lock with our name that this run never took (another session of the same user).
    QVERIFY(writeFileBytes(Lock(), GetWindowsUserName().toUtf8()));
    QVERIFY(DeleteDataLock());
    QVERIFY(QFile::exists(Lock()));
  }

  // Choosing another folder in Options takes its lock; the folder in use stays until the switch.
  void otherFolderIsLocked() {
    const QString other = F.Env->path(QStringLiteral("stick"));
    QVERIFY(QDir().mkpath(other));
    QVERIFY2(LockDataFolder(other), qPrintable(F.UI.messages.join('\n')));
    QCOMPARE(DataFolder, F.Env->path(QStringLiteral("data")));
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
      DataFolder = F.Env->path(QStringLiteral("missing"));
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
    QCOMPARE(F.UI.messages,
             QStringList{QStringLiteral("Unable to create the data lock file.\r%1\r\r%2").arg(Lock(), reason)});
    QVERIFY(F.UI.lockedBy.isEmpty());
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
    QVERIFY2(created, qPrintable(F.UI.messages.join('\n')));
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
    QCOMPARE(F.UI.messages, QStringList{QStringLiteral("Unable to create the data lock file.\r%1\r\r%2")
                                            .arg(Lock(), QString::fromLocal8Bit(std::strerror(error)))});
    QCOMPARE(FilesInData(), QStringList());
    QVERIFY(F.UI.lockedBy.isEmpty());
  }

  // A first read of the lock that fails (a FUSE driver of FAT refuses a read while another program
  // creates the file; here something that is no file yet, or a read of the file that fails once) is
  // read again, at the start's first look and at the take. One that stays unreadable raises at the
  // look and fails the take, by the deadline.
  void lockReadAgain_data() {
    QTest::addColumn<bool>("look"); // the first look, else the take
    QTest::addColumn<QString>("lock");
    QTest::newRow("look, readable after 200 ms") << true << "pipe, then a file";
    QTest::newRow("take, readable after 200 ms") << false << "pipe, then a file";
    QTest::newRow("look, never readable") << true << "pipe";
    QTest::newRow("look, a read fails once") << true << "file, a read fails";
    QTest::newRow("take, a read fails once") << false << "file, a read fails";
  }
  void lockReadAgain() {
    QFETCH(bool, look);
    QFETCH(QString, lock);
    const bool becomesFile = lock != QLatin1String("pipe");
    // A pipe, which must not block the start: one that a lock file replaces in one step (a rename,
    // so no look can fall between an absent lock and an empty one), or one that stays.
    if (lock.startsWith(QLatin1String("pipe")))
      QCOMPARE(::mkfifo(QFile::encodeName(Lock()).constData(), 0644), 0);
    else
      QVERIFY(writeFileBytes(Lock(), "someone-else"));
    const QString replacement = F.Env->path(QStringLiteral("replacement"));
    QVERIFY(writeFileBytes(replacement, "someone-else"));
    bool locked = false, raised = false;
    QElapsedTimer timer;
    {
      TLater other(200, [lock, replacement] {
        if (lock == QLatin1String("pipe, then a file"))
          ::rename(QFile::encodeName(replacement).constData(), QFile::encodeName(Lock()).constData());
      });
      timer.start();
      TFailingReads = lock == QLatin1String("file, a read fails") ? 1 : 0;
      try {
        locked = look ? DataLocked() : !CreateDataLock();
      } catch (const EVornalkError &e) {
        raised = true;
        QCOMPARE(e.message(), QStringLiteral("Cannot open file \"%1\". Not a regular file").arg(Lock()));
      }
    }
    QCOMPARE(TFailingReads, 0);
    QVERIFY2(timer.elapsed() < KDeadlineMs + KLeewayMs, qPrintable(QString::number(timer.elapsed())));
    QCOMPARE(locked, becomesFile);
    QCOMPARE(raised, !becomesFile);
    QCOMPARE(F.UI.lockedBy, becomesFile ? QStringList{"someone-else"} : QStringList());
    QVERIFY(F.UI.messages.isEmpty());
  }

  // A user other than the lock's maker opens it for reading only (the file is not theirs to write):
  // another user's lock says "Locked Data" with its name at once, and a pipe in its place never
  // blocks the take, which ends by its deadline. Only root can be another user.
  void lockSeenByAnotherUser_data() {
    QTest::addColumn<QString>("lock");
    QTest::newRow("root's lock, 0644") << "lock";
    QTest::newRow("root's pipe, 0644") << "pipe";
  }
  void lockSeenByAnotherUser() {
    QFETCH(QString, lock);
    if (::geteuid() != 0)
      QSKIP("Only root can look as another user.");
    // The folders may be entered by anyone, and written by root only.
    for (const QString &folder : {F.Env->root(), DataFolder})
      QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
    if (lock == QLatin1String("lock"))
      QVERIFY(CreateDataLock());
    else
      QCOMPARE(::mkfifo(QFile::encodeName(Lock()).constData(), 0644), 0);
    struct stat info {};
    QCOMPARE(::stat(QFile::encodeName(Lock()).constData(), &info), 0);
    QCOMPARE(info.st_mode & 0777, mode_t(0644));
    // A pipe stays no file, so that only the take is waited out; the look opens it the same way.
    for (const bool take : lock == QLatin1String("lock") ? std::vector<bool>{false, true} : std::vector<bool>{true}) {
      const TOtherUserFound found = FoundByAnotherUser(Lock(), take);
      QVERIFY2(found.Ms < KDeadlineMs + KLeewayMs, qPrintable(QString::number(found.Ms)));
      if (lock == QLatin1String("lock")) {
        QCOMPARE(found.State, int(TLockState::lsHeld));
        QCOMPARE(found.Holder, GetWindowsUserName());
        QVERIFY2(found.Ms < KLeewayMs, qPrintable(QString::number(found.Ms))); // at once
      } else {
        QCOMPARE(found.State, int(TLockState::lsFailed));
        QCOMPARE(found.Error, QStringLiteral("Not a regular file"));
      }
    }
  }

  // An end that cannot wait for the main thread (a second signal) removes the lock that a take under
  // way has already written: it is noted before the file is made.
  void anEndDuringTheTakeRemovesItsLock() {
    bool removed = false;
    TBeforeSync = [&removed](int) {
      RemoveOwnLocksNow();
      removed = !QFileInfo::exists(Lock());
    };
    // The take, finding its lock gone, makes it again.
    QVERIFY(CreateDataLock());
    QVERIFY(removed);
    QVERIFY(DeleteDataLock());
    QCOMPARE(FilesInData(), QStringList());
  }

  // Temporary files that killed programs left behind go once the lock is ours: earlier builds'
  // "Lock.dat.XXXXXX", and a save's, of this build (marked) and of earlier ones (a record file's
  // name and six random characters; the settings file's only in the program's folder, where it is
  // saved). One whose maker still runs (it holds the file) stays, and so do a person's copies
  // ("App.ini.backup"), names of another form, what is no file, and all of them in a folder another
  // user holds.
  void leftTemporaryFilesAreRemoved_data() {
    QTest::addColumn<QByteArray>("lock");
    QTest::addColumn<bool>("programFolder"); // the data folder is the program's folder
    QTest::newRow("free folder") << QByteArray() << false;
    QTest::newRow("own lock") << GetWindowsUserName().toUtf8() << false;
    QTest::newRow("another user's lock") << QByteArray("someone-else") << false;
    QTest::newRow("free folder, the program's") << QByteArray() << true;
    QTest::newRow("another user's lock, the program's folder") << QByteArray("someone-else") << true;
  }
  void leftTemporaryFilesAreRemoved() {
    QFETCH(QByteArray, lock);
    QFETCH(bool, programFolder);
    if (programFolder) {
      DataFolder = AppDataPath;
      QVERIFY(QDir().mkpath(DataFolder));
    }
    if (!lock.isEmpty())
      QVERIFY(writeFileBytes(Lock(), lock));
    const QStringList left{"Lock.dat.a1B2c3",
                           "Lock.dat.zzzzzz",
                           "1f0e.business.q8Zk2W",
                           "1F0E.BUSINESS.mK3pQ7",
                           "Agent 1.agent.P0oL9k",
                           "x.taxpayer.7hG2sD",
                           ".1f0e.business.vornalk-save-abcdef",
                           ".App.ini.vornalk-save-Ab3dE9"};
    const QStringList settingsLeft{"App.ini.q8Zk2W", "App.ini.x7Y2z9"};
    const QStringList kept{"Lock.dat.inUse1",
                           "Lock.dat.toolong",
                           "Lock.dat.x",
                           "Lock.dat.bak",
                           "Lock.dat.a-b_c.",
                           "App.ini.backup",
                           "App.ini.Backup",
                           "App.ini.BAK001",
                           "App.ini.202405",
                           "App.ini.2024ab",
                           "App.ini.q8Zk2",
                           "1f0e.business.backup",
                           "1f0e.business.old123",
                           "1f0e.business.q8Zk2W.bak",
                           "notes.txt.q8Zk2W",
                           ".1f0e.business.vornalk-save-inUse2",
                           ".1f0e.business.vornalk-save-ab",
                           "1f0e.business",
                           "App.ini"};
    for (const QString &name : left + settingsLeft + kept)
      QVERIFY(writeFileBytes(DataFolder + '/' + name, "someone"));
    QVERIFY(QDir().mkpath(DataFolder + QStringLiteral("/y.agent.a1B2c3")));
    QVERIFY(QFile::link(QStringLiteral("1f0e.business"), DataFolder + QStringLiteral("/z.agent.a1B2c3")));
    THeldFile inUse(DataFolder + QStringLiteral("/Lock.dat.inUse1"));
    QVERIFY(inUse.held());
    THeldFile saving(DataFolder + QStringLiteral("/.1f0e.business.vornalk-save-inUse2"));
    QVERIFY(saving.held());
    const bool created = CreateDataLock();
    QCOMPARE(created, lock != "someone-else");
    QStringList expected = kept + QStringList{"Lock.dat", "y.agent.a1B2c3", "z.agent.a1B2c3"};
    if (!created)
      expected << left;
    if (!created || !programFolder)
      expected << settingsLeft;
    expected.sort();
    QStringList found = FilesInData();
    found.sort();
    QCOMPARE(found, expected);
  }

  // A save under way in the folder is never cleared away: its temporary file is held while it is
  // written, as a take's clearing finds it.
  void aSaveUnderWayIsNotCleared() {
    const QString record = DataFolder + QStringLiteral("/1f0e.business");
    QVERIFY(writeFileBytes(record, "old"));
    QStringList seen;
    TBeforeSync = [&seen](int) {
      seen = FilesInData();
      RemoveLeftTemporaryFiles(DataFolder);
    };
    QString error;
    QVERIFY2(WriteFileAtomically(record, "new", true, error), qPrintable(error));
    QCOMPARE(seen.size(), 2); // the record and the temporary file beside it
    QCOMPARE(readFileBytes(record), QByteArray("new"));
    QCOMPARE(FilesInData(), QStringList{"1f0e.business"});
  }
};

QTEST_GUILESS_MAIN(TestDataLock)
#include "TestDataLock.moc"
