// Replacing a file whole or not at all, and reading only regular files: a full disk (a file size
// limit, which needs no root) leaves the old file byte for byte, a save needs nothing but the
// folder (no /proc, no links) and lasts through a power cut, and a pipe, a device or a folder
// gives a clear error at once instead of a hang.
#include "records/CShared_Files.h"
#include "support/ChildProcess.h"
#include "support/FailingCalls.h"
#include "support/FileSizeLimit.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <optional>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

// Runs on this thread at each sync of a folder (fsync of a folder's descriptor), with the folder's
// inode; a result other than 0 is the error the sync then fails with.
thread_local std::function<int(ino_t)> TOnFolderSync;

extern "C" int fsync(int AFd) {
  static const auto real = reinterpret_cast<int (*)(int)>(::dlsym(RTLD_NEXT, "fsync"));
  struct stat info {};
  if (TOnFolderSync && ::fstat(AFd, &info) == 0 && S_ISDIR(info.st_mode))
    if (const int error = TOnFolderSync(info.st_ino)) {
      errno = error;
      return -1;
    }
  return real(AFd);
}

namespace {
ino_t InodeOf(const QString &APath) {
  struct stat info {};
  return ::stat(QFile::encodeName(APath).constData(), &info) == 0 ? info.st_ino : 0;
}
} // namespace

class TestShared_Files : public QObject {
  Q_OBJECT

  std::unique_ptr<TestEnv> FEnv;

  QStringList filesIn(const QString &AFolder) const {
    return QDir(AFolder).entryList(QDir::Files | QDir::Hidden | QDir::System);
  }

private slots:
  void init() { FEnv = std::make_unique<TestEnv>(); }
  void cleanup() { FEnv.reset(); }

  // The limit lies below the new content's size: the write fails at once (limit 0), part way
  // through a buffered write, or only when a large write is flushed.
  void aFailedWriteKeepsTheOldFile_data() {
    QTest::addColumn<int>("limit");
    QTest::addColumn<int>("size");
    QTest::newRow("nothing can be written") << 0 << 100;
    QTest::newRow("cut after a few bytes") << 16 << 100;
    QTest::newRow("cut inside a large file") << 40000 << 100000;
  }
  void aFailedWriteKeepsTheOldFile() {
    QFETCH(int, limit);
    QFETCH(int, size);
    const QString file = FEnv->path(QStringLiteral("folder/record.business"));
    const QByteArray old(limit > 0 ? limit : 10, 'o');
    QVERIFY(writeFileBytes(file, old));
    QString error;
    bool written = true;
    {
      FileSizeLimit full(static_cast<rlim_t>(limit));
      QVERIFY(full.active());
      written = WriteFileAtomically(file, QByteArray(size, 'n'), true, error);
    }
    QVERIFY(!written);
    QCOMPARE(error, QStringLiteral("File too large"));
    QCOMPARE(readFileBytes(file), old);
    QCOMPARE(filesIn(FEnv->path(QStringLiteral("folder"))), QStringList{QStringLiteral("record.business")});
  }

  // A save needs nothing but the folder: not /proc (a chroot, a minimal container or sandbox has
  // none), nor links (which FAT, exFAT and some FUSE drivers refuse). Without /proc the save runs
  // in a mount namespace of its own, where an empty folder lies over /proc; only root makes one.
  void aSaveNeedsOnlyTheFolder_data() {
    QTest::addColumn<bool>("withoutProc");
    QTest::addColumn<int>("linkError"); // what a link fails with; 0: it works
    QTest::newRow("no /proc") << true << 0;
    QTest::newRow("links refused") << false << EPERM;
    QTest::newRow("links unknown to the disk") << false << EOPNOTSUPP;
  }
  void aSaveNeedsOnlyTheFolder() {
    QFETCH(bool, withoutProc);
    QFETCH(int, linkError);
    const QString file = FEnv->path(QStringLiteral("data/1f0e.business"));
    QVERIFY(writeFileBytes(file, "old"));
    const auto save = [file] {
      QString error;
      return WriteFileAtomically(file, "new", true, error) ? QByteArray("saved") : error.toUtf8();
    };
    QByteArray saved;
    if (withoutProc) {
      const std::optional<QByteArray> report = RunInChild(
          [save]() -> QByteArray {
            if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                ::mount("none", "/proc", "tmpfs", MS_NOSUID | MS_NODEV | MS_NOEXEC, "size=4k") != 0)
              return "skip: " + QByteArray(std::strerror(errno));
            if (::access("/proc/self/fd", F_OK) == 0)
              return "skip: /proc is still there";
            return save();
          },
          60000);
      QVERIFY(report);
      if (report->startsWith("skip: "))
        QSKIP(qPrintable("No mount namespace without /proc can be made here (" + report->mid(6) + ")."));
      saved = *report;
    } else {
      QVERIFY(RunWithFailingCalls({FailingCall::link}, linkError, [&] { saved = save(); }));
    }
    QCOMPARE(saved, QByteArray("saved"));
    QCOMPARE(readFileBytes(file), QByteArray("new"));
    QCOMPARE(filesIn(FEnv->path(QStringLiteral("data"))), QStringList{QStringLiteral("1f0e.business")});
  }

  // The folder is synced after the rename, so that a power cut cannot bring back the file as it
  // was (a return's receipt lost): the folder the file is in, behind a link too. A disk that cannot
  // sync a folder is left as it is; a failing sync is reported, the new file in place.
  void theFolderIsSyncedAfterTheRename_data() {
    QTest::addColumn<bool>("linked"); // the name is a link to a file in another folder
    QTest::addColumn<int>("syncError");
    QTest::addColumn<QString>("reason"); // empty: saved
    QTest::newRow("a file") << false << 0 << "";
    QTest::newRow("a linked file") << true << 0 << "";
    for (const int error : {EINVAL, EROFS, EBADF, ENOTSUP})
      QTest::addRow("no folder syncs: %s", strerrorname_np(error)) << false << error << "";
    QTest::newRow("the sync fails") << false << EIO << QString::fromLocal8Bit(std::strerror(EIO));
  }
  void theFolderIsSyncedAfterTheRename() {
    QFETCH(bool, linked);
    QFETCH(int, syncError);
    QFETCH(QString, reason);
    const QString target = FEnv->path(linked ? QStringLiteral("elsewhere/App.ini") : QStringLiteral("App.ini"));
    QVERIFY(writeFileBytes(target, "old"));
    if (linked)
      QVERIFY(QFile::link(target, FEnv->path(QStringLiteral("App.ini"))));
    QList<ino_t> synced;
    QByteArray contentAtSync;
    TOnFolderSync = [&](ino_t AFolder) {
      synced << AFolder;
      contentAtSync = readFileBytes(target);
      return syncError;
    };
    QString error;
    const bool written = WriteFileAtomically(FEnv->path(QStringLiteral("App.ini")), "new", true, error);
    TOnFolderSync = nullptr;
    QCOMPARE(written, reason.isEmpty());
    QCOMPARE(error, reason);
    QCOMPARE(synced, QList<ino_t>{InodeOf(QFileInfo(target).path())});
    QCOMPARE(contentAtSync, QByteArray("new"));
    QCOMPARE(readFileBytes(target), QByteArray("new"));
    QCOMPARE(filesIn(QFileInfo(target).path()), QStringList{QStringLiteral("App.ini")});
  }

  // A user that may not write the file (0444) has it left as it was, even in a folder of their
  // own. Root may write any file: the save runs as another user.
  void aFileThatMayNotBeWrittenIsNotReplaced() {
    if (::geteuid() != 0)
      QSKIP("Only root can save as another user.");
    const uid_t user = AnotherUserId();
    const QString folder = FEnv->path(QStringLiteral("data"));
    const QString file = folder + QStringLiteral("/App.ini");
    QVERIFY(writeFileBytes(file, "old"));
    QCOMPARE(::chmod(QFile::encodeName(FEnv->root()).constData(), 0755), 0);
    for (const QString &path : {folder, file})
      QCOMPARE(::chown(QFile::encodeName(path).constData(), user, user), 0);
    QCOMPARE(::chmod(QFile::encodeName(file).constData(), 0444), 0);
    const std::optional<QByteArray> report = RunInChild(
        [file, user]() -> QByteArray {
          if (!BecomeUser(user))
            return "not that user";
          QString error;
          return WriteFileAtomically(file, "new", true, error) ? QByteArray("saved") : error.toUtf8();
        },
        60000);
    QVERIFY(report);
    QCOMPARE(*report, QString::fromLocal8Bit(std::strerror(EACCES)).toUtf8());
    QCOMPARE(readFileBytes(file), QByteArray("old"));
    QCOMPARE(filesIn(folder), QStringList{QStringLiteral("App.ini")});
  }

  void aWriteReplacesTheFileWhole() {
    const QString file = FEnv->path(QStringLiteral("App.ini"));
    QVERIFY(writeFileBytes(file, QByteArray(5000, 'o')));
    QString error;
    QVERIFY(WriteFileAtomically(file, "new", true, error));
    QCOMPARE(readFileBytes(file), QByteArray("new"));
    struct stat info {};
    QCOMPARE(::stat(QFile::encodeName(file).constData(), &info), 0);
    QCOMPARE(info.st_mode & 0777, 0600u);
    QCOMPARE(filesIn(FEnv->root()), QStringList{QStringLiteral("App.ini")});
  }

  // An owner-only file is owner-only from its creation: a disk that keeps modes but refuses the
  // change, and an odd umask, leave it so all the same; a file that was readable by others is
  // replaced by one that is not. Any other file keeps the mode of the file it replaces.
  void anOwnerOnlyFileIsMadeSo_data() {
    QTest::addColumn<int>("oldMode"); // the mode of the file replaced; 0: none there
    QTest::addColumn<bool>("ownerOnly");
    QTest::addColumn<int>("umask");
    QTest::addColumn<int>("modeError"); // what the mode change fails with; 0: it works
    QTest::addColumn<int>("mode");      // the new file's
    for (const int oldMode : {0, 0644}) {
      const char *file = oldMode != 0 ? "replaced" : "new";
      QTest::addRow("%s, umask 022", file) << oldMode << true << 022 << 0 << 0600;
      QTest::addRow("%s, umask 022, the mode change refused", file) << oldMode << true << 022 << EPERM << 0600;
      QTest::addRow("%s, umask 0277", file) << oldMode << true << 0277 << 0 << 0600;
    }
    QTest::newRow("not owner-only, replaced 0640") << 0640 << false << 022 << 0 << 0640;
    QTest::newRow("not owner-only, replaced 0640, umask 0277") << 0640 << false << 0277 << 0 << 0640;
  }
  void anOwnerOnlyFileIsMadeSo() {
    QFETCH(int, oldMode);
    QFETCH(bool, ownerOnly);
    QFETCH(int, umask);
    QFETCH(int, modeError);
    QFETCH(int, mode);
    const QString file = FEnv->path(QStringLiteral("App.ini"));
    if (oldMode != 0) {
      QVERIFY(writeFileBytes(file, "old"));
      QVERIFY(::chmod(QFile::encodeName(file).constData(), mode_t(oldMode)) == 0);
    }
    QString error;
    bool written = false;
    const mode_t oldMask = ::umask(mode_t(umask));
    const auto write = [&] { written = WriteFileAtomically(file, "new", ownerOnly, error); };
    if (modeError != 0)
      QVERIFY(RunWithFailingCalls({FailingCall::fchmod}, modeError, write));
    else
      write();
    ::umask(oldMask);
    QVERIFY2(written, qPrintable(error));
    QCOMPARE(readFileBytes(file), QByteArray("new"));
    struct stat info {};
    QCOMPARE(::stat(QFile::encodeName(file).constData(), &info), 0);
    QCOMPARE(info.st_mode & 07777, mode_t(mode));
    QCOMPARE(filesIn(FEnv->root()), QStringList{QStringLiteral("App.ini")});
  }

  // A symbolic link to the file stays; the file it leads to is replaced.
  void aLinkedFileIsReplacedBehindItsLink() {
    const QString target = FEnv->path(QStringLiteral("elsewhere/App.ini"));
    const QString link = FEnv->path(QStringLiteral("App.ini"));
    QVERIFY(writeFileBytes(target, "old"));
    QVERIFY(QFile::link(target, link));
    QString error;
    QVERIFY2(WriteFileAtomically(link, "new", true, error), qPrintable(error));
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(readFileBytes(target), QByteArray("new"));
    QCOMPARE(filesIn(FEnv->path(QStringLiteral("elsewhere"))), QStringList{QStringLiteral("App.ini")});
  }

  // Folders are made owner-only, each missing parent too; one that cannot be made says why: a file
  // in the way, a parent that may not be entered, a disk that cannot be written.
  void foldersAreMadeOrSayWhyNot_data() {
    QTest::addColumn<QString>("folder");
    QTest::addColumn<int>("mkdirError"); // what making a folder fails with; 0: it works
    QTest::addColumn<QString>("reason"); // empty: made
    QTest::newRow("missing parents") << "a/b/c" << 0 << "";
    QTest::newRow("there already") << "home" << 0 << "";
    QTest::newRow("a file in the way") << "plain/Vornalk" << 0 << QString::fromLocal8Bit(std::strerror(ENOTDIR));
    QTest::newRow("the folder is a file") << "plain" << 0 << QString::fromLocal8Bit(std::strerror(ENOTDIR));
    QTest::newRow("a parent that may not be entered")
        << "a/b" << EACCES << QString::fromLocal8Bit(std::strerror(EACCES));
    QTest::newRow("a read-only disk") << "a/b" << EROFS << QString::fromLocal8Bit(std::strerror(EROFS));
  }
  void foldersAreMadeOrSayWhyNot() {
    QFETCH(QString, folder);
    QFETCH(int, mkdirError);
    QFETCH(QString, reason);
    QVERIFY(writeFileBytes(FEnv->path(QStringLiteral("plain")), "x"));
    const QString path = FEnv->path(folder);
    QString error;
    bool made = false;
    const auto make = [&] { made = ForceOwnerOnlyFolders(path, error); };
    if (mkdirError != 0)
      QVERIFY(RunWithFailingCalls({FailingCall::mkdir}, mkdirError, make));
    else
      make();
    QCOMPARE(made, reason.isEmpty());
    QCOMPARE(error, reason);
    QCOMPARE(QFileInfo(path).isDir(), made);
    if (folder == QLatin1String("a/b/c"))
      for (const char *made : {"a", "a/b", "a/b/c"})
        QCOMPARE(QFileInfo(FEnv->path(QLatin1String(made))).permissions() & 0x0777, QFile::Permissions(0x0700));
  }

  // A file exactly at the size limit is read whole; one byte more is refused unread.
  void readingStopsAtTheSizeLimit_data() {
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("limit");
    QTest::addColumn<bool>("read");
    QTest::newRow("empty, no limit left") << 0 << 0 << true;
    QTest::newRow("one byte over nothing") << 1 << 0 << false;
    QTest::newRow("exactly the limit") << 4096 << 4096 << true;
    QTest::newRow("one byte over") << 4097 << 4096 << false;
    QTest::newRow("well below") << 10 << 4096 << true;
  }
  void readingStopsAtTheSizeLimit() {
    QFETCH(int, size);
    QFETCH(int, limit);
    QFETCH(bool, read);
    const QString file = FEnv->path(QStringLiteral("input"));
    QByteArray content(size, 'x');
    for (int i = 0; i < size; ++i)
      content[i] = char('a' + i % 26);
    QVERIFY(writeFileBytes(file, content));
    QByteArray bytes("old");
    QString reason;
    QCOMPARE(ReadRegularFile(file, limit, bytes, reason), read ? TFileRead::frRead : TFileRead::frTooLarge);
    if (read)
      QCOMPARE(bytes, content);
    QCOMPARE(ReadRegularFile(FEnv->path(QStringLiteral("missing")), limit, bytes, reason), TFileRead::frMissing);
  }

  void onlyRegularFilesAreOpened_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("error");
    QTest::newRow("regular file") << "file"
                                  << "";
    QTest::newRow("pipe without a writer") << "pipe"
                                           << "Not a regular file";
    QTest::newRow("device") << "/dev/zero"
                            << "Not a regular file";
    QTest::newRow("folder") << "folder"
                            << "Not a regular file";
    QTest::newRow("missing") << "missing"
                             << "No such file or directory";
  }
  void onlyRegularFilesAreOpened() {
    QFETCH(QString, kind);
    QFETCH(QString, error);
    QString path = FEnv->path(QStringLiteral("input"));
    if (kind == QLatin1String("file"))
      QVERIFY(writeFileBytes(path, "abc"));
    else if (kind == QLatin1String("pipe"))
      QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else if (kind == QLatin1String("folder"))
      QVERIFY(QDir().mkpath(path));
    else if (kind.startsWith(QLatin1Char('/')))
      path = kind;
    QFile file(path);
    QString reason;
    QCOMPARE(OpenRegularFile(file, reason), error.isEmpty());
    QCOMPARE(reason, error);
    if (error.isEmpty())
      QCOMPARE(file.readAll(), QByteArray("abc"));
    else
      QVERIFY(!file.isOpen());
  }
};

QTEST_GUILESS_MAIN(TestShared_Files)
#include "TestShared_Files.moc"
