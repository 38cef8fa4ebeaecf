// The take-over of the earlier VAT product's data, from folders shaped as that product left them:
// its settings file, "Agents.dat" and "Clients.dat" with one JSON object per line.
#include "records/CDataIO.h"
#include "records/CGlobal.h"
#include "records/CImport_VornalkVAT.h"
#include "records/CShared_Global.h"
#include "records/CShared_INI.h"
#include "records/CUserInterface.h"
#include "support/FailingCalls.h"
#include "support/FileSizeLimit.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTest>
#include <QUuid>

#include <algorithm>
#include <cerrno>

namespace {

class RecordingUI : public IUserInterface {
public:
  QStringList messages;
  QStringList lockedBy;
  void ShowMessageDialog(TGenericInformationDialog_Type, const QString &AText) override { messages << AText; }
  void ShowLockedData(const QString &AUserName) override { lockedBy << AUserName; }
  void BeginBusy() override {}
  void EndBusy() override {}
};

// Two agents sharing a reference (clients link to the first), one without a GUID; three clients:
// one linked with receipts and cells, one deleted, one whose agent does not exist. A line that is
// no JSON object and an empty line sit among them, as a damaged file would have them.
const QByteArray AgentsDat =
    "{\"reference\":\"Smith & Co\",\"gUID\":\"{A1}\",\"address\":\"1 High St\",\"additionalInfo\":\"main\","
    "\"vrn\":\"123456789\",\"accessToken\":\"old-a\",\"refreshToken\":\"old-r\"}\r\n"
    "{\"reference\":\"SMITH & CO\",\"gUID\":\"{A2}\"}\r\n"
    "\r\n"
    "{\"reference\":\"No Guid Ltd\"}\r\n";
const QByteArray ClientsDat =
    "{\"searchRef\":\"Bakery\",\"agentRef\":\"smith & co\",\"vrn\":\"999999973\",\"address\":\"2 Mill Lane\","
    "\"additionalInfo\":\"bread\",\"consultationNumber\":\"C7\",\"deleted\":false,\"excel1\":\"VAT|B2\","
    "\"excel9\":\"Sheet 2|C10\",\"excelDuplicateNames\":true,\"excel2NotUsed\":true,\"accessToken\":\"old\","
    "\"submissionReceipts\":[{\"periodKey\":\"18A1\",\"receiptID\":\"R1\",\"chargeRefNumber\":\"X1\"},"
    "{\"periodKey\":\"18A2\",\"formBundleNumber\":\"F2\",\"processingDate\":\"2018-07-01T10:00:00Z\","
    "\"paymentIndicator\":\"DD\",\"receiptTimeStamp\":\"2018-07-01T10:00:01Z\"}]}\n"
    "not json at all\n"
    "{\"searchRef\":\"Gone\",\"deleted\":true}\n"
    "{\"searchRef\":\"Orphan\",\"agentRef\":\"Nobody\"}\n";

QStringList Files(const QString &AFolder, const QString &APattern) {
  return QDir(AFolder).entryList({APattern}, QDir::Files, QDir::Name);
}

// The record files of a folder, name and bytes.
QMap<QString, QByteArray> RecordFiles(const QString &AFolder) {
  QMap<QString, QByteArray> files;
  for (const QString &name : QDir(AFolder).entryList({"*.agent", "*.business", "*.taxpayer"}, QDir::Files))
    files.insert(name, readFileBytes(AFolder + "/" + name));
  return files;
}

// The file that says a run of the import began in a folder and has not completed. Its name is kept
// from one version to the next: a run that a later version completes is found by it.
const QString RunMark = QStringLiteral("ImportVornalkVAT.run");

} // namespace

class TestImport_VornalkVAT : public QObject {
  Q_OBJECT

  std::unique_ptr<TestEnv> FEnv;
  RecordingUI FUI;
  IUserInterface *FOldUI = nullptr;

  QString oldDefault() const { return FEnv->dataHome() + QStringLiteral("/Vornalk VAT/"); }

  bool done() {
    return IniReadBool(AppIniFile, QStringLiteral("Application"), QStringLiteral("ImportedVornalkVAT"), false, false);
  }

private slots:
  void init() {
    FEnv = std::make_unique<TestEnv>();
    FUI = RecordingUI();
    FOldUI = SetUserInterface(&FUI);
    QVERIFY(InitAppPaths(QString(), QStringLiteral("/Vornalk")));
    DataFolder = AppDataPath;
    QVERIFY(QDir().mkpath(DataFolder));
    QVERIFY(CreateDataLock());
  }

  void cleanup() {
    DeleteDataLock();
    SetUserInterface(FOldUI);
    DataFolder.clear();
    FEnv.reset();
  }

  // The earlier product kept its default folder: records land in the current data folder, mapped
  // field by field, and the import never runs twice.
  void importsIntoCurrentFolder() {
    QVERIFY(writeFileBytes(oldDefault() + "Agents.dat", AgentsDat));
    QVERIFY(writeFileBytes(oldDefault() + "Clients.dat", ClientsDat));
    QVERIFY(writeFileBytes(oldDefault() + "App.ini", "[Application]\r\nClient=Bakery\r\n"));

    TImport_VornalkVAT import;
    QVERIFY(import.ImportRequired());
    QVERIFY(import.ImportVornalkVAT());
    QVERIFY(done());
    QVERIFY(!QFile::exists(AppDataPath + "/" + RunMark));
    QCOMPARE(DataFolder, AppDataPath);
    QCOMPARE(IniReadString(AppIniFile, "Application", "Data", "", false), AppDataPath + "/");
    QCOMPARE(IniReadString(AppIniFile, "Application", "SelectedBusiness", "", false), QStringLiteral("Bakery"));
    // The damaged line is named; the empty line holds nothing and is passed over.
    QCOMPARE(FUI.messages.size(), 1);
    QVERIFY(FUI.messages[0].contains("Clients.dat, line 2"));
    QVERIFY(!FUI.messages[0].contains("Agents.dat"));

    TDataIO store;
    QCOMPARE(store.AgentList().size(), size_t(3));
    QCOMPARE(store.BusinessList().size(), size_t(2)); // the deleted client yields no file
    for (const TDataIO_Entry &e : store.AgentList()) {
      QVERIFY(QFileInfo(e.FileName).fileName().contains(QRegularExpression("^[0-9A-F]{32}\\.agent$")));
      auto agent = store.AgentLoad(e.FileName);
      QVERIFY(agent->Active());
      QVERIFY(agent->EnrolledVAT());
      QVERIFY(!agent->EnrolledIT());
      QVERIFY(agent->AccessToken().isEmpty() && agent->RefreshToken().isEmpty());
      if (agent->Name() == "Smith & Co") {
        QCOMPARE(agent->GUID(), QStringLiteral("{A1}"));
        QCOMPARE(agent->Address(), QStringLiteral("1 High St"));
        QCOMPARE(agent->Notes(), QStringLiteral("main"));
        QCOMPARE(agent->Vrn(), QStringLiteral("123456789"));
      } else if (agent->Name() == "No Guid Ltd") {
        QCOMPARE(agent->GUID(), QString());
      }
    }
    for (const TDataIO_Entry &e : store.BusinessList()) {
      auto b = store.BusinessLoad(e.FileName);
      QVERIFY(b->AccessToken().isEmpty());
      if (b->Name() == "Orphan") {
        QCOMPARE(b->AgentGUID(), QString());
        continue;
      }
      QCOMPARE(b->Name(), QStringLiteral("Bakery"));
      QCOMPARE(b->AgentGUID(), QStringLiteral("{A1}"));
      QCOMPARE(b->Vrn(), QStringLiteral("999999973"));
      QCOMPARE(b->Address(), QStringLiteral("2 Mill Lane"));
      QCOMPARE(b->Notes(), QStringLiteral("bread"));
      QCOMPARE(b->ConsultationNumber(), QStringLiteral("C7"));
      QCOMPARE(b->Excel().Excel1(), QStringLiteral("VAT|B2"));
      QCOMPARE(b->Excel().Excel9(), QStringLiteral("Sheet 2|C10"));
      QVERIFY(b->Excel().DuplicateSheetNames());
      QCOMPARE(b->SubmissionReceipts().size(), size_t(2));
      QCOMPARE(b->SubmissionReceipts()[0].PeriodKey(), QStringLiteral("18A1"));
      QCOMPARE(b->SubmissionReceipts()[0].ChargeRefNumber(), QStringLiteral("X1"));
      QCOMPARE(b->SubmissionReceipts()[1].PaymentIndicator(), QStringLiteral("DD"));
      QCOMPARE(b->SubmissionReceipts()[1].ReceiptTimeStamp(), QStringLiteral("2018-07-01T10:00:01Z"));
    }

    TImport_VornalkVAT again;
    QVERIFY(!again.ImportRequired());
  }

  // The user had moved the earlier data: that folder becomes the data folder, receives the files
  // and the lock, and the old folder's lock is released.
  void followsMovedFolder() {
    const QString moved = FEnv->path("moved");
    QVERIFY(writeFileBytes(moved + "/Agents.dat", AgentsDat));
    QVERIFY(writeFileBytes(oldDefault() + "App.ini", ("[Application]\r\nData=" + moved + "\r\n").toUtf8()));

    TImport_VornalkVAT import;
    QCOMPARE(import.WriteFolder(), moved + "/");
    QVERIFY(import.ImportVornalkVAT());
    QCOMPARE(DataFolder, moved);
    QCOMPARE(Files(moved, "*.agent").size(), 3);
    QVERIFY(Files(AppDataPath, "*.agent").isEmpty());
    QVERIFY(QFile::exists(moved + "/Lock.dat"));
    QVERIFY(!QFile::exists(AppDataPath + "/Lock.dat"));
    QCOMPARE(IniReadString(AppIniFile, "Application", "Data", "", false), moved + "/");
    // "SelectedBusiness" is written even with no client chosen.
    QCOMPARE(IniReadString(AppIniFile, "Application", "SelectedBusiness", "x", false), QString());
    QVERIFY(done());
  }

  // The earlier data folder was shared (a second machine, another user's home) and an import into it
  // completed, by this build or an earlier one that named the files its own way; records may have
  // been deleted since. A first start elsewhere (or one whose settings were lost) takes over the
  // settings and leaves the folder's records as they are: nothing twice, nothing deleted back.
  void aFolderAnImportCompletedInGetsTheSettingsOnly_data() {
    QTest::addColumn<bool>("earlierNames");
    QTest::addColumn<int>("deleted");
    QTest::addColumn<bool>("otherHome");
    QTest::newRow("another home, an earlier build's file names") << true << 0 << true;
    QTest::newRow("another home, records deleted since") << false << 2 << true;
    QTest::newRow("same home with its settings lost, records deleted since") << false << 2 << false;
  }
  void aFolderAnImportCompletedInGetsTheSettingsOnly() {
    QFETCH(bool, earlierNames);
    QFETCH(int, deleted);
    QFETCH(bool, otherHome);
    const QString shared = FEnv->path("shared");
    QVERIFY(writeFileBytes(shared + "/Agents.dat", AgentsDat));
    QVERIFY(writeFileBytes(shared + "/Clients.dat", ClientsDat));
    const QByteArray oldIni = ("[Application]\r\nData=" + shared + "\r\nClient=Bakery\r\n").toUtf8();
    QVERIFY(writeFileBytes(oldDefault() + "App.ini", oldIni));
    {
      TImport_VornalkVAT first;
      QVERIFY(first.ImportVornalkVAT());
    }
    QVERIFY(DeleteDataLock()); // the first home's program has ended
    QCOMPARE(RecordFiles(shared).size(), 5);
    if (earlierNames)
      for (const QString &name : RecordFiles(shared).keys())
        QVERIFY(QFile::rename(shared + "/" + name, shared + "/" + QUuid::createUuid().toString(QUuid::Id128).toUpper() +
                                                       name.mid(name.indexOf('.'))));
    for (const char *pattern : {"*.agent", "*.business"})
      for (const QString &name : Files(shared, pattern).mid(0, deleted / 2))
        QVERIFY(QFile::remove(shared + "/" + name));
    const QMap<QString, QByteArray> before = RecordFiles(shared);
    QCOMPARE(before.size(), 5 - deleted);

    std::unique_ptr<TestEnv> secondHome;
    if (otherHome) {
      secondHome = std::make_unique<TestEnv>();
      QVERIFY(InitAppPaths(QString(), QStringLiteral("/Vornalk")));
      QVERIFY(writeFileBytes(secondHome->dataHome() + "/Vornalk VAT/App.ini", oldIni));
    } else {
      QVERIFY(QFile::remove(AppIniFile));
    }
    DataFolder = AppDataPath;
    QVERIFY(QDir().mkpath(DataFolder));
    QVERIFY(CreateDataLock());

    TImport_VornalkVAT next;
    QVERIFY(next.ImportRequired());
    QVERIFY(next.ImportVornalkVAT());
    QVERIFY(done());
    QCOMPARE(DataFolder, shared);
    QCOMPARE(IniReadString(AppIniFile, "Application", "Data", "", false), shared + "/");
    QCOMPARE(IniReadString(AppIniFile, "Application", "SelectedBusiness", "", false), QStringLiteral("Bakery"));
    QCOMPARE(RecordFiles(shared), before);
    QVERIFY(!QFile::exists(shared + "/" + RunMark));
    // The first run named the damaged line; this one imported no line.
    QCOMPARE(FUI.messages.size(), 1);
  }

  // Failures before or during the switch change nothing: no record file, no setting, no marker,
  // the current folder and its lock kept; the next start tries again.
  void failureChangesNothing_data() {
    QTest::addColumn<QString>("failure");
    QTest::newRow("unreadable clients file") << "unreadable";
    QTest::newRow("moved folder held by another user") << "locked";
  }
  void failureChangesNothing() {
    QFETCH(QString, failure);
    const QString moved = FEnv->path("moved");
    QVERIFY(writeFileBytes(moved + "/Agents.dat", AgentsDat));
    QVERIFY(writeFileBytes(oldDefault() + "App.ini",
                           ("[Application]\r\nData=" + moved + "\r\nClient=Bakery\r\n").toUtf8()));
    if (failure == "unreadable")
      QVERIFY(QDir().mkpath(moved + "/Clients.dat")); // exists, cannot be read as a file
    else
      QVERIFY(writeFileBytes(moved + "/Lock.dat", "someone-else"));

    TImport_VornalkVAT import;
    QVERIFY(!import.ImportVornalkVAT());
    QVERIFY(!done());
    QVERIFY(import.ImportRequired());
    QCOMPARE(DataFolder, AppDataPath);
    QVERIFY(Files(moved, "*.agent").isEmpty());
    QVERIFY(QFile::exists(AppDataPath + "/Lock.dat"));
    QCOMPARE(IniReadString(AppIniFile, "Application", "Data", "none", false), QStringLiteral("none"));
    if (failure == "locked") {
      QCOMPARE(FUI.lockedBy, QStringList{"someone-else"});
      QCOMPARE(readFileBytes(moved + "/Lock.dat"), QByteArray("someone-else"));
    } else {
      QCOMPARE(FUI.messages.size(), 1);
      QVERIFY(FUI.messages[0].contains("Clients.dat"));
    }
  }

  // The earlier product's "Data" names no usable folder (empty, relative, a file): its default
  // folder is read and the current data folder written, never "/" or the working folder.
  void anOldFolderSettingThatNamesNoFolderIsIgnored_data() {
    QTest::addColumn<QString>("data");
    QTest::newRow("empty") << "";
    QTest::newRow("relative") << "moved";
    QTest::newRow("a file") << "<root>/plain";
  }
  void anOldFolderSettingThatNamesNoFolderIsIgnored() {
    QFETCH(QString, data);
    data.replace("<root>", FEnv->root());
    QVERIFY(writeFileBytes(FEnv->path("plain"), "x"));
    QVERIFY(QDir().mkpath(FEnv->path("moved")));
    QVERIFY(QDir::setCurrent(FEnv->root()));
    QVERIFY(writeFileBytes(oldDefault() + "App.ini", ("[Application]\r\nData=" + data + "\r\n").toUtf8()));
    TImport_VornalkVAT import;
    QCOMPARE(import.ReadFolder(), oldDefault());
    QCOMPARE(import.WriteFolder(), AppDataPath + "/");
  }

  // A write that fails after the moved folder was locked (a full disk) leaves the settings as they
  // were, byte for byte (they are written in one save with the done-marker), keeps the current
  // folder and its lock, and lets go of the new folder's lock.
  void aFailedWriteLeavesTheSettingsAsTheyWere_data() {
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<bool>("records");
    QTest::addColumn<int>("limit"); // -1: the size of the settings once "Data" is written
    QTest::newRow("records cannot be written") << QByteArray("[Application]\nShowHints=1\n") << true << 150;
    QTest::newRow("keys that were there")
        << QByteArray("[Application]\nData=<app>\nSelectedBusiness=Old\n") << true << 150;
    QTest::newRow("the settings cannot be written") << QByteArray("[Application]\nShowHints=1\n") << false << -1;
  }
  void aFailedWriteLeavesTheSettingsAsTheyWere() {
    QFETCH(QByteArray, ini);
    QFETCH(bool, records);
    QFETCH(int, limit);
    const QString moved = FEnv->path("moved");
    QVERIFY(QDir().mkpath(moved));
    if (records)
      QVERIFY(writeFileBytes(moved + "/Agents.dat", AgentsDat));
    QVERIFY(writeFileBytes(oldDefault() + "App.ini",
                           ("[Application]\r\nData=" + moved + "\r\nClient=Bakery\r\n").toUtf8()));
    ini.replace("<app>", AppDataPath.toUtf8());
    QVERIFY(writeFileBytes(AppIniFile, ini));
    if (limit < 0)
      limit = int(ini.size() + QByteArray("Data=").size() + moved.toUtf8().size() + 2);

    TImport_VornalkVAT import;
    bool imported = true;
    {
      FileSizeLimit full(static_cast<rlim_t>(limit));
      QVERIFY(full.active());
      imported = import.ImportVornalkVAT();
    }
    QVERIFY(!imported);
    QCOMPARE(readFileBytes(AppIniFile), ini);
    QVERIFY(!done());
    QCOMPARE(DataFolder, AppDataPath);
    QVERIFY(QFile::exists(AppDataPath + "/Lock.dat"));
    QVERIFY(!QFile::exists(moved + "/Lock.dat"));
  }

  // An import stopped after k of its n records (a kill or a power cut, which leave the records
  // written so far and maybe a temporary file; a write that failed, after which the start went on
  // and the user could add and change records) is completed by the next one: each earlier record
  // once, the files already there byte for byte (the user's changes kept), the settings and the
  // done-marker written. The earlier product may have been used in between: an agent's address
  // changed, a receipt added to a client; a record written before keeps what it was written with.
  void anInterruptedImportIsCompletedByTheNextOne_data() {
    QTest::addColumn<QString>("way");
    QTest::addColumn<int>("k");
    QTest::addColumn<bool>("moved");
    QTest::addColumn<bool>("changed");
    QTest::newRow("killed after 1 of 7") << "killed" << 1 << false << false;
    QTest::newRow("killed after 5 of 7, between two equal lines") << "killed" << 5 << false << false;
    QTest::newRow("killed after 3 of 7, moved folder") << "killed" << 3 << true << false;
    QTest::newRow("killed after 3 of 7, lines changed since") << "killed" << 3 << false << true;
    QTest::newRow("every write fails, after 3 of 7") << "failing" << 3 << false << false;
    QTest::newRow("every write fails, from the start") << "failing" << 0 << false << false;
    QTest::newRow("disk full at record 6 of 7") << "full" << 6 << false << false;
    QTest::newRow("disk full at record 6 of 7, lines changed since") << "full" << 6 << false << true;
  }
  void anInterruptedImportIsCompletedByTheNextOne() {
    QFETCH(QString, way);
    QFETCH(int, k);
    QFETCH(bool, moved);
    QFETCH(bool, changed);
    // Two agents, five clients, two of them on equal lines: the earlier product had both. Record
    // 6 is large where the disk fills up at it.
    QStringList agentLines{R"({"reference":"Agent 0","gUID":"{G0}","address":"1 Old Street"})",
                           R"({"reference":"Agent 1","gUID":"{G1}"})"};
    QStringList clientLines{R"({"searchRef":"Client 0","agentRef":"Agent 0"})",
                            R"({"searchRef":"Client 1","agentRef":"Agent 1","vrn":"999999973"})",
                            R"({"searchRef":"Client 2"})", R"({"searchRef":"Client 2"})",
                            R"({"searchRef":"Client 3","additionalInfo":"<notes>"})"};
    clientLines[4].replace("<notes>", way == "full" ? QString(64 * 1024, u'n') : QStringLiteral("short"));
    // What each record becomes, in the order of the files: kind and name.
    const QList<std::pair<QString, QString>> records{
        {"agent", "Agent 0"},     {"agent", "Agent 1"},     {"business", "Client 0"}, {"business", "Client 1"},
        {"business", "Client 2"}, {"business", "Client 2"}, {"business", "Client 3"}};
    const QString readFolder = moved ? FEnv->path("moved") + "/" : oldDefault();
    const QString folder = moved ? FEnv->path("moved") : AppDataPath;
    auto writeLines = [&] {
      return writeFileBytes(readFolder + "Agents.dat", agentLines.join("\r\n").toUtf8()) &&
             writeFileBytes(readFolder + "Clients.dat", clientLines.join("\r\n").toUtf8());
    };
    QVERIFY(writeLines());
    QVERIFY(writeFileBytes(
        oldDefault() + "App.ini",
        ("[Application]\r\nClient=Client 1\r\n" + (moved ? "Data=" + folder + "\r\n" : QString())).toUtf8()));
    const QByteArray ini = "[Application]\nShowHints=1\n";
    QVERIFY(writeFileBytes(AppIniFile, ini));

    // The first k records written, as a run stopped there leaves them: a complete import with the
    // later records' files taken away again, the run's mark put back and the settings as they were.
    auto leaveFirstRecords = [&](int AWritten) {
      TImport_VornalkVAT complete;
      QVERIFY(complete.ImportVornalkVAT());
      TDataIO store;
      for (int i = AWritten; i < records.size(); ++i) {
        const TDataIO_List &list = records[i].first == "agent" ? store.AgentList() : store.BusinessList();
        const auto found = std::find_if(list.begin(), list.end(), [&](const TDataIO_Entry &e) {
          return e.Name == records[i].second && QFile::exists(e.FileName);
        });
        QVERIFY(found != list.end());
        QVERIFY(QFile::remove(found->FileName));
      }
      QCOMPARE(Files(folder, "*.agent").size() + Files(folder, "*.business").size(), AWritten);
      if (AWritten > 0)
        QVERIFY(writeFileBytes(folder + "/" + RunMark, "x"));
      QVERIFY(writeFileBytes(AppIniFile, ini));
      if (moved) {
        // The killed run held the moved folder's lock; the next start holds the default one.
        DataFolder = AppDataPath;
        QVERIFY(CreateDataLock());
      }
    };

    bool userWorked = false;
    if (way == "killed") {
      leaveFirstRecords(k);
      if (QTest::currentTestFailed())
        return;
      // The file the record being written was going to, cut short.
      QVERIFY(writeFileBytes(folder + "/0123456789ABCDEF0123456789ABCDEF.business.aBcDeF", "\xEF\xBB\xBF{\"sea"));
    } else {
      if (way == "failing") {
        leaveFirstRecords(k);
        if (QTest::currentTestFailed())
          return;
        bool imported = true;
        QVERIFY(RunWithFailingCalls({FailingCall::write}, ENOSPC, [&] {
          TImport_VornalkVAT import;
          imported = import.ImportVornalkVAT();
        }));
        QVERIFY(!imported);
      } else {
        FileSizeLimit full(16 * 1024);
        QVERIFY(full.active());
        TImport_VornalkVAT import;
        QVERIFY(!import.ImportVornalkVAT());
      }
      QVERIFY(!done());
      QCOMPARE(readFileBytes(AppIniFile), ini);
      QCOMPARE(Files(folder, "*.agent").size() + Files(folder, "*.business").size(), k);
      // The message says how far the import got and that it goes on; with nothing written, not
      // even the run's mark, there is nothing to go on with.
      QCOMPARE(FUI.messages.size(), 1);
      QVERIFY2(FUI.messages[0].startsWith("The earlier VAT data could not be imported"), qPrintable(FUI.messages[0]));
      if (k > 0) {
        QVERIFY2(FUI.messages[0].contains(QStringLiteral("\n%1 of its 7 records were imported; ").arg(k)),
                 qPrintable(FUI.messages[0]));
        QVERIFY2(FUI.messages[0].contains("the rest will be imported at the next start"), qPrintable(FUI.messages[0]));
      }
      FUI.messages.clear();
      // The start goes on with the records written so far; the user adds one and changes two. A
      // folder that holds records without the run's mark is not imported into: with nothing of
      // the import written, the user works in it only after the next start.
      if (k > 0) {
        TDataIO store;
        QString added;
        store.BusinessAdd(true, QString(), QString(), QString(), "Added by the user", "mine", QString(), added);
        for (const TDataIO_Entry &e : store.BusinessList())
          if (e.Name == "Client 0") {
            std::unique_ptr<TJson_Business> b = store.BusinessLoad(e.FileName);
            b->SetNotes("changed by the user");
            store.BusinessSave(*b, e.FileName);
          }
        for (const TDataIO_Entry &e : store.AgentList())
          if (e.Name == "Agent 1") {
            std::unique_ptr<TJson_Agent> a = store.AgentLoad(e.FileName);
            a->SetNotes("changed by the user");
            store.AgentSave(*a, e.FileName);
          }
        userWorked = true;
      }
    }
    if (changed) {
      agentLines[0].replace("1 Old Street", "2 New Street");
      clientLines[1].replace("}", R"(,"submissionReceipts":[{"periodKey":"24A1","receiptID":"R9"}]})");
      QVERIFY(writeLines());
    }
    const QMap<QString, QByteArray> before = RecordFiles(folder);

    TImport_VornalkVAT next;
    QVERIFY(next.ImportRequired());
    QVERIFY(next.ImportVornalkVAT());
    QVERIFY(done());
    QVERIFY(!next.ImportRequired());
    QVERIFY(!QFile::exists(folder + "/" + RunMark));
    QCOMPARE(DataFolder, folder);
    QCOMPARE(IniReadString(AppIniFile, "Application", "Data", "", false), folder + "/");
    QCOMPARE(IniReadString(AppIniFile, "Application", "SelectedBusiness", "", false), QStringLiteral("Client 1"));
    if (moved) {
      QVERIFY(QFile::exists(folder + "/Lock.dat"));
      QVERIFY(!QFile::exists(AppDataPath + "/Lock.dat"));
    }

    // Every file that was there is as it was; the missing records were added.
    const QMap<QString, QByteArray> after = RecordFiles(folder);
    QCOMPARE(after.size(), before.size() + records.size() - k);
    for (auto file = before.begin(); file != before.end(); ++file)
      QVERIFY2(after.value(file.key()) == file.value(), qPrintable(file.key()));
    TDataIO store;
    QCOMPARE(store.EntityNames(TDataIO_Type::diotAgent), (QStringList{"Agent 0", "Agent 1"}));
    QStringList businesses{"Client 0", "Client 1", "Client 2", "Client 2", "Client 3"};
    if (userWorked)
      businesses.prepend("Added by the user");
    QCOMPARE(store.EntityNames(TDataIO_Type::diotBusiness), businesses);
    for (const TDataIO_Entry &e : store.AgentList())
      if (e.Name == "Agent 0")
        QCOMPARE(store.AgentLoad(e.FileName)->Address(),
                 changed && k < 1 ? QStringLiteral("2 New Street") : QStringLiteral("1 Old Street"));
      else
        QCOMPARE(store.AgentLoad(e.FileName)->Notes(), userWorked && k > 1 ? "changed by the user" : QString());
    for (const TDataIO_Entry &e : store.BusinessList()) {
      std::unique_ptr<TJson_Business> b = store.BusinessLoad(e.FileName);
      if (e.Name == "Added by the user") {
        QCOMPARE(b->Notes(), QStringLiteral("mine"));
      } else if (e.Name == "Client 0") {
        QCOMPARE(b->Notes(), userWorked && k > 2 ? QStringLiteral("changed by the user") : QString());
      } else if (e.Name == "Client 1") {
        QCOMPARE(b->AgentGUID(), QStringLiteral("{G1}"));
        QCOMPARE(b->SubmissionReceipts().size(), size_t(changed && k < 4 ? 1 : 0));
      }
    }
  }
};

QTEST_GUILESS_MAIN(TestImport_VornalkVAT)
#include "TestImport_VornalkVAT.moc"
