// The data store over a real data folder: entity file bytes, lists, selection, token routing,
// atomic writes and files that cannot be read.
#include "records/CDataIO.h"
#include "records/CGlobal.h"
#include "records/CUserInterface.h"
#include "support/FailingCalls.h"
#include "support/FileOpenCounter.h"
#include "support/FileSizeLimit.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include <cerrno>
#include <sys/stat.h>

namespace {

const QString ScopeVAT = QStringLiteral("read:vat write:vat");
const QString ScopeIT = QStringLiteral("read:self-assessment write:self-assessment");

class RecordingUI : public IUserInterface {
public:
  QStringList messages;
  void ShowMessageDialog(TGenericInformationDialog_Type, const QString &AText) override { messages << AText; }
  void BeginBusy() override {}
  void EndBusy() override {}
};

QStringList Names(const TDataIO_List &AList) {
  QStringList names;
  for (const TDataIO_Entry &e : AList)
    names << e.Name;
  return names;
}

QStringList FileNames(const TDataIO_List &AList) {
  QStringList names;
  for (const TDataIO_Entry &e : AList)
    names << QFileInfo(e.FileName).fileName();
  return names;
}

// The mode bits, so that group and others are seen as well as the owner.
int Mode(const QString &AFileName) {
  struct stat st {};
  return stat(QFile::encodeName(AFileName).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

QByteArray Bom(const QString &AJson) { return QByteArray("\xEF\xBB\xBF") + AJson.toLatin1(); }

// The largest record file the store reads.
constexpr qsizetype KMaxRecordSize = 32 * 1024 * 1024;

// AJson followed by blanks, ASize bytes in all.
QByteArray AtSize(const char *AJson, qsizetype ASize) {
  QByteArray bytes(AJson);
  bytes += QByteArray(ASize - bytes.size(), ' ');
  return bytes;
}

} // namespace

class TestDataIO : public QObject {
  Q_OBJECT

  std::unique_ptr<TestEnv> FEnv;
  RecordingUI FUI;
  IUserInterface *FOldUI = nullptr;

  QString Folder() const { return FEnv->path(QStringLiteral("data")); }
  QString InFolder(const QString &AName) const { return Folder() + u'/' + AName; }
  void WriteRecord(const QString &AName, const QString &AJson) { QVERIFY(writeFileBytes(InFolder(AName), Bom(AJson))); }

private slots:
  void init() {
    FEnv = std::make_unique<TestEnv>();
    QVERIFY(QDir().mkpath(Folder()));
    DataFolder = Folder();
    FUI.messages.clear();
    FOldUI = SetUserInterface(&FUI);
  }
  void cleanup() {
    SetUserInterface(FOldUI);
    DataFolder.clear();
    FEnv.reset();
  }

  void writesEntityFilesByteForByte() {
    TDataIO store;
    QString fileName;
    store.AgentAdd(true, false, true, QStringLiteral("\"1 High St\",Leeds"), QStringLiteral("Caf\u00e9/Bar"), QString(),
                   QStringLiteral("123456789"), fileName);
    QVERIFY(
        QRegularExpression(QStringLiteral("^[0-9A-F]{32}\\.agent$")).match(QFileInfo(fileName).fileName()).hasMatch());
    QCOMPARE(QFileInfo(fileName).absolutePath(), Folder());
    const QString guid = store.AgentGUID(0);
    QCOMPARE(readFileBytes(fileName),
             Bom("{\"accessToken\":\"\",\"active\":true,\"address\":\"\\\"1 High St\\\",Leeds\",\"enrolledIT\":false,"
                 "\"enrolledVAT\":true,\"gUID\":\"" +
                 guid +
                 "\",\"name\":\"Caf\\u00E9\\/Bar\",\"notes\":\"\",\"refreshToken\":\"\",\"vrn\":\"123456789\"}"));
    QCOMPARE(Mode(fileName), 0600);

    store.TaxPayerAdd(true, QString(), QString(), QStringLiteral("Jo"), QStringLiteral("AB123456C"), QString(),
                      fileName);
    QVERIFY(fileName.endsWith(".taxpayer"));
    QCOMPARE(readFileBytes(fileName),
             Bom("{\"accessToken\":\"\",\"active\":true,\"address\":\"\",\"agentGUID\":\"\","
                 "\"name\":\"Jo\",\"nin\":\"AB123456C\",\"notes\":\"\",\"refreshToken\":\"\"}"));
    QVERIFY(FUI.messages.isEmpty());
  }

  void readsEveryEncodingOfAFile_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("name");
    const QString json = QStringLiteral("{\"name\":\"Caf\u00e9 \u20ac\"}");
    QByteArray le("\xFF\xFE"), be("\xFE\xFF");
    for (QChar c : json) {
      le += char(c.unicode() & 0xFF), le += char(c.unicode() >> 8);
      be += char(c.unicode() >> 8), be += char(c.unicode() & 0xFF);
    }
    QTest::newRow("UTF-8 with mark") << QByteArray("\xEF\xBB\xBF") + json.toUtf8() << "Caf\u00e9 \u20ac";
    QTest::newRow("UTF-16 little-endian") << le << "Caf\u00e9 \u20ac";
    QTest::newRow("UTF-16 big-endian") << be << "Caf\u00e9 \u20ac";
    QTest::newRow("no mark is Windows-1252") << QByteArray("{\"name\":\"Caf\xE9 \x80\"}") << "Caf\u00e9 \u20ac";
    QTest::newRow("escapes in any case") << QByteArray("{\"NAME\":\"Caf\\u00e9 \\u20AC\"}") << "Caf\u00e9 \u20ac";
  }
  void readsEveryEncodingOfAFile() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, name);
    QVERIFY(writeFileBytes(InFolder("A.business"), bytes));
    TDataIO store;
    QCOMPARE(Names(store.BusinessList()), QStringList{name});
    QVERIFY(FUI.messages.isEmpty());
  }

  void listsAreSortedAndKeepEqualNames() {
    WriteRecord("B.business", "{\"name\":\"beta\"}");
    WriteRecord("C.business", "{\"name\":\"Alpha\"}");
    WriteRecord("A.business", "{\"name\":\"alpha\"}");
    WriteRecord("D.Business", "{\"name\":\"delta\"}");
    WriteRecord("E.business.bak", "{\"name\":\"backup\"}");
    WriteRecord("sub/F.business", "{\"name\":\"below\"}");
    QVERIFY(QDir().mkpath(InFolder("G.business")));
    WriteRecord("H.agent", "{\"name\":\"agent\"}");
    TDataIO store;
    QCOMPARE(FileNames(store.BusinessList()), (QStringList{"A.business", "C.business", "B.business", "D.Business"}));
    QCOMPARE(store.EntityNames(TDataIO_Type::diotBusiness), (QStringList{"alpha", "Alpha", "beta", "delta"}));
    QCOMPARE(store.EntityIndex(TDataIO_Type::diotBusiness, InFolder("C.business")), 1);
    QCOMPARE(store.EntityIndex(TDataIO_Type::diotBusiness, InFolder("c.BUSINESS")), 1);
    QCOMPARE(store.EntityIndex(TDataIO_Type::diotBusiness, InFolder("A.business")), 0);
    QCOMPARE(store.EntityIndex(TDataIO_Type::diotBusiness, QString()), -1);
    QCOMPARE(store.EntityIndex(TDataIO_Type::diotAgent, InFolder("A.business")), -1);
    QCOMPARE(Names(store.AgentList()), QStringList{"agent"});
    QVERIFY(store.TaxPayerList().empty());
    QCOMPARE(store.GetFileName(TDataIO_Type::diotBusiness, -1), QString());
    QCOMPARE(store.GetFileName(TDataIO_Type::diotAgent, -1), QString());
    QCOMPARE(store.AgentGUID(-1), QString());
    QCOMPARE(store.BusinessIndex(), -1);
    QVERIFY(!store.Business());
  }

  void selectionFollowsTheSelectedBusiness() {
    TDataIO store;
    QString b, d, m;
    store.BusinessAdd(true, QString(), QString(), QString(), "Bravo", QString(), "111111111", b);
    store.BusinessAdd(true, QString(), QString(), QString(), "Delta", QString(), "222222222", d);
    store.BusinessAdd(true, QString(), QString(), QString(), "Mike", QString(), "333333333", m);
    store.SetBusinessIndex(store.EntityIndex(TDataIO_Type::diotBusiness, d));
    QCOMPARE(store.BusinessIndex(), 1);

    // Adding one that sorts before it moves the selection along, and selects nothing new.
    QString a;
    store.BusinessAdd(true, QString(), QString(), QString(), "Alpha", QString(), "444444444", a);
    QCOMPARE(store.BusinessIndex(), 2);
    QCOMPARE(store.Business()->Name(), QStringLiteral("Delta"));

    // Renamed and saved, the selected business moves to its new place and is read back.
    store.Business()->SetName("Zulu");
    store.BusinessSave();
    QCOMPARE(store.EntityNames(TDataIO_Type::diotBusiness), (QStringList{"Alpha", "Bravo", "Mike", "Zulu"}));
    QCOMPARE(store.BusinessIndex(), 3);
    QCOMPARE(store.Business()->Name(), QStringLiteral("Zulu"));
    QCOMPARE(store.GetFileName(TDataIO_Type::diotBusiness, 3), d);
    QCOMPARE(store.BusinessNameVrn(), QStringLiteral("Zulu | 222222222"));

    // Deleting another business keeps the selection; the file goes to the Trash.
    store.BusinessDelete(a);
    QCOMPARE(store.BusinessIndex(), 2);
    QCOMPARE(store.Business()->Name(), QStringLiteral("Zulu"));
    QVERIFY(!QFile::exists(a));
    QVERIFY(QFile::exists(FEnv->dataHome() + "/Trash/files/" + QFileInfo(a).fileName()));

    // Deleting the selected one leaves nothing selected.
    store.BusinessDelete(d);
    QCOMPARE(store.BusinessIndex(), -1);
    QVERIFY(!store.Business());
    QCOMPARE(store.EntityNames(TDataIO_Type::diotBusiness), (QStringList{"Bravo", "Mike"}));
    QVERIFY(FUI.messages.isEmpty());

    // A file that is already gone cannot be moved: that is said, and the list is rebuilt anyway.
    QVERIFY(QFile::remove(m));
    store.BusinessDelete(m);
    QCOMPARE(FUI.messages.size(), 1);
    QVERIFY(FUI.messages[0].contains(m));
    QCOMPARE(store.EntityNames(TDataIO_Type::diotBusiness), QStringList{"Bravo"});
  }

  void tokensAndScopesFollowTheLinkedAgent() {
    TDataIO store;
    QString agentFile;
    store.AgentAdd(true, true, false, QString(), "Agent", QString(), "999999999", agentFile);
    store.OAuthTokensUpdate(TDataIO_Type::diotAgent, "agent-access", "agent-refresh", agentFile);
    const QString guid = store.AgentGUID(0);

    QString linked, other, own;
    store.BusinessAdd(true, QString(), guid, QString(), "Linked", QString(), "111111111", linked);
    store.BusinessAdd(true, QString(), guid.toLower(), QString(), "Other case", QString(), "222222222", other);
    store.BusinessAdd(true, QString(), QString(), QString(), "Own", QString(), "333333333", own);
    for (const QString &file : {linked, other, own})
      store.OAuthTokensUpdate(TDataIO_Type::diotBusiness, "own-access", "own-refresh", file);

    int index = 7;
    QCOMPARE(store.AgentState(guid, index), 1);
    QCOMPARE(index, 0);
    QCOMPARE(store.AgentState(guid.toLower(), index), -1);
    QCOMPARE(index, -1);
    QCOMPARE(store.AgentState(QString(), index), 0);
    QCOMPARE(store.AgentScreenName(guid), QStringLiteral("Agent"));
    QCOMPARE(store.AgentScreenName(guid.toLower()), QStringLiteral("None"));
    QCOMPARE(store.AgentScreenName(QString()), QStringLiteral("None"));
    QCOMPARE(store.AgentVrn(guid), QStringLiteral("999999999"));
    QCOMPARE(store.AgentVrn(guid.toLower()), QString());
    QCOMPARE(store.GetAgentGUID(TMTD_Type::mtdVAT, linked), guid);

    // Nothing selected: no token.
    QCOMPARE(store.OAuthToken(TMTD_Type::mtdVAT, TDataIO_Token::diotAccess), QString());

    // Linked: the agent's tokens and the agent's scope (Income Tax here, although a business).
    store.SetBusinessIndex(store.EntityIndex(TDataIO_Type::diotBusiness, linked));
    QCOMPARE(store.OAuthToken(TMTD_Type::mtdVAT, TDataIO_Token::diotAccess), QStringLiteral("agent-access"));
    QCOMPARE(store.OAuthToken(TMTD_Type::mtdVAT, TDataIO_Token::diotRefresh), QStringLiteral("agent-refresh"));
    QCOMPARE(store.OAuthScope(TMTD_Type::mtdVAT), ScopeIT);
    QCOMPARE(store.OAuthScope(TDataIO_Type::diotBusiness, linked), ScopeIT);
    QCOMPARE(store.OAuthScope(TDataIO_Type::diotAgent, agentFile), ScopeIT);

    // Renewed tokens go where they came from: the agent's file; the business's file is untouched.
    const QByteArray linkedBefore = readFileBytes(linked);
    store.OAuthTokensUpdate(TMTD_Type::mtdVAT, "new-access", "new-refresh");
    QCOMPARE(readFileBytes(linked), linkedBefore);
    QCOMPARE(store.AgentLoad(agentFile)->AccessToken(), QStringLiteral("new-access"));
    QCOMPARE(store.AgentLoad(agentFile)->RefreshToken(), QStringLiteral("new-refresh"));
    QCOMPARE(store.OAuthToken(TMTD_Type::mtdVAT, TDataIO_Token::diotAccess), QStringLiteral("new-access"));

    // A GUID in other letter case does not resolve: own tokens and the VAT scope.
    store.SetBusinessIndex(store.EntityIndex(TDataIO_Type::diotBusiness, other));
    QCOMPARE(store.OAuthToken(TMTD_Type::mtdVAT, TDataIO_Token::diotAccess), QStringLiteral("own-access"));
    QCOMPARE(store.OAuthScope(TMTD_Type::mtdVAT), ScopeVAT);
    store.OAuthTokensUpdate(TMTD_Type::mtdVAT, "other-access", "other-refresh");
    QCOMPARE(store.Business()->AccessToken(), QStringLiteral("other-access"));
    QCOMPARE(store.BusinessLoad(other)->RefreshToken(), QStringLiteral("other-refresh"));
    QCOMPARE(store.AgentLoad(agentFile)->AccessToken(), QStringLiteral("new-access"));

    // Once the agent is deleted, the linked business falls back to its own tokens and scope.
    store.AgentDelete(agentFile);
    store.SetBusinessIndex(store.EntityIndex(TDataIO_Type::diotBusiness, linked));
    QCOMPARE(store.OAuthToken(TMTD_Type::mtdVAT, TDataIO_Token::diotAccess), QStringLiteral("own-access"));
    QCOMPARE(store.OAuthScope(TMTD_Type::mtdVAT), ScopeVAT);
    QCOMPARE(store.AgentScreenName(store.Business()->AgentGUID()), QStringLiteral("None"));
  }

  void taxpayerTokensRouteLikeABusinesss() {
    TDataIO store;
    QString agentFile, linked, own;
    store.AgentAdd(true, false, true, QString(), "VAT agent", QString(), QString(), agentFile);
    const QString guid = store.AgentGUID(0);
    store.TaxPayerAdd(true, QString(), guid, "Linked", "AB123456C", QString(), linked);
    store.TaxPayerAdd(true, QString(), QString(), "Own", "CD123456A", QString(), own);

    store.SetTaxPayerIndex(store.EntityIndex(TDataIO_Type::diotTaxPayer, linked));
    QCOMPARE(store.OAuthScope(TMTD_Type::mtdIT), ScopeVAT); // the agent's enrolment decides
    const QByteArray before = readFileBytes(linked);
    store.OAuthTokensUpdate(TMTD_Type::mtdIT, "a1", "r1");
    QCOMPARE(readFileBytes(linked), before);
    QCOMPARE(store.OAuthToken(TMTD_Type::mtdIT, TDataIO_Token::diotRefresh), QStringLiteral("r1"));

    store.SetTaxPayerIndex(store.EntityIndex(TDataIO_Type::diotTaxPayer, own));
    QCOMPARE(store.OAuthScope(TMTD_Type::mtdIT), ScopeIT);
    QCOMPARE(store.OAuthScope(TDataIO_Type::diotTaxPayer, own), ScopeIT);
    store.OAuthTokensUpdate(TMTD_Type::mtdIT, "a2", "r2");
    QCOMPARE(store.TaxPayer()->AccessToken(), QStringLiteral("a2"));
    QCOMPARE(store.TaxPayerLoad(own)->AccessToken(), QStringLiteral("a2"));
    QCOMPARE(store.TaxPayerIndex(), 1);
  }

  void submissionReceiptsAndAddressOfTheSelectedBusiness() {
    TDataIO store;
    QString file;
    store.BusinessAdd(true, "\" 1 High St \",,\" \",\"Leeds, LS1\"", QString(), QString(), "B", QString(), "1", file);
    std::unique_ptr<TJson_Business> business = store.BusinessLoad(file);
    business->AddSubmissionReceipt("c1", "f1", "p1", "24A1", "d1", "r1", "t1");
    business->AddSubmissionReceipt("c2", "f2", "p2", "24A1", "d2", "r2", "t2");
    store.BusinessSave(*business, file);
    QString c = "x", f = "x", p = "x", d = "x", r = "x", t = "x";
    QVERIFY(!store.BusinessSubmissionReceipt("24a1", c, f, p, d, r, t)); // nothing selected yet
    store.SetBusinessIndex(0);
    QCOMPARE(store.BusinessAddress(), QStringLiteral("1 High St, Leeds, LS1"));
    QVERIFY(!store.BusinessSubmissionReceipt("24A2", c, f, p, d, r, t));
    QCOMPARE((QStringList{c, f, p, d, r, t}), (QStringList{"x", "x", "x", "x", "x", "x"}));
    QVERIFY(store.BusinessSubmissionReceipt("24a1", c, f, p, d, r, t));
    QCOMPARE((QStringList{c, f, p, d, r, t}), (QStringList{"c1", "f1", "p1", "d1", "r1", "t1"}));
  }

  // The disk "fills up" while the new file is written, cannot sync it, or the finished file cannot
  // be renamed over the old one: the save fails with the system's reason, and the old file stays
  // byte for byte and listed, with nothing left beside it. A small record is the case that once
  // slipped through: all of it waits in the write buffer until the commit.
  void aFailedWriteLeavesTheOldFileWhole_data() {
    QTest::addColumn<QString>("failure");
    QTest::addColumn<int>("notes");
    QTest::addColumn<QString>("reason");
    QTest::newRow("full disk, small record") << "full at the old size" << 100 << "File too large";
    QTest::newRow("full disk, large record") << "full" << 20000 << "File too large";
    QTest::newRow("the disk cannot sync") << "sync" << 100 << "Input/output error";
    QTest::newRow("the new file cannot be renamed") << "rename" << 100 << "Input/output error";
  }
  void aFailedWriteLeavesTheOldFileWhole() {
    QFETCH(QString, failure);
    QFETCH(int, notes);
    QFETCH(QString, reason);
    TDataIO store;
    QString file;
    store.BusinessAdd(true, QString(), QString(), QString(), "Acme", QString(), "123456789", file);
    QVERIFY(QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther));
    QCOMPARE(Mode(file), 0604);
    const QByteArray before = readFileBytes(file);
    const QStringList filesBefore = QDir(Folder()).entryList(QDir::Files | QDir::Hidden | QDir::System);

    std::unique_ptr<TJson_Business> business = store.BusinessLoad(file);
    business->SetNotes(QString(notes, u'n'));
    QString error;
    const auto save = [&] {
      try {
        store.BusinessSave(*business, file);
      } catch (const EVornalkError &e) {
        error = e.message();
      }
    };
    if (failure.startsWith(QLatin1String("full"))) {
      FileSizeLimit full(failure.endsWith(QLatin1String("old size")) ? rlim_t(before.size()) : 4096);
      QVERIFY(full.active());
      save();
    } else {
      QVERIFY(RunWithFailingCalls({failure == QLatin1String("sync") ? FailingCall::fsync : FailingCall::rename}, EIO,
                                  save));
    }
    QCOMPARE(error, QStringLiteral("Cannot write file \"%1\". %2").arg(file, reason));
    QCOMPARE(readFileBytes(file), before);
    QCOMPARE(QDir(Folder()).entryList(QDir::Files | QDir::Hidden | QDir::System), filesBefore);
    QCOMPARE(Names(store.BusinessList()), QStringList{"Acme"});

    // A write that succeeds also makes an existing file owner-only again.
    store.BusinessSave(*business, file);
    QCOMPARE(store.BusinessLoad(file)->Notes().size(), notes);
    QCOMPARE(Mode(file), 0600);
  }

  // A disk that keeps no file modes (FAT32, exFAT, NTFS: their mount decides who may read) refuses
  // the change to owner-only, each driver in its own words: every record save goes on without it,
  // whatever it saves. Any other failure still fails the save, with the system's reason, and
  // leaves the folder as it was.
  void savesOnADiskWithoutModes_data() {
    QTest::addColumn<QString>("save");
    QTest::addColumn<int>("modeError");  // what the mode change fails with
    QTest::addColumn<int>("writeError"); // what writing fails with; 0: writing succeeds
    QTest::addColumn<QString>("reason"); // empty: the save succeeds
    const char *const saves[] = {"business added",   "agent added",   "taxpayer added",
                                 "business changed", "receipt added", "tokens stored"};
    const struct {
      const char *Disk;
      int Mode, Write;
      const char *Reason;
    } disks[] = {
        {"no modes (FUSE FAT)", ENOSYS, 0, ""},
        {"no modes (a stick of another user)", EPERM, 0, ""},
        {"no modes (not supported)", EOPNOTSUPP, 0, ""},
        {"the mode change fails", EIO, 0, "Input/output error"},
        {"no modes, disk full", ENOSYS, ENOSPC, "No space left on device"},
        {"no modes, the disk fails", EPERM, EIO, "Input/output error"},
    };
    for (const char *save : saves)
      for (const auto &disk : disks)
        QTest::addRow("%s, %s", save, disk.Disk) << save << disk.Mode << disk.Write << disk.Reason;
  }
  void savesOnADiskWithoutModes() {
    QFETCH(QString, save);
    QFETCH(int, modeError);
    QFETCH(int, writeError);
    QFETCH(QString, reason);
    TDataIO store;
    QString business;
    store.BusinessAdd(true, QString(), QString(), QString(), "Acme", QString(), "123456789", business);
    store.SetBusinessIndex(0);
    QVERIFY(store.Business());
    const QByteArray before = readFileBytes(business);
    const QStringList filesBefore = QDir(Folder()).entryList(QDir::Files | QDir::Hidden | QDir::System);

    QString added, error;
    const auto work = [&] {
      try {
        if (save == QLatin1String("business added"))
          store.BusinessAdd(true, QString(), QString(), QString(), "New", QString(), "987654321", added);
        else if (save == QLatin1String("agent added"))
          store.AgentAdd(true, false, true, QString(), "New", QString(), "987654321", added);
        else if (save == QLatin1String("taxpayer added"))
          store.TaxPayerAdd(true, QString(), QString(), "New", "AB123456C", QString(), added);
        else if (save == QLatin1String("business changed")) {
          store.Business()->SetNotes("changed");
          store.BusinessSave();
        } else if (save == QLatin1String("receipt added")) {
          store.Business()->AddSubmissionReceipt("c1", "f1", "p1", "24A1", "d1", "r1", "t1");
          store.BusinessSave();
        } else
          store.OAuthTokensUpdate(TMTD_Type::mtdVAT, "new-access", "new-refresh");
      } catch (const EVornalkError &e) {
        error = e.message();
      }
    };
    if (writeError != 0)
      QVERIFY(RunWithFailingCalls({{FailingCall::fchmod, modeError}, {FailingCall::write, writeError}}, work));
    else
      QVERIFY(RunWithFailingCalls({FailingCall::fchmod}, modeError, work));

    const QString file = added.isEmpty() ? business : added;
    if (!reason.isEmpty()) {
      QCOMPARE(error, QStringLiteral("Cannot write file \"%1\". %2").arg(file, reason));
      QCOMPARE(readFileBytes(business), before);
      QCOMPARE(QDir(Folder()).entryList(QDir::Files | QDir::Hidden | QDir::System), filesBefore);
      return;
    }
    QCOMPARE(error, QString());
    // The test's disk keeps modes: the file is owner-only from its creation, refused change or not.
    QCOMPARE(Mode(file), 0600);
    // What was saved, as a store that starts now reads it.
    TDataIO later;
    if (!added.isEmpty()) {
      QCOMPARE(QDir(Folder()).entryList(QDir::Files).size(), filesBefore.size() + 1);
      QCOMPARE(later.EntityIndex(added.endsWith(".agent")      ? TDataIO_Type::diotAgent
                                 : added.endsWith(".taxpayer") ? TDataIO_Type::diotTaxPayer
                                                               : TDataIO_Type::diotBusiness,
                                 added),
               added.endsWith(".business") ? 1 : 0);
      return;
    }
    const std::unique_ptr<TJson_Business> saved = later.BusinessLoad(business);
    if (save == QLatin1String("business changed"))
      QCOMPARE(saved->Notes(), QStringLiteral("changed"));
    else if (save == QLatin1String("receipt added"))
      QCOMPARE(saved->SubmissionReceipts().size(), size_t(1));
    else
      QCOMPARE(saved->RefreshToken(), QStringLiteral("new-refresh"));
    QCOMPARE(QDir(Folder()).entryList(QDir::Files | QDir::Hidden | QDir::System), filesBefore);
  }

  // The lists show what the record read from the file shows, members missing, null, of another
  // kind, repeated or in other letter case included; in particular a business or taxpayer without
  // "active" is active, as its record reads.
  void listsShowWhatTheRecordReads_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("active");
    QTest::newRow("business without members") << "R.business" << QByteArray("{}") << true;
    QTest::newRow("taxpayer without active") << "R.taxpayer" << QByteArray(R"({"name":"T","nin":"AB123456C"})") << true;
    QTest::newRow("agent without active") << "R.agent" << QByteArray(R"({"name":"A","gUID":"{G}"})") << false;
    QTest::newRow("active null") << "R.business" << QByteArray(R"({"active":null})") << true;
    QTest::newRow("active as text") << "R.taxpayer" << QByteArray(R"({"active":"no"})") << true;
    QTest::newRow("not active") << "R.business" << QByteArray(R"({"active":false})") << false;
    QTest::newRow("the last of several") << "R.taxpayer" << QByteArray(R"({"active":false,"ACTIVE":true,"Active":1})")
                                         << true;
    QTest::newRow("agent active, enrolments of other kinds")
        << "R.agent" << QByteArray(R"({"Active":true,"enrolledIT":1,"enrolledVAT":"true","gUID":7})") << true;
    QTest::newRow("numbers and Booleans as text")
        << "R.business" << QByteArray(R"({"name":12.50,"vrn":true,"agentGUID":null,"agentGUID":"x","agentGUID":[1]})")
        << true;
    QTest::newRow("nested members are not the record's")
        << "R.business" << QByteArray(R"({"excel":{"active":false,"name":"inner"},"name":"outer"})") << true;
    // 32 MB with its byte order mark: the largest record file read.
    QTest::newRow("at the size limit") << "R.business" << AtSize(R"({"name":"Big"})", KMaxRecordSize - 3) << true;
  }
  void listsShowWhatTheRecordReads() {
    QFETCH(QString, file);
    QFETCH(QByteArray, json);
    QFETCH(bool, active);
    QVERIFY(writeFileBytes(InFolder(file), "\xEF\xBB\xBF" + json));
    TDataIO store;
    QVERIFY(FUI.messages.isEmpty());
    const TDataIO_Type type = file.endsWith(QLatin1String(".agent"))      ? TDataIO_Type::diotAgent
                              : file.endsWith(QLatin1String(".business")) ? TDataIO_Type::diotBusiness
                                                                          : TDataIO_Type::diotTaxPayer;
    QCOMPARE(store.List(type).size(), size_t(1));
    const TDataIO_Entry &entry = store.List(type).front();
    TDataIO_Entry record = type == TDataIO_Type::diotAgent      ? EntityEntryOf(*store.AgentLoad(InFolder(file)))
                           : type == TDataIO_Type::diotBusiness ? EntityEntryOf(*store.BusinessLoad(InFolder(file)))
                                                                : EntityEntryOf(*store.TaxPayerLoad(InFolder(file)));
    QCOMPARE(entry.Active, active);
    QCOMPARE((QVariantList{entry.Name, entry.TaxNumber, entry.AgentGUID, entry.GUID, entry.HasGUID, entry.Active,
                           entry.EnrolledIT, entry.EnrolledVAT}),
             (QVariantList{record.Name, record.TaxNumber, record.AgentGUID, record.GUID, record.HasGUID, record.Active,
                           record.EnrolledIT, record.EnrolledVAT}));
  }

  // A record file that is a pipe is read by nobody: it is left out at once, never waited on.
  void aPipeIsNoRecord() {
    WriteRecord("Good.business", "{\"name\":\"Good\"}");
    QCOMPARE(::mkfifo(QFile::encodeName(InFolder("Pipe.business")).constData(), 0600), 0);
    TDataIO store;
    QCOMPARE(Names(store.BusinessList()), QStringList{"Good"});
    QVERIFY_THROWS_EXCEPTION(EVornalkError, store.BusinessLoad(InFolder("Pipe.business")));
  }

  void unreadableFilesAreLeftOutAndNamedOnce() {
    WriteRecord("Good.business", "{\"name\":\"Good\"}");
    QVERIFY(writeFileBytes(InFolder("TooLarge.business"),
                           "\xEF\xBB\xBF" + AtSize(R"({"name":"Big"})", KMaxRecordSize - 2)));
    WriteRecord("NotJson.business", "{\"name\":");
    WriteRecord("Array.business", "[{\"name\":\"x\"}]");
    QVERIFY(writeFileBytes(InFolder("Empty.business"), QByteArray()));
    WriteRecord("Null.taxpayer", " null ");
    QVERIFY(QFile::link(InFolder("nowhere/Gone.business"), InFolder("Gone.agent")));
    TDataIO store;
    QCOMPARE(Names(store.BusinessList()), QStringList{"Good"});
    QVERIFY(store.AgentList().empty());
    QVERIFY(store.TaxPayerList().empty());
    QCOMPARE(FUI.messages.size(), 1);
    for (const char *name :
         {"NotJson.business", "Array.business", "Empty.business", "Null.taxpayer", "Gone.agent", "TooLarge.business"})
      QVERIFY2(FUI.messages[0].contains(InFolder(name)), qPrintable(name));
    QVERIFY(!FUI.messages[0].contains("Good.business"));

    // Saving reads no other file, so nothing is named again, nor a file that came later.
    store.SetBusinessIndex(0);
    store.BusinessSave();
    QCOMPARE(FUI.messages.size(), 1);
    WriteRecord("Later.business", "{\"name\":\"Later\"");
    store.BusinessSave();
    QCOMPARE(FUI.messages.size(), 1);
    QCOMPARE(store.Business()->Name(), QStringLiteral("Good"));
    // The next listing names what it cannot read, once.
    TDataIO again;
    QCOMPARE(FUI.messages.size(), 2);
    QVERIFY(FUI.messages[1].contains(InFolder("Later.business")));
    QVERIFY(FUI.messages[1].contains(InFolder("NotJson.business")));
    QVERIFY(!FUI.messages[1].contains(InFolder("Good.business")));

    // Reading one of them on purpose raises.
    QVERIFY_THROWS_EXCEPTION(EConvertError, store.BusinessLoad(InFolder("NotJson.business")));
    QVERIFY_THROWS_EXCEPTION(EVornalkError, store.AgentLoad(InFolder("Gone.agent")));
    QVERIFY(!store.BusinessLoad(InFolder("Empty.business")));
  }

  // The store reads each file once when it lists the folder and keeps what the pages show; an
  // agent is found by its GUID without reading agent files, and saving reads no file at all.
  void readsEachFileOnceAndKeepsWhatItRead() {
    QStringList guids;
    for (int i = 0; i < 4; ++i) {
      TJson_Agent agent;
      agent.SetName(QStringLiteral("Agent %1").arg(i));
      agent.SetVrn(QStringLiteral("90000000%1").arg(i));
      agent.SetEnrolledIT(i == 3);
      agent.SetActive(i % 2 == 0);
      agent.SetAccessToken(QStringLiteral("access %1").arg(i));
      WriteEntityFile(InFolder(QStringLiteral("A%1.agent").arg(i)), agent.ToJsonString());
      guids << agent.GUID();
    }
    for (int i = 0; i < 12; ++i) {
      TJson_Business business;
      business.SetName(QStringLiteral("Business %1").arg(11 - i, 2, 10, QLatin1Char('0')));
      business.SetVrn(QStringLiteral("1000000%1").arg(i, 2, 10, QLatin1Char('0')));
      business.SetAgentGUID(i % 3 == 0 ? QString() : guids[i % 4]);
      business.SetActive(i % 2 == 1);
      WriteEntityFile(InFolder(QStringLiteral("B%1.business").arg(i, 2, 10, QLatin1Char('0'))),
                      business.ToJsonString());
    }
    WriteRecord("T.taxpayer", "{\"Name\":\"Tax\",\"nin\":\"AB123456C\",\"active\":true,\"agentGUID\":\"" + guids[3] +
                                  "\",\"name\":\"Payer\",\"active\":\"no\"}");

    FileOpenCounter opens(Folder(), {".agent", ".business", ".taxpayer"});
    TDataIO store;
    QCOMPARE(opens.Take(), 17);
    // What the pages show comes from the store, as the records read from their files would give it.
    for (TDataIO_Type type : {TDataIO_Type::diotAgent, TDataIO_Type::diotBusiness, TDataIO_Type::diotTaxPayer})
      for (const TDataIO_Entry &e : store.List(type)) {
        if (type == TDataIO_Type::diotAgent) {
          const std::unique_ptr<TJson_Agent> r = store.AgentLoad(e.FileName);
          QCOMPARE((QVariantList{e.Name, e.TaxNumber, e.GUID, e.Active, e.EnrolledIT, e.EnrolledVAT}),
                   (QVariantList{r->Name(), r->Vrn(), r->GUID(), r->Active(), r->EnrolledIT(), r->EnrolledVAT()}));
        } else if (type == TDataIO_Type::diotBusiness) {
          const std::unique_ptr<TJson_Business> r = store.BusinessLoad(e.FileName);
          QCOMPARE((QVariantList{e.Name, e.TaxNumber, e.AgentGUID, e.Active}),
                   (QVariantList{r->Name(), r->Vrn(), r->AgentGUID(), r->Active()}));
        } else {
          const std::unique_ptr<TJson_TaxPayer> r = store.TaxPayerLoad(e.FileName);
          QCOMPARE((QVariantList{e.Name, e.TaxNumber, e.AgentGUID, e.Active}),
                   (QVariantList{r->Name(), r->Nin(), r->AgentGUID(), r->Active()}));
        }
      }
    opens.Take();

    // Agent names, numbers and scopes through the links: no file is read.
    for (const TDataIO_Entry &e : store.BusinessList()) {
      const int linked = guids.indexOf(e.AgentGUID);
      QCOMPARE(store.AgentScreenName(e.AgentGUID),
               linked < 0 ? QStringLiteral("None") : QStringLiteral("Agent %1").arg(linked));
      QCOMPARE(store.AgentVrn(e.AgentGUID), linked < 0 ? QString() : QStringLiteral("90000000%1").arg(linked));
      QCOMPARE(store.OAuthScope(TDataIO_Type::diotBusiness, e.FileName), linked == 3 ? ScopeIT : ScopeVAT);
    }
    QCOMPARE(store.EntityNames(TDataIO_Type::diotTaxPayer), QStringList{"Payer"});
    QCOMPARE(store.AgentScreenName(store.TaxPayerList()[0].AgentGUID), QStringLiteral("Agent 3"));
    QCOMPARE(opens.Take(), 0);

    // Selecting reads that business; its tokens come from its agent's file, read once per token.
    const int linked = store.EntityIndex(TDataIO_Type::diotBusiness, InFolder("B05.business"));
    store.SetBusinessIndex(linked);
    QCOMPARE(opens.Take(), 1);
    QCOMPARE(store.OAuthToken(TMTD_Type::mtdVAT, TDataIO_Token::diotAccess), QStringLiteral("access 1"));
    QCOMPARE(opens.Take(), 1);

    // Saving under a new name writes the file (through a temporary one) and moves its entry to its
    // place; the saved business is the selected one, read back from what was written.
    store.Business()->SetName(QStringLiteral("Business 99"));
    store.Business()->SetVrn(QStringLiteral("555555555"));
    store.BusinessSave();
    QCOMPARE(opens.Take(), 0);
    QCOMPARE(store.BusinessIndex(), 11);
    QCOMPARE(store.BusinessList()[11].TaxNumber, QStringLiteral("555555555"));
    QCOMPARE(store.Business()->Name(), QStringLiteral("Business 99"));
    QCOMPARE(store.BusinessLoad(InFolder("B05.business"))->Vrn(), QStringLiteral("555555555"));
    QCOMPARE(store.EntityIndex(TDataIO_Type::diotBusiness, InFolder("b05.BUSINESS")), 11);
    opens.Take();

    // Saving another business moves it before the selected one: the selection follows, read again.
    std::unique_ptr<TJson_Business> other = store.BusinessLoad(InFolder("B11.business"));
    other->SetName(QStringLiteral("Zulu"));
    opens.Take();
    store.BusinessSave(*other, InFolder("B11.business"));
    QCOMPARE(opens.Take(), 1);
    QCOMPARE(store.BusinessIndex(), 10);
    QCOMPARE(store.Business()->Name(), QStringLiteral("Business 99"));
    QCOMPARE(store.EntityNames(TDataIO_Type::diotBusiness).last(), QStringLiteral("Zulu"));
    QCOMPARE(store.EntityIndex(TDataIO_Type::diotBusiness, InFolder("B11.business")), 11);

    // The lists are those a new listing of the folder gives.
    TDataIO fresh;
    for (TDataIO_Type type : {TDataIO_Type::diotAgent, TDataIO_Type::diotBusiness, TDataIO_Type::diotTaxPayer}) {
      QCOMPARE(FileNames(store.List(type)), FileNames(fresh.List(type)));
      QCOMPARE(store.EntityNames(type), fresh.EntityNames(type));
    }

    // An agent renamed to sort first is still found by its GUID.
    std::unique_ptr<TJson_Agent> agent = store.AgentLoad(InFolder("A2.agent"));
    agent->SetName(QStringLiteral("Aardvark"));
    store.AgentSave(*agent, InFolder("A2.agent"));
    int index = -1;
    QCOMPARE(store.AgentState(guids[2], index), 1);
    QCOMPARE(index, 0);
    QCOMPARE(store.AgentState(guids[1], index), 1);
    QCOMPARE(store.AgentList()[size_t(index)].Name, QStringLiteral("Agent 1"));
    QVERIFY(FUI.messages.isEmpty());
  }

  // Two agent files with one GUID: the first in list order acts for its clients. An agent file
  // without a GUID, or a link to no agent, resolves to nothing.
  void duplicateAndMissingAgentIds() {
    WriteRecord("B.agent", "{\"name\":\"Bravo\",\"gUID\":\"{G}\",\"vrn\":\"2\"}");
    WriteRecord("A.agent", "{\"name\":\"Alpha\",\"gUID\":\"{G}\",\"vrn\":\"1\"}");
    WriteRecord("C.agent", "{\"name\":\"Charlie\",\"vrn\":\"3\"}");
    WriteRecord("D.agent", "{\"name\":\"Delta\",\"gUID\":\"\"}");
    TDataIO store;
    int index = -1;
    QCOMPARE(store.AgentState("{G}", index), 1);
    QCOMPARE(index, 0);
    QCOMPARE(store.AgentScreenName("{G}"), QStringLiteral("Alpha"));
    QCOMPARE(store.AgentVrn("{G}"), QStringLiteral("1"));
    QCOMPARE(store.AgentState("{g}", index), -1);
    const QString charlie = store.AgentGUID(2);
    QVERIFY(!charlie.isEmpty());
    QVERIFY(store.AgentGUID(2) != charlie);
    QCOMPARE(store.AgentState(charlie, index), -1);
    QCOMPARE(store.AgentGUID(3), QString());
    QCOMPARE(store.AgentScreenName("{missing}"), QStringLiteral("None"));
    // Once the first is gone, the other acts.
    store.AgentDelete(InFolder("A.agent"));
    QCOMPARE(store.AgentScreenName("{G}"), QStringLiteral("Bravo"));
    QVERIFY(FUI.messages.isEmpty());
  }

  void aMissingDataFolderFails() {
    DataFolder = InFolder("missing");
    QVERIFY_THROWS_EXCEPTION(EVornalkError, TDataIO());
  }
};

QTEST_GUILESS_MAIN(TestDataIO)
#include "TestDataIO.moc"
