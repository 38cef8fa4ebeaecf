// Replacing a file whole or not at all, and reading only regular files: a full disk (a file size
// limit, which needs no root) leaves the old file byte for byte, and a pipe, a device or a folder
// gives a clear error at once instead of a hang.
#include "records/CShared_Files.h"
#include "support/FailingCalls.h"
#include "support/FileSizeLimit.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <optional>
#include <sys/stat.h>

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
    QTest::addColumn<bool>("named"); // the disk makes no file without a name: the named one goes
    QTest::newRow("nothing can be written") << 0 << 100 << false;
    QTest::newRow("cut after a few bytes") << 16 << 100 << false;
    QTest::newRow("cut inside a large file") << 40000 << 100000 << false;
    QTest::newRow("cut after a few bytes, a named file") << 16 << 100 << true;
  }
  void aFailedWriteKeepsTheOldFile() {
    QFETCH(int, limit);
    QFETCH(int, size);
    QFETCH(bool, named);
    const QString file = FEnv->path(QStringLiteral("folder/record.business"));
    const QByteArray old(limit > 0 ? limit : 10, 'o');
    QVERIFY(writeFileBytes(file, old));
    QString error;
    bool written = true;
    {
      FileSizeLimit full(static_cast<rlim_t>(limit));
      QVERIFY(full.active());
      const auto write = [&] { written = WriteFileAtomically(file, QByteArray(size, 'n'), true, error); };
      if (named)
        QVERIFY(RunWithFailingCalls({FailingCall::unnamedFile}, EOPNOTSUPP, write));
      else
        write();
    }
    QVERIFY(!written);
    QCOMPARE(error, QStringLiteral("File too large"));
    QCOMPARE(readFileBytes(file), old);
    QCOMPARE(filesIn(FEnv->path(QStringLiteral("folder"))), QStringList{QStringLiteral("record.business")});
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
  // replaced by one that is not.
  // A disk without files that have no name (FUSE) gets a named one beside the file, which goes
  // with the rename.
  void anOwnerOnlyFileIsMadeSo_data() {
    QTest::addColumn<bool>("existing"); // replaces a file readable by everyone
    QTest::addColumn<int>("umask");
    QTest::addColumn<int>("modeError"); // what the mode change fails with; 0: it works
    QTest::addColumn<bool>("named");    // the disk makes no file without a name
    for (const bool existing : {false, true}) {
      const char *file = existing ? "replaced" : "new";
      QTest::addRow("%s, umask 022", file) << existing << 022 << 0 << false;
      QTest::addRow("%s, umask 022, the mode change refused", file) << existing << 022 << EPERM << false;
      QTest::addRow("%s, umask 0277", file) << existing << 0277 << 0 << false;
      QTest::addRow("%s, umask 022, the mode change refused, a named file", file) << existing << 022 << EPERM << true;
    }
  }
  void anOwnerOnlyFileIsMadeSo() {
    QFETCH(bool, existing);
    QFETCH(int, umask);
    QFETCH(int, modeError);
    QFETCH(bool, named);
    const QString file = FEnv->path(QStringLiteral("App.ini"));
    if (existing) {
      QVERIFY(writeFileBytes(file, "old"));
      QVERIFY(::chmod(QFile::encodeName(file).constData(), 0644) == 0);
    }
    QString error;
    bool written = false;
    const mode_t oldMask = ::umask(mode_t(umask));
    const auto write = [&] { written = WriteFileAtomically(file, "new", true, error); };
    if (named)
      QVERIFY(RunWithFailingCalls({{FailingCall::fchmod, modeError}, {FailingCall::unnamedFile, EOPNOTSUPP}}, write));
    else if (modeError != 0)
      QVERIFY(RunWithFailingCalls({FailingCall::fchmod}, modeError, write));
    else
      write();
    ::umask(oldMask);
    QVERIFY2(written, qPrintable(error));
    QCOMPARE(readFileBytes(file), QByteArray("new"));
    struct stat info {};
    QCOMPARE(::stat(QFile::encodeName(file).constData(), &info), 0);
    QCOMPARE(info.st_mode & 07777, 0600u);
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
