// Replacing a file whole or not at all, and reading only regular files: a full disk (a file size
// limit, which needs no root) leaves the old file byte for byte, and a pipe, a device or a folder
// gives a clear error at once instead of a hang.
#include "records/CShared_Files.h"
#include "support/FileSizeLimit.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QTest>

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
    QTest::newRow("regular file") << "file" << "";
    QTest::newRow("pipe without a writer") << "pipe" << "Not a regular file";
    QTest::newRow("device") << "/dev/zero" << "Not a regular file";
    QTest::newRow("folder") << "folder" << "Not a regular file";
    QTest::newRow("missing") << "missing" << "No such file or directory";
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
