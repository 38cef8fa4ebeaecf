// The program's version and its comparison with a version text, new GUIDs and the user's name.
#include "records/CShared_Global.h"
#include "records/CShared_Types.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTest>

// Covers the version reporting and comparison, GUID and user-name helpers, the application paths
// taken from the environment, deletion to the trash and Windows code page decoding.
class TestShared_Global : public QObject {
  Q_OBJECT
private slots:
  void versionText() {
    // Every output starts at a value GetAppVersion cannot leave unchanged by accident, so each one
    // is proved to be written.
    int major = -1, minor = -1, release = -1, build = -1;
    QString text = QStringLiteral("old");
    GetAppVersion(major, minor, release, build, text);
    // The + 0 keeps the release and build expressions numeric, even if those macros are defined
    // empty.
    QCOMPARE(QList<int>({major, minor, release, build}),
             QList<int>({VORNALK_VERSION_MAJOR, VORNALK_VERSION_MINOR, VORNALK_VERSION_RELEASE + 0,
                         VORNALK_VERSION_BUILD + 0}));
    // The version text holds only major and minor. Release and build appear only in the numbers.
    QCOMPARE(text, QStringLiteral("%1.%2").arg(major).arg(minor));
  }

  // The result is 1 when the given text is newer than the program, -1 when it is older and 0
  // otherwise. Dot-separated fields are compared left to right, and the first difference decides.
  void compareWithAppVersion_data() {
    // Relative to the program's own version, whatever it is.
    int major, minor, release, build;
    QString text;
    GetAppVersion(major, minor, release, build, text);
    const auto v = [](int a, int b, int c, int d) { return QStringLiteral("%1.%2.%3.%4").arg(a).arg(b).arg(c).arg(d); };
    QTest::addColumn<QString>("version");
    QTest::addColumn<int>("expected");
    QTest::newRow("empty") << QString() << 0;
    QTest::newRow("same") << v(major, minor, release, build) << 0;
    // Fields the text leaves out are not compared, so major.minor alone counts as equal even when
    // the program's release or build is not 0.
    QTest::newRow("major.minor only") << QStringLiteral("%1.%2").arg(major).arg(minor) << 0;
    // A field beyond the program's four counts against 0: ".1" makes the text newer, while ".0"
    // leaves it equal.
    QTest::newRow("fifth field") << v(major, minor, release, build) + QStringLiteral(".1") << 1;
    QTest::newRow("fifth field zero") << v(major, minor, release, build) + QStringLiteral(".0") << 0;
    QTest::newRow("newer minor") << QStringLiteral("%1.%2").arg(major).arg(minor + 1) << 1;
    // The lower minor decides -1 before the release, 9 higher, is ever looked at.
    QTest::newRow("older minor, newer release") << v(major, minor - 1, release + 9, 0) << -1;
    // A single field is enough: one major higher gives 1.
    QTest::newRow("newer major") << QString::number(major + 1) << 1;
    QTest::newRow("older build") << v(major, minor, release, build - 1) << -1;
  }
  void compareWithAppVersion() {
    QFETCH(QString, version);
    QFETCH(int, expected);
    QCOMPARE(CompareWithAppVersion(version), expected);
  }

  void versionFieldThatIsNoNumberRaises() {
    int major, minor, release, build;
    QString text;
    GetAppVersion(major, minor, release, build, text);
    // A field that is no number raises EConvertError once comparison reaches it. That includes the
    // empty field between two dots in "major..3".
    QVERIFY_THROWS_EXCEPTION(EConvertError, CompareWithAppVersion(QStringLiteral("%1.x").arg(major)));
    QVERIFY_THROWS_EXCEPTION(EConvertError, CompareWithAppVersion(QStringLiteral("%1..3").arg(major)));
    // The first field that differs decides before a bad field is reached.
    QCOMPARE(CompareWithAppVersion(QStringLiteral("%1.x").arg(major + 1)), 1);
  }

  void guidAndUser() {
    // The expected format is braces around upper-case hex in 8-4-4-4-12 groups. A second call must
    // give a different value.
    const QString guid = NewGUIDString();
    QVERIFY2(QRegularExpression(QStringLiteral("^\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}$"))
                 .match(guid)
                 .hasMatch(),
             qPrintable(guid));
    QVERIFY(NewGUIDString() != guid);
    const QString user = GetWindowsUserName();
    QVERIFY(!user.isEmpty());
    // The user name must be non-empty and at most 256 characters long.
    QVERIFY(user.size() <= 256);
  }

  // The program's folder lies in $XDG_DATA_HOME when that is an absolute path this program can
  // write back unchanged, else in ~/.local/share; a home that is no such path either gives none
  // (the start then ends with its message). Never a path relative to the working folder.
  void appPathsFromTheEnvironment_data() {
    QTest::addColumn<QByteArray>("dataHome"); // "<root>" stands for the test's own folder
    QTest::addColumn<QByteArray>("home");
    QTest::addColumn<QString>("expected"); // empty: no paths
    QTest::newRow("absolute") << QByteArray("<root>/data") << QByteArray("<root>/home") << "<root>/data/Vornalk";
    QTest::newRow("unset") << QByteArray() << QByteArray("<root>/home") << "<root>/home/.local/share/Vornalk";
    QTest::newRow("relative") << QByteArray("data") << QByteArray("<root>/home") << "<root>/home/.local/share/Vornalk";
    // The \xE9 byte is not valid UTF-8, so this data home cannot be written back unchanged and the
    // home fallback is used.
    QTest::newRow("not UTF-8") << QByteArray("<root>/d\xE9ta") << QByteArray("<root>/home")
                               << "<root>/home/.local/share/Vornalk";
    // With no absolute data home and a relative home, no folder is found and both path globals
    // stay empty.
    QTest::newRow("relative, and a relative home") << QByteArray("data") << QByteArray("home") << QString();
  }
  void appPathsFromTheEnvironment() {
    QFETCH(QByteArray, dataHome);
    QFETCH(QByteArray, home);
    QFETCH(QString, expected);
    TestEnv env;
    const QByteArray root = QFile::encodeName(env.root());
    // Both variables are saved first because InitAppPaths reads them and later tests need the
    // originals.
    const QByteArray oldDataHome = qgetenv("XDG_DATA_HOME"), oldHome = qgetenv("HOME");
    // A null dataHome column means the variable is unset rather than set to an empty value.
    if (dataHome.isEmpty())
      qunsetenv("XDG_DATA_HOME");
    else
      qputenv("XDG_DATA_HOME", dataHome.replace("<root>", root));
    qputenv("HOME", home.replace("<root>", root));
    // The leading slash in "/Vornalk" is needed because the name is appended directly to the base
    // folder, as the expected "<root>/data/Vornalk" shows.
    const bool found = InitAppPaths(QString(), QStringLiteral("/Vornalk"));
    // The environment is restored before any QCOMPARE, since a failing compare returns from the
    // test and would skip the restore.
    qputenv("XDG_DATA_HOME", oldDataHome);
    qputenv("HOME", oldHome);
    expected.replace(QStringLiteral("<root>"), env.root());
    QCOMPARE(found, !expected.isEmpty());
    // AppDataPath and AppIniFile are globals set by InitAppPaths. When it fails, both are empty.
    QCOMPARE(AppDataPath, expected);
    QCOMPARE(AppIniFile, expected.isEmpty() ? QString() : expected + QStringLiteral("/App.ini"));
  }

  void deletedFilesGoToTheTrash() {
    TestEnv env;
    const QString file = env.path(QStringLiteral("records/Acme Ltd.business"));
    QVERIFY(writeFileBytes(file, "{}"));
    // The file moves to Trash/files under the data home and keeps its name, blank included.
    // Deleting it again returns false because it is gone.
    QVERIFY(DeleteToRecycleBin(file));
    QVERIFY(!QFileInfo::exists(file));
    const QStringList trashed =
        QDir(env.dataHome() + QStringLiteral("/Trash/files")).entryList(QDir::Files | QDir::NoDotAndDotDot);
    QCOMPARE(trashed, QStringList{QStringLiteral("Acme Ltd.business")});
    QVERIFY(!DeleteToRecycleBin(file));
  }

  void windowsCodePage() {
    // Each byte maps to one character. 0x81, which the code page leaves unassigned, comes out as
    // the same code point rather than being dropped.
    QCOMPARE(Windows1252ToString(QByteArray("\x80 \xA3 \x92 \x81 A\xE9")), QStringLiteral("€ £ ’ \u0081 Aé"));
  }
};

QTEST_GUILESS_MAIN(TestShared_Global)
#include "TestShared_Global.moc"
