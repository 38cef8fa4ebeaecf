// The obscured string store: the obscured form, store files made by the store tool's routine, hints
// by key, the store compiled into the program and the connection settings that override it.
#include "records/CObscuredStrings.h"
#include "records/CShared_Global.h"
#include "records/CShared_INI.h"
#include "records/CShared_Types.h"
#include "support/TestEnv.h"

#include <QBuffer>
#include <QFile>
#include <QTest>

namespace {
// The built-in key: emptyKeyMeansTheBuiltInKey requires an empty key to give the same results as
// passing this one.
const QString KSpecKey = QStringLiteral("e7a19f03b4c86d2e51f0a97c3b8e64d1");

// Builds 256 characters, U+0000 to U+00FF in order, so one text covers every byte value, the zero
// byte included.
QString AllLatin1() {
  QString text;
  for (int c = 0; c <= 0xFF; ++c)
    text += QChar(c);
  return text;
}
} // namespace

class TestObscuredStrings : public QObject {
  Q_OBJECT

  std::unique_ptr<TestEnv> FEnv;

private slots:
  // init runs before each test slot and cleanup after it, so every test gets its own TestEnv and
  // no files carry over from one test to the next.
  void init() { FEnv = std::make_unique<TestEnv>(); }
  void cleanup() { FEnv.reset(); }

  // Exact expected outputs, checked in both directions, so any change to the obscured form breaks
  // these rows.
  void goldenVectors_data() {
    QTest::addColumn<QString>("clear");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("obscured");
    // The first text character pairs with the first key character ('A' ^ 'e', 'B' ^ '7').
    QTest::newRow("key order") << "AB" << KSpecKey << "JHU=";
    // £ is U+00A3, one Latin-1 byte, so ten characters give ten bytes. Three bytes make four
    // characters, so ten bytes take 16 characters, the last group padded with "==".
    QTest::newRow("pound sign") << QStringLiteral("Vornalk £5") << KSpecKey << "M1gTX1gKWxPBAQ==";
    // Two bytes give four characters with one "=". A one-character key meets every byte of the
    // text.
    QTest::newRow("one-character key") << QStringLiteral("\u0000\u00FF") << "K"
                                       << "S7Q=";
  }
  void goldenVectors() {
    QFETCH(QString, clear);
    QFETCH(QString, key);
    QFETCH(QString, obscured);
    QCOMPARE(ObscureText(clear, key), obscured);
    QCOMPARE(RevealText(obscured, key), clear);
  }

  // An empty key stands for KSpecKey in both directions. Empty text gives empty text, with no
  // padding.
  void emptyKeyMeansTheBuiltInKey() {
    QCOMPARE(ObscureText(QStringLiteral("AB")), ObscureText(QStringLiteral("AB"), KSpecKey));
    QCOMPARE(RevealText(QStringLiteral("JHU=")), QStringLiteral("AB"));
    QCOMPARE(ObscureText(QString()), QString());
    QCOMPARE(RevealText(QString()), QString());
  }

  // The empty key (the built-in one), a one-character key and a longer key all round-trip. Both
  // texts are longer than every key, so the key must wrap.
  void roundTripOfEveryLatin1Character() {
    const QString all = AllLatin1();
    for (const QString &key : {QString(), QStringLiteral("k"), QStringLiteral("a much longer key than usual!")}) {
      QCOMPARE(RevealText(ObscureText(all, key), key), all);
      QCOMPARE(RevealText(ObscureText(all + all, key), key), all + all);
    }
    // Above U+00FF only the low byte survives.
    QCOMPARE(RevealText(ObscureText(QStringLiteral("a\u20ACb"))), QStringLiteral("a\u00ACb"));
  }

  // 57 bytes make exactly 76 characters: one full line, with no line break after it.
  void linesOf76Characters() {
    const QString short57(57, QLatin1Char('x'));
    QCOMPARE(ObscureText(short57).size(), 76);
    QVERIFY(!ObscureText(short57).contains(QLatin1Char('\n')));

    // 250 Latin-1 characters plus 50 'z' make 300 bytes and 400 characters. That is five lines of
    // 76 joined by CRLF, then a last line of 20, with no break at the end.
    const QString long300 = AllLatin1().left(250) + QString(50, QLatin1Char('z'));
    const QString obscured = ObscureText(long300);
    const QStringList lines = obscured.split(QStringLiteral("\r\n"));
    QCOMPARE(lines.size(), 6); // 300 bytes are 400 characters
    for (qsizetype i = 0; i + 1 < lines.size(); ++i)
      QCOMPARE(lines.at(i).size(), 76);
    QCOMPARE(lines.last().size(), 400 - 5 * 76);
    QVERIFY(!obscured.endsWith(QLatin1Char('\n')));
    QCOMPARE(RevealText(obscured), long300);
    // Line breaks and other characters outside the alphabet are skipped wherever they stand.
    QCOMPARE(RevealText(QStringLiteral(" J\r\nH\tU= ")), QStringLiteral("AB"));
  }

  // The clear file starts with a UTF-8 byte order mark and holds an empty line, CRLF and bare LF
  // line ends, and £ as two UTF-8 bytes.
  void storeFileRoundTrip() {
    const QString text = FEnv->path(QStringLiteral("clear.txt"));
    const QString store = FEnv->path(QStringLiteral("store.dat"));
    QVERIFY(writeFileBytes(text, "\xEF\xBB\xBF"
                                 "first\r\n\r\nMain_Button_Ok=Save = keep\r\nmain_button_ok=Later "
                                 "\xC2\xA3"
                                 "1\r\nno hint here\n"));
    TObscuredStrings::ObscureFile(text, store);

    // UTF-16 little-endian text, each entry followed by U+0000.
    const QByteArray bytes = readFileBytes(store);
    // Each pair of bytes is joined low byte first, matching the little-endian store.
    QString stream(bytes.size() / 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < stream.size(); ++i)
      stream[i] = QChar(quint8(bytes[2 * i]) | (quint8(bytes[2 * i + 1]) << 8));
    // The byte order mark is gone and each line is obscured on its own. The empty line obscures to
    // nothing, so two U+0000 terminators stand together.
    QCOMPARE(stream, ObscureText(QStringLiteral("first")) + QChar(0) + QChar(0) +
                         ObscureText(QStringLiteral("Main_Button_Ok=Save = keep")) + QChar(0) +
                         ObscureText(QStringLiteral("main_button_ok=Later £1")) + QChar(0) +
                         ObscureText(QStringLiteral("no hint here")) + QChar(0));

    // The empty entry counts, giving five entries. Reveal of index 1 is empty, and any index
    // outside 0 to 4 throws EVornalkError.
    TObscuredStrings strings;
    strings.LoadObscuredFromFile(store);
    QCOMPARE(strings.Count(), 5);
    QCOMPARE(strings.Reveal(0), QStringLiteral("first"));
    QCOMPARE(strings.Reveal(1), QString());
    QCOMPARE(strings.Reveal(3), QStringLiteral("main_button_ok=Later £1"));
    QVERIFY_THROWS_EXCEPTION(EVornalkError, strings.Reveal(5));
    QVERIFY_THROWS_EXCEPTION(EVornalkError, strings.Reveal(-1));
  }

  // An empty clear file creates no store file at all, so loading that missing store then throws. A
  // missing clear file throws too.
  void noLinesWriteNothing() {
    const QString text = FEnv->path(QStringLiteral("empty.txt"));
    const QString store = FEnv->path(QStringLiteral("store.dat"));
    QVERIFY(writeFileBytes(text, QByteArray()));
    TObscuredStrings::ObscureFile(text, store);
    QVERIFY(!QFile::exists(store));
    QVERIFY_THROWS_EXCEPTION(EVornalkError, TObscuredStrings::ObscureFile(FEnv->path(QStringLiteral("none")), store));
    QVERIFY_THROWS_EXCEPTION(EVornalkError, TObscuredStrings().LoadObscuredFromFile(store));
  }

  void hints_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("hint");
    // Both "Main_Button_Ok=Save" and "main_button_ok=Later" match. The entry that comes later in
    // the store wins.
    QTest::newRow("last match wins, case ignored") << "MAIN_BUTTON_OK"
                                                   << "Later";
    // Only the first equals sign splits key from value; the rest stay in the hint.
    QTest::newRow("equals signs inside the value") << "Grid_Label_Sum"
                                                   << "a=b=c";
    QTest::newRow("empty value") << "Empty_Hint"
                                 << "";
    QTest::newRow("unknown key") << "Main_Button_Cancel"
                                 << "";
    QTest::newRow("entry without equals is no hint") << "no hint here"
                                                     << "";
    // Case is folded for A to Z alone, so "CLÉ" does not find "Clé=key".
    QTest::newRow("only A to Z ignore case") << QStringLiteral("CLÉ") << "";
    QTest::newRow("other letters as they stand") << QStringLiteral("Clé") << "key";
  }
  void hints() {
    QFETCH(QString, name);
    QFETCH(QString, hint);
    QString text;
    for (const QString &line :
         {QStringLiteral("Main_Button_Ok=Save"), QStringLiteral("no hint here"), QStringLiteral("Grid_Label_Sum=a=b=c"),
          QStringLiteral("main_button_ok=Later"), QStringLiteral("Empty_Hint="), QStringLiteral("Clé=key")})
      text += ObscureText(line) + QChar(0);
    // The bytes are the QString's UTF-16 as held in memory, which on a little-endian host is the
    // store file's layout. The stream is loaded from a QBuffer, with no file involved.
    QByteArray bytes(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    QBuffer buffer(&bytes);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    TObscuredStrings strings;
    strings.LoadObscuredFromStream(buffer);
    QCOMPARE(strings.GetHint(name), hint);
  }

  void programStore() {
    // The store compiled into the program exists before any test runs and holds at least 22
    // entries.
    QVERIFY(ObscuredStrings);
    QVERIFY(ObscuredStrings->Count() >= 22);
    // The authorisation page's query takes client id, scope and redirect address.
    QCOMPARE(ObscuredStrings->Reveal(8).count(QStringLiteral("%s")), 3);
    // Client credentials are never part of what is committed and built in.
    for (int index = 9; index <= 12; ++index)
      QCOMPARE(ObscuredStrings->Reveal(index), QString());
    QVERIFY(!ObscuredStrings->GetHint(QStringLiteral("lockeddata_button_exit")).isEmpty());
  }

  // The value written under the Connection section of AppIniFile replaces the store entry with the
  // given index. The setting's name is matched whatever its letter case.
  void connectionSettingsOverrideTheStore() {
    QVERIFY(InitAppPaths(QString(), QStringLiteral("/Vornalk")));
    // Entry 9 of the built-in store is empty (see programStore), so with no setting written,
    // ClientId is empty.
    QCOMPARE(ConnectionSetting(QStringLiteral("ClientId"), 9), QString());
    QCOMPARE(ConnectionSetting(QStringLiteral("Relay"), 1), ObscuredStrings->Reveal(1));
    IniWriteString(AppIniFile, QStringLiteral("Connection"), QStringLiteral("ClientId"), QStringLiteral("id-123"),
                   false);
    IniWriteString(AppIniFile, QStringLiteral("Connection"), QStringLiteral("Relay"), QStringLiteral("other"), false);
    QCOMPARE(ConnectionSetting(QStringLiteral("clientid"), 9), QStringLiteral("id-123"));
    QCOMPARE(ConnectionSetting(QStringLiteral("Relay"), 1), QStringLiteral("other"));
    // With no setting and no index given, the result is empty.
    QCOMPARE(ConnectionSetting(QStringLiteral("VendorBaseURL")), QString());
    // Index 100000 lies far past the store's entries, yet the written setting is returned without
    // an exception.
    QCOMPARE(ConnectionSetting(QStringLiteral("ClientId"), 100000), QStringLiteral("id-123"));
  }
};

QTEST_GUILESS_MAIN(TestObscuredStrings)
#include "TestObscuredStrings.moc"
