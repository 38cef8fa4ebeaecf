// The fraud-prevention headers as they leave the program: read off the wire by a bare TLS
// listener, so their order and the empty Gov-Client-Multi-Factor are seen as HMRC sees them.
// The last test prints the values this machine gives, for review.
#include "online/CDataModule_Main.h"
#include "online/CMTD.h"

#include "records/CGlobal.h"
#include "records/CShared_Global.h"
#include "records/CShared_INI.h"
#include "standins/RawTlsServer.h"
#include "support/TestCertificates.h"
#include "support/TestEnv.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QTest>

#include <ctime>

namespace {

class TTestDisplay : public IDisplayFacts {
public:
  QList<TMonitorFacts> Monitors() const override {
    return {{1920, 1080, QStringLiteral("1.25"), 24},
            {1280, 1024, QStringLiteral("1.00"), 0},
            {2560, 1440, QStringLiteral("2.00"), 32},
            {0, 768, QStringLiteral("1.00"), 32}};
  }
  QSize MainWindowSize() const override { return {1256, 803}; }
};

const QList<QByteArray> HeaderOrder = {"Gov-Client-Connection-Method",
                                       "Gov-Client-Device-ID",
                                       "Gov-Client-Local-IPs",
                                       "Gov-Client-Local-IPs-Timestamp",
                                       "Gov-Client-MAC-Addresses",
                                       "Gov-Client-Multi-Factor",
                                       "Gov-Client-Screens",
                                       "Gov-Client-Timezone",
                                       "Gov-Client-User-Agent",
                                       "Gov-Client-User-IDs",
                                       "Gov-Client-Window-Size",
                                       "Gov-Vendor-Product-Name",
                                       "Gov-Vendor-Version"};

void SetTimeZone(const QByteArray &AZone) {
  qputenv("TZ", AZone);
  tzset();
}

} // namespace

class TestFraudPreventionHeaders : public QObject {
  Q_OBJECT

  TestEnv FEnv;
  TestCertificates FCerts;
  TTestDisplay FDisplay;

  RawRequest SendOne(RawTlsServer &AServer) {
    IniWriteString(AppIniFile, QStringLiteral("Connection"), QStringLiteral("ApiBaseURL"), AServer.baseUrl(), false);
    QString access = QStringLiteral("token"), refresh, response, headers;
    int status = 0;
    MTD_Execute(TMTD_Type::mtdVAT, TMTD_RequestKind::mtdrkVATPenalties,
                {QStringLiteral("/organisations/vat/%s/penalties"), QStringLiteral("200"),
                 QStringLiteral("VAT Penalties"), QStringLiteral("123456789")},
                access, refresh, response, headers, status, false, true, false);
    return AServer.requests().value(0);
  }

private slots:
  void initTestCase() {
    QVERIFY(InitAppPaths(QString(), QStringLiteral("/Vornalk")));
    IniWriteString(AppIniFile, QStringLiteral("Connection"), QStringLiteral("CACertificates"), FCerts.caFile(), false);
  }

  void theThirteenHeadersInOrder() {
    SetTimeZone("UTC");
    SetDisplayFacts(&FDisplay);
    TDataModule_Main &facts = EnsureDataModule_Main();
    const TDataModule_Main machine = facts;
    facts.IPAddresses = {
        QStringLiteral("10.0.0.2"),          QStringLiteral("8.8.8.8"),     QString(),
        QStringLiteral("fe80::1c2:3ff:fe4"), QStringLiteral("192.168.1.5"), QStringLiteral("100.64.0.1"),
        QStringLiteral("127.0.0.1")};
    facts.MACAddresses = {QStringLiteral("ea:43:1a:5d:21:45"), QString(), QStringLiteral("02:00:00:00:00:01")};
    facts.OSName = QStringLiteral("Linux");
    facts.OSEdition = QStringLiteral("Debian GNU/Linux 12 (bookworm)");
    IniWriteString(AppIniFile, QStringLiteral("Application"), QStringLiteral("EmailAddress"),
                   QStringLiteral("first.last@example.com"), false);

    RawTlsServer wire(FCerts);
    const QDateTime before = QDateTime::currentDateTimeUtc();
    const RawRequest got = SendOne(wire);
    const QDateTime after = QDateTime::currentDateTimeUtc();
    facts = machine;
    SetDisplayFacts(nullptr);
    IniWriteString(AppIniFile, QStringLiteral("Application"), QStringLiteral("EmailAddress"), QString(), false);

    QList<QByteArray> names = got.headerNames();
    names.removeAll("Host");
    names.removeAll("Accept");
    QCOMPARE(names, HeaderOrder + QList<QByteArray>{"Authorization"});

    QString deviceId;
    GetDeviceId(deviceId);
    QCOMPARE(got.header("Gov-Client-Connection-Method"), QByteArray("DESKTOP_APP_DIRECT"));
    QCOMPARE(got.header("Gov-Client-Device-ID"), deviceId.toUtf8());
    QCOMPARE(got.header("Gov-Client-Local-IPs"),
             QByteArray("10.0.0.2,fe80%3A%3A1c2%3A3ff%3Afe4,192.168.1.5,127.0.0.1"));
    const QDateTime stamp = QDateTime::fromString(QString::fromLatin1(got.header("Gov-Client-Local-IPs-Timestamp")),
                                                  QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"));
    QVERIFY(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}Z$"))
                .match(QString::fromLatin1(got.header("Gov-Client-Local-IPs-Timestamp")))
                .hasMatch());
    QVERIFY(stamp.isValid());
    QVERIFY(QDateTime(stamp.date(), stamp.time(), Qt::UTC) >= before.addMSecs(-1));
    QVERIFY(QDateTime(stamp.date(), stamp.time(), Qt::UTC) <= after);
    QCOMPARE(got.header("Gov-Client-MAC-Addresses"),
             QByteArray("ea%3A43%3A1a%3A5d%3A21%3A45,02%3A00%3A00%3A00%3A00%3A01"));
    QVERIFY(got.hasHeader("Gov-Client-Multi-Factor"));
    QCOMPARE(got.header("Gov-Client-Multi-Factor"), QByteArray());
    QCOMPARE(got.header("Gov-Client-Screens"),
             QByteArray("width=1920&height=1080&scaling-factor=1.25&colour-depth=24,"
                        "width=2560&height=1440&scaling-factor=2.00&colour-depth=32"));
    QCOMPARE(got.header("Gov-Client-Timezone"), QByteArray("UTC+00:00"));
    QString maker, model;
    GetComputerManufacturerModel(maker, model);
    QCOMPARE(got.header("Gov-Client-User-Agent"),
             ("os-family=Linux&os-version=Debian%20GNU%2FLinux%2012%20%28bookworm%29&device-manufacturer=" +
              PercentEncode(maker) + "&device-model=" + PercentEncode(model))
                 .toUtf8());
    QCOMPARE(got.header("Gov-Client-User-IDs"),
             ("os=" + PercentEncode(GetWindowsUserName()) + "&my-application=first.last%40example.com").toUtf8());
    QCOMPARE(got.header("Gov-Client-Window-Size"), QByteArray("width=1256&height=803"));
    QCOMPARE(got.header("Gov-Vendor-Product-Name"), QByteArray("Vornalk"));
    QCOMPARE(got.header("Gov-Vendor-Version"), QByteArray("Vornalk=1.3"));
  }

  void timeZoneOffsets_data() {
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("UTC") << QByteArray("UTC") << QByteArray("UTC+00:00");
    QTest::newRow("half hours east") << QByteArray("Asia/Kolkata") << QByteArray("UTC+05:30");
    QTest::newRow("west") << QByteArray("America/Caracas") << QByteArray("UTC-04:00");
    QTest::newRow("quarter hours east") << QByteArray("Asia/Kathmandu") << QByteArray("UTC+05:45");
  }

  void timeZoneOffsets() {
    QFETCH(QByteArray, zone);
    QFETCH(QByteArray, expected);
    SetTimeZone(zone);
    RawTlsServer wire(FCerts);
    const RawRequest got = SendOne(wire);
    SetTimeZone("UTC");
    QCOMPARE(got.header("Gov-Client-Timezone"), expected);
  }

  void thisMachinesValuesForReview() {
    unsetenv("TZ");
    tzset();
    *DataModule_Main = TDataModule_Main();
    RawTlsServer wire(FCerts);
    const RawRequest got = SendOne(wire);
    for (const QByteArray &name : HeaderOrder) {
      QVERIFY(got.hasHeader(name));
      qInfo("%s: %s", name.constData(), got.header(name).constData());
    }
    qInfo("OS name, edition: %s, %s; error report: %s, %s", qPrintable(DataModule_Main->OSName),
          qPrintable(DataModule_Main->OSEdition), qPrintable(DataModule_Main->TrueWindowsName),
          qPrintable(DataModule_Main->TrueWindowsVersion));
    QCOMPARE(DataModule_Main->OSName, QStringLiteral("Linux"));
    for (const QString &ip : DataModule_Main->IPAddresses)
      QVERIFY2(ip != QLatin1String("127.0.0.1") && ip != QLatin1String("::1"), qPrintable(ip));
  }
};

QTEST_GUILESS_MAIN(TestFraudPreventionHeaders)
#include "TestFraudPreventionHeaders.moc"
