// The settings file: how values are found in files written by hand or by older versions, what a
// write leaves in the file, and that no access ever raises.
#include "records/CShared_Global.h"
#include "records/CShared_INI.h"
#include "records/CUserInterface.h"
#include "support/FailingCalls.h"
#include "support/FileSizeLimit.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <cerrno>
#include <optional>
#include <sys/stat.h>

namespace {
// Collects the text of every message dialog so tests can check exactly what the user would have
// been shown. The busy indicators are ignored.
class RecordingUI : public IUserInterface {
public:
  QStringList messages;
  void ShowMessageDialog(TGenericInformationDialog_Type, const QString &AText) override { messages << AText; }
  void BeginBusy() override {}
  void EndBusy() override {}
};

const QString KApp = QStringLiteral("Application");

// Returns the permission and special bits (07777), or -1 when stat fails, so a missing path never
// matches a mode such as 0600.
int modeOf(const QString &APath) {
  struct stat info {};
  if (::stat(QFile::encodeName(APath).constData(), &info) != 0)
    return -1;
  return static_cast<int>(info.st_mode & 07777);
}
} // namespace

// Each test gets a fresh TestEnv with the application paths derived from it and the user interface
// swapped for a recorder. Ini calls therefore touch only the test's own folder, and their messages
// can be counted.
class TestShared_INI : public QObject {
  Q_OBJECT

  std::unique_ptr<TestEnv> FEnv;
  RecordingUI FUI;
  // Holds the interface that SetUserInterface returned, so cleanup can put it back.
  IUserInterface *FOldUI = nullptr;
  // A copy of AppIniFile, taken after InitAppPaths has set it for this test's environment.
  QString FFile;

private slots:
  // The environment must exist before InitAppPaths, which reads the data home that TestEnv
  // provides.
  void init() {
    FEnv = std::make_unique<TestEnv>();
    FOldUI = SetUserInterface(&FUI);
    FUI.messages.clear();
    QVERIFY(InitAppPaths(QString(), QStringLiteral("/Vornalk")));
    FFile = AppIniFile;
  }
  // The previous interface is restored before the folder goes, so no later message reaches the
  // recorder of a finished test.
  void cleanup() {
    SetUserInterface(FOldUI);
    FEnv.reset();
  }

  void pathsFollowTheDataHome() {
    // CommonAppDataPath is the data home itself, while AppDataPath is the program's folder within
    // it.
    QCOMPARE(CommonAppDataPath, FEnv->dataHome());
    QCOMPARE(AppDataPath, FEnv->appDataPath());
    QCOMPARE(AppIniFile, FEnv->appDataPath() + QStringLiteral("/App.ini"));
  }

  // Reading only looks: neither this program's settings file nor another one (the earlier
  // product's, in a folder of its own) gets a folder by being read. The first write makes the folder
  // and the file, owner-only.
  void freshMachineReadsDefaultsAndOnlyAWriteCreates_data() {
    QTest::addColumn<QString>("folder");
    QTest::newRow("the program's own folder") << QStringLiteral("Vornalk");
    QTest::newRow("another product's folder") << QStringLiteral("Vornalk VAT");
    QTest::newRow("missing parents too") << QStringLiteral("not/there/yet");
  }
  void freshMachineReadsDefaultsAndOnlyAWriteCreates() {
    QFETCH(QString, folder);
    const QString path = FEnv->dataHome() + QLatin1Char('/') + folder;
    const QString file = path + QStringLiteral("/App.ini");
    // A snapshot of the data home taken before the reads. Comparing it afterwards proves that no
    // read made a folder or a file.
    const QStringList before = QDir(FEnv->dataHome()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    // The last argument asks for a failure to be shown. None is expected here, since a missing
    // file is simply the default.
    QCOMPARE(IniReadString(file, KApp, QStringLiteral("Data"), QStringLiteral("dflt"), false), QStringLiteral("dflt"));
    QVERIFY(!IniError);
    QCOMPARE(IniReadBool(file, KApp, QStringLiteral("ShowHints"), true, true), true);
    QVERIFY(!IniError);
    QVERIFY(!IniValueExists(file, KApp, QStringLiteral("Data")));
    QCOMPARE(QDir(FEnv->dataHome()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);

    // The first write creates the folder at 0700 and the file at 0600. The file holds only this
    // section and key, with LF line ends.
    IniWriteBool(file, KApp, QStringLiteral("ShowHints"), false, true);
    QVERIFY(!IniError);
    QVERIFY(QFileInfo(path).isDir());
    QCOMPARE(modeOf(path), 0700);
    QCOMPARE(readFileBytes(file), QByteArray("[Application]\nShowHints=0\n"));
    QCOMPARE(modeOf(file), 0600);
    // Only App.ini is left in the folder: no temporary file remains beside it.
    QCOMPARE(QDir(path).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("App.ini")});
    QVERIFY(FUI.messages.isEmpty());
  }

  void stringRules_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("ident");
    QTest::addColumn<QString>("expected");

    const QString d = QStringLiteral("<default>");
    // Section and key names match regardless of case on both sides.
    QTest::newRow("names ignore case") << QByteArray("[application]\ndata=/srv/x\n") << "APPLICATION"
                                       << "Data"
                                       << "/srv/x";
    // Of two keys that differ only in case, the first in the file wins.
    QTest::newRow("first key wins") << QByteArray("[A]\nk=1\nK=2\n") << "A"
                                    << "k"
                                    << "1";
    // Only the first section named A is searched. The k that sits in the later [a] is never found,
    // so the default comes back.
    QTest::newRow("first section wins") << QByteArray("[A]\nx=1\n[B]\nk=b\n[a]\nk=2\n") << "A"
                                        << "k" << d;
    // A k that appears before [A], in another section, does not count.
    QTest::newRow("other section not searched") << QByteArray("[B]\nk=1\n[A]\nz=1\n") << "A"
                                                << "k" << d;
    // Blanks are trimmed around the brackets, the section name, the key and the value. The blank
    // inside "v w" stays.
    QTest::newRow("blanks trimmed") << QByteArray("  [ A ]  \n\t k \t=   v w  \n") << "A"
                                    << "k"
                                    << "v w";
    // A matching pair of quotes is removed after trimming, and the blanks inside the quotes are
    // kept.
    QTest::newRow("double quotes removed") << QByteArray("[A]\nk=\" v \"\n") << "A"
                                           << "k"
                                           << " v ";
    QTest::newRow("single quotes removed") << QByteArray("[A]\nk='v'\n") << "A"
                                           << "k"
                                           << "v";
    QTest::newRow("unmatched quotes kept") << QByteArray("[A]\nk=\"v'\n") << "A"
                                           << "k"
                                           << "\"v'";
    // A single quote character is not a pair, so it stays as the value.
    QTest::newRow("lone quote kept") << QByteArray("[A]\nk=\"\n") << "A"
                                     << "k"
                                     << "\"";
    // A key that is present with nothing after "=" reads as an empty string, not as the default.
    QTest::newRow("empty value is not the default") << QByteArray("[A]\nk=\n") << "A"
                                                    << "k"
                                                    << "";
    // The line is split at its first "=" only, so later "=" signs belong to the value.
    QTest::newRow("value holds equals signs") << QByteArray("[A]\nk=a=b=c\n") << "A"
                                              << "k"
                                              << "a=b=c";
    // A key before any section header belongs to no section and is never found.
    QTest::newRow("key before any section ignored") << QByteArray("k=0\n[A]\n") << "A"
                                                    << "k" << d;
    // A line without "=" is skipped rather than read as a key with an empty value, so the later
    // k=2 is found.
    QTest::newRow("line without equals ignored") << QByteArray("[A]\nk\nk=2\n") << "A"
                                                 << "k"
                                                 << "2";
    QTest::newRow("names asked for are trimmed") << QByteArray("[A]\nk=v\n") << " A "
                                                 << "\tk "
                                                 << "v";
    // The CR of a CRLF ending is not part of the value.
    QTest::newRow("CRLF file") << QByteArray("[A]\r\nk=v\r\nz=1\r\n") << "A"
                               << "k"
                               << "v";
    QTest::newRow("no final line break") << QByteArray("[A]\nk=v") << "A"
                                         << "k"
                                         << "v";
    // A header missing its closing bracket is still read as section A.
    QTest::newRow("section without bracket") << QByteArray("[A\nk=v\n") << "A"
                                             << "k"
                                             << "v";
    // A 3000-character value comes back cut to 2047 characters.
    QTest::newRow("cut at 2047") << QByteArray("[A]\nk=") + QByteArray(3000, 'x') + "\n"
                                 << "A"
                                 << "k" << QString(2047, QLatin1Char('x'));
    QTest::newRow("UTF-8 with mark") << QByteArray("\xEF\xBB\xBF[A]\nk=\xC2\xA3"
                                                   "5\n")
                                     << "A"
                                     << "k" << QStringLiteral("£5");
    // The explicit length of 18 is needed because the UTF-16 bytes contain NULs, which would end a
    // plain C string.
    QTest::newRow("UTF-16 with mark") << QByteArray("\xFF\xFE[\0A\0]\0\n\0k\0=\0\xA3\0\n\0", 18) << "A"
                                      << "k" << QStringLiteral("£");
    // A line whose bytes are not valid UTF-8 is read through the Windows code page.
    QTest::newRow("Windows code page") << QByteArray("[A]\nk=\xA3\x80\n") << "A"
                                       << "k" << QStringLiteral("£€");
    // One line in the old code page leaves the UTF-8 lines around it as they are.
    QTest::newRow("one line in the code page") << QByteArray("[A]\nold=Caf\xE9\nk=\xC2\xA3"
                                                             "5\n")
                                               << "A"
                                               << "k" << QStringLiteral("£5");
    QTest::newRow("the line in the code page") << QByteArray("[A]\nold=Caf\xE9\nk=\xC2\xA3"
                                                             "5\n")
                                               << "A"
                                               << "old" << QStringLiteral("Café");
  }
  void stringRules() {
    QFETCH(QByteArray, file);
    QFETCH(QString, section);
    QFETCH(QString, ident);
    QFETCH(QString, expected);
    QVERIFY(writeFileBytes(FFile, file));
    // The read asks for failures to be shown. Every row then checks that no message appeared and
    // IniError stayed false.
    QCOMPARE(IniReadString(FFile, section, ident, QStringLiteral("<default>"), true), expected);
    QVERIFY(!IniError);
    QVERIFY(FUI.messages.isEmpty());
  }

  void numbersAndBooleans_data() {
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<int>("integer");
    QTest::addColumn<bool>("boolean");
    // Defaults passed below: 42 and true.
    QTest::newRow("two is true") << QByteArray("2") << 2 << true;
    QTest::newRow("zero is false") << QByteArray("0") << 0 << false;
    QTest::newRow("negative") << QByteArray("-7") << -7 << true;
    // Unlike StrToInt, the reader trims the blanks around the value before parsing it.
    QTest::newRow("blanks trimmed") << QByteArray("  15 ") << 15 << true;
    QTest::newRow("word") << QByteArray("yes") << 42 << true;
    // The whole value must be a number. "12abc" is not taken as 12.
    QTest::newRow("trailing letters") << QByteArray("12abc") << 42 << true;
    QTest::newRow("empty") << QByteArray("") << 42 << true;
    // A value beyond the int range falls back to the default rather than wrapping.
    QTest::newRow("too large") << QByteArray("99999999999") << 42 << true;
    QTest::newRow("decimal") << QByteArray("1.5") << 42 << true;
  }
  void numbersAndBooleans() {
    QFETCH(QByteArray, stored);
    QFETCH(int, integer);
    QFETCH(bool, boolean);
    // The key is stored as "Value" and read as "value" and "VALUE", which checks case-blind lookup
    // for both readers.
    QVERIFY(writeFileBytes(FFile, "[Application]\nValue=" + stored + "\n"));
    QCOMPARE(IniReadInteger(FFile, KApp, QStringLiteral("value"), 42, false), integer);
    QCOMPARE(IniReadBool(FFile, KApp, QStringLiteral("VALUE"), true, false), boolean);
    QCOMPARE(IniReadBool(FFile, KApp, QStringLiteral("Missing"), false, false), false);
  }

  void writeChangesOnlyItsOwnLine_data() {
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("ident");
    QTest::addColumn<QByteArray>("after");

    // A hand-made file with a comment line, a blank-padded quoted value and a blank line between
    // sections. Every line the write does not own must come back byte for byte.
    const QByteArray handMade = "; kept as written\n[Application]\n  Data = '/old'  \nShowHints=1\n\n[MainForm]\n"
                                "LeftTop=1|2\n";
    // Only the matched line is rewritten: it gets the key as asked ("DATA") and the bare value,
    // without blanks or quotes. The header keeps its own spelling.
    QTest::newRow("existing key replaced in place")
        << handMade << "application"
        << "DATA"
        << QByteArray("; kept as written\n[Application]\nDATA=/new\nShowHints=1\n\n[MainForm]\nLeftTop=1|2\n");
    // A new key goes right after the section's last value line, before the blank line that
    // separates it from [MainForm].
    QTest::newRow("new key after the section's last value")
        << handMade << "Application"
        << "Extra"
        << QByteArray("; kept as written\n[Application]\n  Data = '/old'  \nShowHints=1\nExtra=/new\n\n[MainForm]\n"
                      "LeftTop=1|2\n");
    QTest::newRow("new section appended") << handMade << "Other"
                                          << "Data" << handMade + "[Other]\nData=/new\n";
    // New lines take the file's existing CRLF ending, including the header of an appended section.
    QTest::newRow("CRLF kept") << QByteArray("[A]\r\nk=1\r\n") << "B"
                               << "k" << QByteArray("[A]\r\nk=1\r\n[B]\r\nk=/new\r\n");
    // When the last line is rewritten, it gets a final line break.
    QTest::newRow("missing final line break added") << QByteArray("[A]\nk=1") << "A"
                                                    << "k" << QByteArray("[A]\nk=/new\n");
    // Only the first duplicate is replaced. This matches the read rule, so the read-back below
    // finds /new.
    QTest::newRow("duplicate key: first replaced") << QByteArray("[A]\nk=1\nk=2\n") << "A"
                                                   << "k" << QByteArray("[A]\nk=/new\nk=2\n");
    // The UTF-8 mark at the start of the file is kept.
    QTest::newRow("UTF-8 mark kept") << QByteArray("\xEF\xBB\xBF[A]\nk=1\n") << "A"
                                     << "k" << QByteArray("\xEF\xBB\xBF[A]\nk=/new\n");
    // The other lines keep their bytes, whatever their encoding: nothing is re-encoded.
    const QByteArray mixed = "[A]\nold=Caf\xE9\nk=1\nnew=\xC2\xA3"
                             "5\n";
    QTest::newRow("lines in two encodings kept") << mixed << "A"
                                                 << "k"
                                                 << QByteArray("[A]\nold=Caf\xE9\nk=/new\nnew=\xC2\xA3"
                                                               "5\n");
    QTest::newRow("key added beside them") << mixed << "A"
                                           << "z" << mixed + "z=/new\n";
  }
  void writeChangesOnlyItsOwnLine() {
    QFETCH(QByteArray, before);
    QFETCH(QString, section);
    QFETCH(QString, ident);
    QFETCH(QByteArray, after);
    QVERIFY(writeFileBytes(FFile, before));
    IniWriteString(FFile, section, ident, QStringLiteral("/new"), true);
    QVERIFY(!IniError);
    QCOMPARE(readFileBytes(FFile), after);
    // The read-back goes through the same lookup rules, so a write the reader could not find would
    // fail here.
    QCOMPARE(IniReadString(FFile, section, ident, QString(), false), QStringLiteral("/new"));
  }

  // Removing a key takes out its line and nothing else; when there is nothing to remove the file
  // is not written at all (the same file, not a copy of it).
  void removalChangesOnlyItsOwnLine_data() {
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("ident");
    QTest::addColumn<QByteArray>("after"); // empty: the file is left untouched
    // A row with an empty "after" expects the file untouched, both in its bytes and as the same
    // file.
    QTest::newRow("first of two keys") << QByteArray("[A]\nk=7\nn=8\n") << "A"
                                       << "k" << QByteArray("[A]\nn=8\n");
    // The section and key asked for are trimmed and matched regardless of case.
    QTest::newRow("last key, names in other case") << QByteArray("[A]\nk=7\nn=8\n") << " a "
                                                   << "N" << QByteArray("[A]\nk=7\n");
    QTest::newRow("CRLF kept") << QByteArray("[A]\r\nk=7\r\nn=8\r\n") << "A"
                               << "k" << QByteArray("[A]\r\nn=8\r\n");
    // Only the first duplicate goes, so the second k=2 becomes the visible value.
    QTest::newRow("first of duplicates only") << QByteArray("[A]\nk=1\nk=2\n") << "A"
                                              << "k" << QByteArray("[A]\nk=2\n");
    // [A] has no k of its own; the k under [B] must not be removed in its place.
    QTest::newRow("the next section's key is not this one's") << QByteArray("[A]\nx=1\n[B]\nk=2\n") << "A"
                                                              << "k" << QByteArray();
    QTest::newRow("missing key") << QByteArray("[A]\nk=7\nn=8\n") << "A"
                                 << "z" << QByteArray();
    QTest::newRow("missing section") << QByteArray("[A]\nk=7\n") << "B"
                                     << "k" << QByteArray();
  }
  void removalChangesOnlyItsOwnLine() {
    QFETCH(QByteArray, before);
    QFETCH(QString, section);
    QFETCH(QString, ident);
    QFETCH(QByteArray, after);
    QVERIFY(writeFileBytes(FFile, before));
    // The inode is recorded before the call: a write puts a new file in place, so an unchanged
    // inode shows the file was never written.
    struct stat old {};
    QCOMPARE(::stat(QFile::encodeName(FFile).constData(), &old), 0);
    IniDeleteKey(FFile, section, ident, true);
    QVERIFY(!IniError);
    QVERIFY(FUI.messages.isEmpty());
    QCOMPARE(readFileBytes(FFile), after.isEmpty() ? before : after);
    struct stat now {};
    QCOMPARE(::stat(QFile::encodeName(FFile).constData(), &now), 0);
    // A write replaces the file by a new one.
    QCOMPARE(now.st_ino == old.st_ino, after.isEmpty());
    // Neither a removal nor an untouched file leaves a temporary file beside App.ini.
    QCOMPARE(QDir(AppDataPath).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("App.ini")});
  }

  void writtenValuesReadBack() {
    // The value holds "|", "=", ";", quotes and non-ASCII characters. It neither starts nor ends
    // with a blank or a quote, so the reader's trimming and quote removal leave it whole.
    const QString text = QStringLiteral("Zoë's £ folder | with = and ; and \"quotes\" inside");
    IniWriteString(FFile, KApp, QStringLiteral("Data"), text, true);
    IniWriteInteger(FFile, KApp, QStringLiteral("SelectedMenuItem"), -12, true);
    IniWriteBool(FFile, KApp, QStringLiteral("WebPageConfirm"), true, true);
    QCOMPARE(IniReadString(FFile, KApp, QStringLiteral("Data"), QString(), false), text);
    QCOMPARE(IniReadInteger(FFile, KApp, QStringLiteral("SelectedMenuItem"), 0, false), -12);
    QCOMPARE(IniReadBool(FFile, KApp, QStringLiteral("WebPageConfirm"), false, false), true);
    QVERIFY(FUI.messages.isEmpty());
  }

  // A value is stored only up to its first LF, CR or NUL, so only "proxy" is kept. The text after
  // the break can neither become a line of its own nor change DeviceId.
  void aLineBreakCannotAddSettings() {
    IniWriteString(FFile, KApp, QStringLiteral("DeviceId"), QStringLiteral("ABC"), true);
    const QStringList attacks = {QStringLiteral("proxy\n[Application]\nDeviceId=0000"),
                                 QStringLiteral("proxy\r\nDeviceId=0000"), QStringLiteral("proxy\rDeviceId=0000"),
                                 QStringLiteral("proxy") + QChar(0) + QStringLiteral("\nDeviceId=0000")};
    for (const QString &attack : attacks) {
      IniWriteString(FFile, KApp, QStringLiteral("MTDProxy"), attack, true);
      QCOMPARE(IniReadString(FFile, KApp, QStringLiteral("MTDProxy"), QString(), false), QStringLiteral("proxy"));
      QCOMPARE(IniReadString(FFile, KApp, QStringLiteral("DeviceId"), QString(), false), QStringLiteral("ABC"));
      // The file is identical after each of the four values, which shows that each write replaced
      // the MTDProxy line in place instead of adding one.
      QCOMPARE(readFileBytes(FFile), QByteArray("[Application]\nDeviceId=ABC\nMTDProxy=proxy\n"));
    }
  }

  void existingFileBecomesOwnerOnly() {
    QVERIFY(writeFileBytes(FFile, "[A]\nk=1\n"));
    // A file that others may read becomes 0600 once the program writes it.
    QVERIFY(::chmod(QFile::encodeName(FFile).constData(), 0644) == 0);
    IniWriteString(FFile, QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("2"), true);
    QCOMPARE(modeOf(FFile), 0600);
  }

  // A disk that keeps no file modes (FAT32, exFAT, NTFS: their mount decides who may read) refuses
  // the change to owner-only, each driver in its own words: the settings are written all the same,
  // a new file as well as a changed one.
  void savedOnADiskWithoutModes_data() {
    QTest::addColumn<int>("modeError");
    QTest::addColumn<QByteArray>("before"); // empty: no settings file yet
    const struct {
      const char *Disk;
      int Error;
    } disks[] = {{"FUSE FAT", ENOSYS}, {"a stick of another user", EPERM}, {"not supported", EOPNOTSUPP}};
    for (const auto &disk : disks) {
      QTest::addRow("%s, new file", disk.Disk) << disk.Error << QByteArray();
      QTest::addRow("%s, changed file", disk.Disk) << disk.Error << QByteArray("[A]\nk=1\nold=1\n");
    }
  }
  void savedOnADiskWithoutModes() {
    QFETCH(int, modeError);
    QFETCH(QByteArray, before);
    if (!before.isEmpty())
      QVERIFY(writeFileBytes(FFile, before));
    // Both flags start true, so a lambda that never ran cannot pass the check below.
    bool errors[2] = {true, true};
    // With the mode change failing in each disk's own way, both the write and the removal must
    // succeed without a message.
    QVERIFY(RunWithFailingCalls({FailingCall::fchmod}, modeError, [&] {
      IniWriteString(FFile, QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("2"), true);
      errors[0] = IniError;
      // In the new-file rows there is no "old" key to remove, so the removal writes nothing.
      // Either way the file ends as [A] with k=2.
      IniDeleteKey(FFile, QStringLiteral("A"), QStringLiteral("old"), true);
      errors[1] = IniError;
    }));
    QVERIFY(!errors[0] && !errors[1]);
    QCOMPARE(FUI.messages, QStringList());
    QCOMPARE(readFileBytes(FFile), QByteArray("[A]\nk=2\n"));
    // The test's disk keeps modes: the file is owner-only from its creation, refused change or not.
    QCOMPARE(modeOf(FFile), 0600);
    QCOMPARE(QDir(AppDataPath).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{"App.ini"});
  }

  // Every change of the file (the three writes and the removal of a key) fails alike, with the
  // system's reason, and a file that was there stays as it was.
  void failuresNeverRaise_data() {
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("message");
    // The path is empty, so the message has no "%1" and names no file.
    QTest::newRow("no folder part") << "empty"
                                    << "Unable to create directory";
    QTest::newRow("folder is a file") << "folderIsFile"
                                      << "Unable to create directory";
    // The placeholder "%1" is filled with the settings file's path before the comparison.
    QTest::newRow("settings file is a folder") << "fileIsFolder"
                                               << "Unable to write to %1. Is a directory";
    QTest::newRow("read-only file") << "readOnly"
                                    << "Unable to write to %1. Permission denied";
    // The file itself may be written; the disk refuses (a mount made read-only).
    QTest::newRow("read-only mount") << "readOnlyMount"
                                     << "Unable to write to %1. Read-only file system";
    QTest::newRow("full disk") << "fullDisk"
                               << "Unable to write to %1. File too large";
    QTest::newRow("the disk cannot sync") << "syncFails"
                                          << "Unable to write to %1. Input/output error";
    QTest::newRow("the new file cannot be renamed") << "renameFails"
                                                    << "Unable to write to %1. Input/output error";
    // A disk that keeps no file modes is no reason to fail, but its other failures are.
    QTest::newRow("the mode change fails") << "modeFails"
                                           << "Unable to write to %1. Input/output error";
    // The refused mode change alone would not fail, as savedOnADiskWithoutModes shows, so the
    // message must carry the write's own error.
    QTest::newRow("no modes, disk full") << "noModesFull"
                                         << "Unable to write to %1. No space left on device";
    QTest::newRow("settings file is a pipe") << "pipe"
                                             << "Unable to write to %1. Not a regular file";
  }
  void failuresNeverRaise() {
    QFETCH(QString, setup);
    QFETCH(QString, message);
    QString file = FFile;
    QByteArray content = "[A]\nk=7\n";
    // Held in an optional so the size limit covers the changes and is released, by reset, only
    // after the reads.
    std::optional<FileSizeLimit> full;
    if (setup == QLatin1String("empty")) {
      file.clear();
    } else if (setup == QLatin1String("folderIsFile")) {
      QVERIFY(writeFileBytes(FEnv->path(QStringLiteral("plain")), "x"));
      file = FEnv->path(QStringLiteral("plain/App.ini"));
    } else if (setup == QLatin1String("fileIsFolder")) {
      // A folder created at the settings file's own path.
      QVERIFY(QDir().mkpath(FFile));
    } else if (setup == QLatin1String("pipe")) {
      // Nobody ever writes into it: opening it to read must not wait for a writer.
      QVERIFY(QDir().mkpath(AppDataPath));
      QCOMPARE(::mkfifo(QFile::encodeName(FFile).constData(), 0600), 0);
    } else if (setup == QLatin1String("fullDisk")) {
      QVERIFY(writeFileBytes(FFile, content));
      full.emplace(2); // less than any content the changes make
      QVERIFY(full->active());
    } else if (setup == QLatin1String("readOnly")) {
      QVERIFY(writeFileBytes(FFile, content));
      // The file can be read by its owner but not written.
      QVERIFY(QFile::setPermissions(FFile, QFileDevice::ReadOwner | QFileDevice::ReadUser));
    } else {
      QVERIFY(writeFileBytes(FFile, content));
    }
    // Rows without a placeholder keep their message as it is.
    const QString expected = message.contains(QLatin1String("%1")) ? message.arg(file) : message;

    // Writes show the failure when asked, once per value, and the program goes on.
    bool errors[4] = {};
    // Four changes fail, but the last asks for no message. Each still sets IniError, so four flags
    // are true while only three messages appear.
    const auto changes = [&] {
      IniWriteString(file, QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("8"), true);
      errors[0] = IniError;
      IniWriteInteger(file, QStringLiteral("A"), QStringLiteral("n"), 8, true);
      errors[1] = IniError;
      IniDeleteKey(file, QStringLiteral("A"), QStringLiteral("k"), true);
      errors[2] = IniError;
      IniWriteBool(file, QStringLiteral("A"), QStringLiteral("b"), true, false);
      errors[3] = IniError;
    };
    if (setup == QLatin1String("syncFails"))
      QVERIFY(RunWithFailingCalls({FailingCall::fsync}, EIO, changes));
    else if (setup == QLatin1String("renameFails"))
      QVERIFY(RunWithFailingCalls({FailingCall::rename}, EIO, changes));
    else if (setup == QLatin1String("readOnlyMount"))
      QVERIFY(RunWithFailingCalls({FailingCall::writeAccess}, EROFS, changes));
    else if (setup == QLatin1String("modeFails"))
      QVERIFY(RunWithFailingCalls({FailingCall::fchmod}, EIO, changes));
    else if (setup == QLatin1String("noModesFull"))
      QVERIFY(RunWithFailingCalls({{FailingCall::fchmod, ENOSYS}, {FailingCall::write, ENOSPC}}, changes));
    else
      changes();
    QVERIFY(errors[0] && errors[1] && errors[2] && errors[3]);
    QCOMPARE(FUI.messages, QStringList({expected, expected, expected}));

    // Reads give what is there (or the default) and stay silent unless asked.
    // Decided by the setup, not by what is left: a failed change that lost the file must fail here.
    const bool kept = setup != QLatin1String("empty") && setup != QLatin1String("folderIsFile") &&
                      setup != QLatin1String("fileIsFolder") && setup != QLatin1String("pipe");
    // Where the old file was kept, the failed removal left k, so it reads 7. Otherwise the default
    // 5 comes back. The read asks for no message, so the count stays at 3.
    QCOMPARE(IniReadInteger(file, QStringLiteral("A"), QStringLiteral("k"), 5, false), kept ? 7 : 5);
    QCOMPARE(FUI.messages.size(), 3);
    full.reset();
    if (kept) {
      // The old file, byte for byte, and no half-written file beside it.
      QCOMPARE(readFileBytes(FFile), content);
      QCOMPARE(QDir(AppDataPath).entryList(QDir::Files | QDir::Hidden | QDir::System),
               QStringList{QStringLiteral("App.ini")});
    }
  }

  // A file of up to 16 MB is read; a larger one is no settings file: it reads as the defaults and is
  // reported when asked.
  void unreadableFileGivesDefaultAndIsReportedWhenAsked_data() {
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("read");
    QTest::newRow("at the size limit") << 16 * 1024 * 1024 << true;
    QTest::newRow("a byte over the size limit") << 16 * 1024 * 1024 + 1 << false;
    QTest::newRow("far over the size limit") << 17 * 1024 * 1024 << false;
  }
  void unreadableFileGivesDefaultAndIsReportedWhenAsked() {
    QFETCH(int, size);
    QFETCH(bool, read);
    QVERIFY(QDir().mkpath(AppDataPath));
    // The padding sits on a last line that starts with ";" and holds no "=", so it adds no value
    // and only the size changes.
    QByteArray content = "[Application]\nFiguresFolder=/f\nShowHints=0\n;";
    // The padding is the size minus the header, so the file is exactly the row's size in bytes.
    content += QByteArray(size - content.size(), 'x');
    QVERIFY(writeFileBytes(FFile, content));
    QCOMPARE(IniReadString(FFile, KApp, QStringLiteral("FiguresFolder"), QStringLiteral("d"), true),
             read ? QStringLiteral("/f") : QStringLiteral("d"));
    QCOMPARE(IniError, !read);
    // A file over the limit gives the default and one message naming the file, shown only because
    // this read asked for it.
    QCOMPARE(FUI.messages, read ? QStringList() : QStringList{QStringLiteral("Unable to read %1").arg(FFile)});
    // ShowHints is stored as 0, so a read file gives false, while the default is true. A second
    // read that asks for no message adds none.
    QCOMPARE(IniReadBool(FFile, KApp, QStringLiteral("ShowHints"), true, false), !read);
    QCOMPARE(FUI.messages.size(), read ? 0 : 1);
  }

  // Reads outside a read scope see every change at once, even one of the same size made within the
  // same clock tick; inside a scope they see the file as it was first read there, plus their own writes.
  void changesAreSeen() {
    const QString a = QStringLiteral("A"), k = QStringLiteral("k");
    // The three contents have the same length and differ in a single byte, and each read must
    // still see the newest one.
    for (const QByteArray &value : {QByteArray("1"), QByteArray("2"), QByteArray("3")}) {
      QVERIFY(writeFileBytes(FFile, "[A]\nk=" + value + "\n"));
      QCOMPARE(IniReadString(FFile, a, k, QString(), false), QString::fromLatin1(value));
    }
    {
      const TIniReadScope scope;
      // The first read inside the scope fixes what later reads there see, so the outside write of
      // k=4 stays hidden.
      QCOMPARE(IniReadString(FFile, a, k, QString(), false), QStringLiteral("3"));
      QVERIFY(writeFileBytes(FFile, "[A]\nk=4\n"));
      QCOMPARE(IniReadString(FFile, a, k, QString(), false), QStringLiteral("3"));
      // The scope's own write works on the file as it is on disk, so afterwards k reads 4 rather
      // than 3.
      IniWriteString(FFile, a, QStringLiteral("j"), QStringLiteral("5"), false);
      QCOMPARE(IniReadString(FFile, a, k, QString(), false), QStringLiteral("4"));
      QCOMPARE(IniReadString(FFile, a, QStringLiteral("j"), QString(), false), QStringLiteral("5"));
      QVERIFY(writeFileBytes(FFile, "[A]\nk=6\n"));
      // The outside write of k=6 has already dropped j. The removal still refreshes what the scope
      // sees, so k reads 6.
      IniDeleteKey(FFile, a, QStringLiteral("j"), false);
      QCOMPARE(IniReadString(FFile, a, k, QString(), false), QStringLiteral("6"));
    }
    // Once the scope has ended, reads see the disk again at once.
    QVERIFY(writeFileBytes(FFile, "[A]\nk=7\n"));
    QCOMPARE(IniReadString(FFile, a, k, QString(), false), QStringLiteral("7"));
  }

  // LeftTop and WidthHeight must be exactly two integers joined by "|". Otherwise nothing is
  // restored and the outputs keep their values.
  void windowPlacement_data() {
    QTest::addColumn<QByteArray>("leftTop");
    QTest::addColumn<bool>("restored");
    QTest::addColumn<QPoint>("position");
    QTest::newRow("two numbers") << QByteArray("100|200") << true << QPoint(100, 200);
    // The values are not checked against the screens: a position off every screen is restored as
    // stored.
    QTest::newRow("off every screen") << QByteArray("-5000|99999") << true << QPoint(-5000, 99999);
    QTest::newRow("no bar") << QByteArray("100") << false << QPoint();
    QTest::newRow("not a number") << QByteArray("100|x") << false << QPoint();
    QTest::newRow("three fields") << QByteArray("1|2|3") << false << QPoint();
    QTest::newRow("empty") << QByteArray("") << false << QPoint();
    // The fields are not trimmed, so "1 " with a trailing blank is not a number.
    QTest::newRow("blank inside") << QByteArray("1 |2") << false << QPoint();
  }
  void windowPlacement() {
    QFETCH(QByteArray, leftTop);
    QFETCH(bool, restored);
    QFETCH(QPoint, position);
    // The same text is stored for both keys, so one row sets the expected position and the size
    // (x, y).
    QVERIFY(writeFileBytes(FFile, "[MainForm]\nLeftTop=" + leftTop + "\nWidthHeight=" + leftTop + "\n"));
    QPoint point(-1, -1);
    QSize size(-1, -1);
    QCOMPARE(RestoreFormPosition(QStringLiteral("MainForm"), point), restored);
    // The form name is matched regardless of case, like any section name.
    QCOMPARE(RestoreFormSize(QStringLiteral("mainform"), size), restored);
    if (restored) {
      QCOMPARE(point, position);
      QCOMPARE(size, QSize(position.x(), position.y()));
    } else {
      QCOMPARE(point, QPoint(-1, -1));
      QCOMPARE(size, QSize(-1, -1));
    }
  }

  void windowPlacementIsSavedInTheWindowsSection() {
    // The placement goes into AppIniFile under a section named after the form. A negative x is
    // stored as it is, in the "x|y" form.
    SaveFormPosition(QStringLiteral("VAT_ReturnViewForm"), QPoint(-8, 30));
    SaveFormSize(QStringLiteral("VAT_ReturnViewForm"), QSize(800, 600));
    QCOMPARE(readFileBytes(FFile), QByteArray("[VAT_ReturnViewForm]\nLeftTop=-8|30\nWidthHeight=800|600\n"));
  }
};

QTEST_GUILESS_MAIN(TestShared_INI)
#include "TestShared_INI.moc"
