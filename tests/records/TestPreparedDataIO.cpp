// The data store listed ahead of time: taken when the folder is as it was listed, listed again
// after any change that could make it differ.
#include "records/CGlobal.h"
#include "records/CPreparedDataIO.h"
#include "records/CUserInterface.h"
#include "support/TestEnv.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTest>

#include <chrono>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

class RecordingUI : public IUserInterface {
public:
  QStringList messages;
  void ShowMessageDialog(TGenericInformationDialog_Type, const QString &AText) override { messages << AText; }
  void BeginBusy() override {}
  void EndBusy() override {}
};

// What the lists show of each entry, kind by kind.
QStringList Listed(const TDataIO &AStore) {
  QStringList lines;
  for (TDataIO_Type kind : {TDataIO_Type::diotAgent, TDataIO_Type::diotBusiness, TDataIO_Type::diotTaxPayer})
    for (const TDataIO_Entry &e : AStore.List(kind))
      lines << QStringLiteral("%1|%2|%3|%4|%5").arg(int(kind)).arg(e.Name, e.FileName, e.TaxNumber, e.AgentGUID);
  return lines;
}

// Files changed only now are not trusted: the fixture is left to settle first.
void Settle() { std::this_thread::sleep_for(std::chrono::milliseconds(120)); }

} // namespace

class TestPreparedDataIO : public QObject {
  Q_OBJECT

  std::unique_ptr<TestEnv> FEnv;
  RecordingUI FUI;
  IUserInterface *FOldUI = nullptr;
  QString FBusiness;

private slots:
  // A folder with a record of each kind, a second business, a file that is no record and a file
  // of another program.
  void init() {
    FEnv = std::make_unique<TestEnv>();
    DataFolder = FEnv->path(QStringLiteral("data"));
    QVERIFY(QDir().mkpath(DataFolder));
    FOldUI = SetUserInterface(&FUI);
    FUI.messages.clear();
    TDataIO store;
    QString file;
    store.AgentAdd(true, true, true, QString(), QStringLiteral("Agent One"), QString(), QStringLiteral("111111111"),
                   file);
    store.BusinessAdd(true, QString(), QString(), QString(), QStringLiteral("Acme Trading Ltd"), QString(),
                      QStringLiteral("123456789"), FBusiness);
    store.BusinessAdd(true, QString(), QString(), QString(), QStringLiteral("Bolt Ltd"), QString(),
                      QStringLiteral("987654321"), file);
    store.TaxPayerAdd(true, QString(), QString(), QStringLiteral("Jo Bloggs"), QStringLiteral("AA123456A"), QString(),
                      file);
    QVERIFY(writeFileBytes(DataFolder + QStringLiteral("/broken.business"), "not a record"));
    QVERIFY(writeFileBytes(DataFolder + QStringLiteral("/notes.txt"), "kept by someone else"));
    Settle();
  }

  void cleanup() {
    SetUserInterface(FOldUI);
    DataFolder.clear();
    FEnv.reset();
  }

  // The store taken is the one a listing now gives, and it names the file it could not read as a
  // new store does, once. Only the first call gives it.
  void anUnchangedFolderIsTaken() {
    TPreparedDataIO prepared(DataFolder);
    // Files of other programs may change meanwhile: they are nobody's record.
    prepared.WaitListed();
    QVERIFY(writeFileBytes(DataFolder + QStringLiteral("/notes.txt"), "changed"));
    QVERIFY(writeFileBytes(DataFolder + QStringLiteral("/Lock.dat"), "me"));
    std::unique_ptr<TDataIO> store = prepared.Take();
    QVERIFY(store);
    QCOMPARE(FUI.messages.size(), 1);
    QVERIFY(FUI.messages[0].contains(QStringLiteral("broken.business")));
    TDataIO fresh;
    QCOMPARE(Listed(*store), Listed(fresh));
    QCOMPARE(Listed(*store).size(), 4);
    QCOMPARE(FUI.messages.size(), 2);
    QCOMPARE(FUI.messages[1], FUI.messages[0]);
    QVERIFY(!prepared.Take());
  }

  // Taken at once, while the thread may still be reading: the same store.
  void aStoreTakenWhileStillReadingIsTheOneListedNow() {
    TPreparedDataIO prepared(DataFolder);
    std::unique_ptr<TDataIO> store = prepared.Take();
    QVERIFY(store);
    TDataIO fresh;
    QCOMPARE(Listed(*store), Listed(fresh));
    QCOMPARE(FUI.messages.size(), 2);
  }

  void aChangedFolderIsListedAgain_data() {
    QTest::addColumn<QString>("change");
    const char *const changes[][2] = {{"record rewritten in place, same size", "in place"},
                                      {"record replaced by a new file", "replaced"},
                                      {"record added", "added"},
                                      {"record removed", "removed"},
                                      {"record renamed to another kind", "renamed"},
                                      {"file that could not be read now holds a record", "mended"},
                                      {"record's permissions changed", "permissions"},
                                      {"another data folder in use", "other folder"},
                                      {"record dated after the listing began", "future"}};
    for (const auto &change : changes)
      QTest::newRow(change[0]) << change[1];
  }

  void aChangedFolderIsListedAgain() {
    QFETCH(QString, change);
    const QString broken = DataFolder + QStringLiteral("/broken.business");
    if (change == QLatin1String("future")) {
      // A time the file system's clock may still give again: the listing cannot trust the file.
      const timespec times[2] = {{0, UTIME_OMIT}, {std::time(nullptr) + 60, 0}};
      QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(FBusiness).constData(), times, 0), 0);
    }
    TPreparedDataIO prepared(DataFolder);
    prepared.WaitListed();
    const QByteArray bytes = readFileBytes(FBusiness);
    if (change == QLatin1String("in place")) {
      QFile file(FBusiness);
      QVERIFY(file.open(QIODevice::ReadWrite));
      const qsizetype at = bytes.indexOf("Acme");
      QVERIFY(at > 0);
      QVERIFY(file.seek(at));
      QCOMPARE(file.write("Acmf"), qint64(4));
      file.close();
      QCOMPARE(readFileBytes(FBusiness).size(), bytes.size());
    } else if (change == QLatin1String("replaced")) {
      QVERIFY(QFile::remove(FBusiness));
      QVERIFY(writeFileBytes(FBusiness, bytes));
    } else if (change == QLatin1String("added")) {
      QVERIFY(writeFileBytes(DataFolder + QStringLiteral("/new.taxpayer"), bytes));
    } else if (change == QLatin1String("removed")) {
      QVERIFY(QFile::remove(FBusiness));
    } else if (change == QLatin1String("renamed")) {
      QVERIFY(QFile::rename(FBusiness, DataFolder + QStringLiteral("/moved.taxpayer")));
    } else if (change == QLatin1String("mended")) {
      QFile file(broken);
      QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
      QCOMPARE(file.write(bytes), qint64(bytes.size()));
      file.close();
    } else if (change == QLatin1String("permissions")) {
      QCOMPARE(::chmod(QFile::encodeName(FBusiness).constData(), 0400), 0);
    } else if (change == QLatin1String("other folder")) {
      DataFolder = FEnv->path(QStringLiteral("elsewhere"));
      QVERIFY(QDir().mkpath(DataFolder));
    }
    QVERIFY(!prepared.Take());
    // Nothing was named for the store that was not taken.
    QVERIFY(FUI.messages.isEmpty());
  }
};

QTEST_GUILESS_MAIN(TestPreparedDataIO)
#include "TestPreparedDataIO.moc"
