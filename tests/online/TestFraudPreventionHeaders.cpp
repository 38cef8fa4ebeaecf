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

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <netpacket/packet.h>

#include <algorithm>
#include <cstring>
#include <ctime>

namespace {

// Fixed display facts for the first test, so Gov-Client-Screens and Gov-Client-Window-Size can be
// compared with literal values instead of whatever this machine has.
class TTestDisplay : public IDisplayFacts {
public:
  // The expected Screens header lists only the first and third monitors, so the test expects the
  // 1280x1024 entry with colour depth 0 and the entry with width 0 to be left out of the header.
  QList<TMonitorFacts> Monitors() const override {
    return {{1920, 1080, QStringLiteral("1.25"), 24},
            {1280, 1024, QStringLiteral("1.00"), 0},
            {2560, 1440, QStringLiteral("2.00"), 32},
            {0, 768, QStringLiteral("1.00"), 32}};
  }
  // Expected on the wire as width=1256&height=803.
  QSize MainWindowSize() const override { return {1256, 803}; }
};

// The thirteen Gov- headers in the order they must leave the program; the first test expects
// Authorization straight after them, and the last test checks that each one is present.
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

// Setting TZ alone does not change what the C time functions use until tzset rereads it, so both
// steps are needed before the offset in Gov-Client-Timezone follows the zone.
void SetTimeZone(const QByteArray &AZone) {
  qputenv("TZ", AZone);
  tzset();
}

} // namespace

// Each test starts its own RawTlsServer and sends one real request to it, then checks the headers
// in the form and order in which they arrived.
class TestFraudPreventionHeaders : public QObject {
  Q_OBJECT

  TestEnv FEnv;
  // Its CA file is stored in the ini in initTestCase, and every RawTlsServer is built from it, so
  // the program accepts each listener's certificate.
  TestCertificates FCerts;
  // Installed only during theThirteenHeadersInOrder and removed again there; the other tests send
  // with whatever display facts are otherwise in force.
  TTestDisplay FDisplay;

  // Points ApiBaseURL at the given listener, runs one VAT penalties request, and returns the first
  // request the listener recorded. QList::value returns an empty RawRequest if nothing arrived, so
  // the header checks then fail instead of crashing.
  RawRequest SendOne(RawTlsServer &AServer) {
    IniWriteString(AppIniFile, QStringLiteral("Connection"), QStringLiteral("ApiBaseURL"), AServer.baseUrl(), false);
    // The response, headers and status outputs are not checked: only what reached the listener
    // matters here.
    QString access = QStringLiteral("token"), refresh, response, headers;
    int status = 0;
    MTD_Execute(TMTD_Type::mtdVAT, TMTD_RequestKind::mtdrkVATPenalties,
                {QStringLiteral("/organisations/vat/%s/penalties"), QStringLiteral("200"),
                 QStringLiteral("VAT Penalties"), QStringLiteral("123456789")},
                access, refresh, response, headers, status, false, true, false);
    return AServer.requests().value(0);
  }

private slots:
  // The paths are set up before anything is written to AppIniFile. The CA file stored under
  // Connection/CACertificates lasts for every later test.
  void initTestCase() {
    QVERIFY(InitAppPaths(QString(), QStringLiteral("/Vornalk")));
    IniWriteString(AppIniFile, QStringLiteral("Connection"), QStringLiteral("CACertificates"), FCerts.caFile(), false);
  }

  void theThirteenHeadersInOrder() {
    // UTC makes the expected Gov-Client-Timezone UTC+00:00.
    SetTimeZone("UTC");
    SetDisplayFacts(&FDisplay);
    TDataModule_Main &facts = EnsureDataModule_Main();
    const TDataModule_Main machine = facts;
    // What start-up saw is not what a request sends: the addresses are gathered for each one.
    facts.IPAddresses = {QStringLiteral("10.99.99.99")};
    facts.MACAddresses = {QStringLiteral("02:99:99:99:99:99")};
    facts.OSName = QStringLiteral("Linux");
    // Fixed so User-Agent can be written out. In the header, the spaces in the edition become %20,
    // the slash %2F and the brackets %28 and %29.
    facts.OSEdition = QStringLiteral("Debian GNU/Linux 12 (bookworm)");
    IniWriteString(AppIniFile, QStringLiteral("Application"), QStringLiteral("EmailAddress"),
                   QStringLiteral("first.last@example.com"), false);

    RawTlsServer wire(FCerts);
    QStringList ipsBefore, macsBefore, ipsAfter, macsAfter;
    // Addresses are gathered before and after the send. Only the IP lists are required to match,
    // which makes ipsBefore a valid basis for the expected Local-IPs header.
    GatherNetworkAddresses(ipsBefore, macsBefore);
    // before and after bracket the send. The Local-IPs timestamp must fall between them.
    const QDateTime before = QDateTime::currentDateTimeUtc();
    const RawRequest got = SendOne(wire);
    const QDateTime after = QDateTime::currentDateTimeUtc();
    GatherNetworkAddresses(ipsAfter, macsAfter);
    QCOMPARE(ipsAfter, ipsBefore); // the machine's addresses held still meanwhile
    facts = machine;
    SetDisplayFacts(nullptr);
    IniWriteString(AppIniFile, QStringLiteral("Application"), QStringLiteral("EmailAddress"), QString(), false);

    // Host and Accept are removed. Everything else must be exactly the thirteen headers and then
    // Authorization, with nothing extra and no other order.
    QList<QByteArray> names = got.headerNames();
    names.removeAll("Host");
    names.removeAll("Accept");
    QCOMPARE(names, HeaderOrder + QList<QByteArray>{"Authorization"});

    // The stored identifier keeps its 32 digits; HMRC gets it as a canonical UUID.
    QString deviceId;
    GetDeviceId(deviceId);
    // The stored id must be 32 hex digits in a single case. A mix of upper and lower case matches
    // neither pattern.
    QVERIFY(QRegularExpression(QStringLiteral("^[0-9A-F]{32}$")).match(deviceId).hasMatch() ||
            QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(deviceId).hasMatch());
    const QByteArray wireId = got.header("Gov-Client-Device-ID");
    QVERIFY2(QRegularExpression(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"))
                 .match(QString::fromLatin1(wireId))
                 .hasMatch(),
             wireId.constData());
    // For example, stored 36217807DD52450F8A1DA7BB3A9681BE is sent as
    // 36217807-dd52-450f-8a1d-a7bb3a9681be. Removing the dashes gives back the stored digits in
    // lower case.
    QCOMPARE(QString::fromLatin1(wireId).remove(QLatin1Char('-')), deviceId.toLower());
    QCOMPARE(got.header("Gov-Client-Connection-Method"), QByteArray("DESKTOP_APP_DIRECT"));
    QStringList localIps, macs;
    // Expected Local-IPs: public IPv4 addresses are dropped, each remaining address is
    // percent-encoded, and the results are joined with commas.
    for (const QString &ip : ipsBefore)
      if (!IsPublicIPv4(ip))
        localIps << PercentEncode(ip);
    // Every gathered MAC address is expected in the header, percent-encoded.
    for (const QString &mac : macsBefore)
      macs << PercentEncode(mac);
    QCOMPARE(got.header("Gov-Client-Local-IPs"), localIps.join(QLatin1Char(',')).toUtf8());
    QVERIFY(!got.header("Gov-Client-Local-IPs").contains("10.99.99.99"));
    const QDateTime stamp = QDateTime::fromString(QString::fromLatin1(got.header("Gov-Client-Local-IPs-Timestamp")),
                                                  QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"));
    // Requires exactly three millisecond digits and a trailing Z, a stricter check than the parse
    // above.
    QVERIFY(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}Z$"))
                .match(QString::fromLatin1(got.header("Gov-Client-Local-IPs-Timestamp")))
                .hasMatch());
    QVERIFY(stamp.isValid());
    // The parsed date and time are read as UTC before being compared with the UTC bracket. The
    // lower bound allows one millisecond of slack.
    QVERIFY(QDateTime(stamp.date(), stamp.time(), Qt::UTC) >= before.addMSecs(-1));
    QVERIFY(QDateTime(stamp.date(), stamp.time(), Qt::UTC) <= after);
    QCOMPARE(got.header("Gov-Client-MAC-Addresses"), macs.join(QLatin1Char(',')).toUtf8());
    // hasHeader tells an empty header from a missing one; header() alone would return empty bytes
    // in both cases.
    QVERIFY(got.hasHeader("Gov-Client-Multi-Factor"));
    QCOMPARE(got.header("Gov-Client-Multi-Factor"), QByteArray());
    QCOMPARE(got.header("Gov-Client-Screens"),
             QByteArray("width=1920&height=1080&scaling-factor=1.25&colour-depth=24,"
                        "width=2560&height=1440&scaling-factor=2.00&colour-depth=32"));
    QCOMPARE(got.header("Gov-Client-Timezone"), QByteArray("UTC+00:00"));
    QString maker, model;
    // Maker and model come from the same function the program uses, so the expected User-Agent
    // does not hard-code this machine.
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

    // Without a stored address: the login name alone, no made-up application id.
    RawTlsServer second(FCerts);
    QCOMPARE(SendOne(second).header("Gov-Client-User-IDs"), ("os=" + PercentEncode(GetWindowsUserName())).toUtf8());
  }

  // Each row pairs a stored 32-digit id with its 8-4-4-4-12 lower-case wire form, for both cases
  // of stored digits.
  void deviceIdHeaderForm_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("sent");
    QTest::newRow("upper-case digits") << "36217807DD52450F8A1DA7BB3A9681BE"
                                       << "36217807-dd52-450f-8a1d-a7bb3a9681be";
    QTest::newRow("lower-case digits") << "beec798bb36647fab1f892cede14a1ce"
                                       << "beec798b-b366-47fa-b1f8-92cede14a1ce";
  }

  void deviceIdHeaderForm() {
    QFETCH(QString, stored);
    QFETCH(QString, sent);
    QCOMPARE(MTD_DeviceIdHeader(stored), sent);
  }

  // Only 6-byte hardware addresses of interfaces other than loopback are MAC addresses; every
  // interface but loopback gives its IP addresses.
  void networkAddressesFromInterfaces() {
    // One fake interface: its name, its flags, its ARP hardware type and the bytes of its hardware
    // address.
    struct TLink {
      const char *Name;
      unsigned Flags;
      unsigned short HwType;
      QByteArray Hw;
    };
    // Only eth0 and wlan0 are expected to yield MACs. lo is loopback, tun0 has no address, sit0
    // has 4 bytes, ip6tnl0 has 16, ib0 has 20, and dummy0's six zero bytes are expected to be
    // dropped as well.
    const QList<TLink> links = {{"lo", IFF_UP | IFF_LOOPBACK, ARPHRD_LOOPBACK, QByteArray(6, 0)},
                                {"eth0", IFF_UP, ARPHRD_ETHER, QByteArray::fromHex("ea431a5d2145")},
                                {"tun0", IFF_UP | IFF_POINTOPOINT, ARPHRD_NONE, QByteArray()},
                                {"sit0", IFF_UP, ARPHRD_SIT, QByteArray::fromHex("0a000002")},
                                {"ip6tnl0", IFF_UP, ARPHRD_TUNNEL6, QByteArray(16, 1)},
                                {"ib0", IFF_UP, ARPHRD_INFINIBAND, QByteArray(20, 2)},
                                {"dummy0", IFF_UP, ARPHRD_ETHER, QByteArray(6, 0)},
                                {"wlan0", IFF_UP, ARPHRD_ETHER, QByteArray::fromHex("020000000001")}};
    // The ifaddrs entries point into lls, v4 and loop4, so these must outlive the call to
    // NetworkAddressesFrom.
    QList<sockaddr_ll> lls(links.size());
    sockaddr_in v4{}, loop4{};
    v4.sin_family = AF_INET;
    inet_pton(AF_INET, "192.168.1.5", &v4.sin_addr);
    loop4.sin_family = AF_INET;
    inet_pton(AF_INET, "127.0.0.1", &loop4.sin_addr);
    // Two entries beyond the links carry IPv4 addresses for lo and tun0.
    QList<ifaddrs> entries(links.size() + 2);
    for (qsizetype i = 0; i < links.size(); ++i) {
      sockaddr_ll &ll = lls[i];
      ll = {};
      ll.sll_family = AF_PACKET;
      ll.sll_hatype = links[i].HwType;
      ll.sll_halen = static_cast<unsigned char>(links[i].Hw.size());
      // sll_addr holds only 8 bytes, so the copy is clipped while sll_halen keeps the true length.
      // For ib0, sll_halen is 20 but only 8 bytes are copied.
      memcpy(ll.sll_addr, links[i].Hw.constData(), size_t(std::min<qsizetype>(links[i].Hw.size(), 8)));
      entries[i] = {};
      entries[i].ifa_name = const_cast<char *>(links[i].Name);
      entries[i].ifa_flags = links[i].Flags;
      entries[i].ifa_addr = reinterpret_cast<sockaddr *>(&ll);
    }
    entries[links.size()] = {};
    entries[links.size()].ifa_name = const_cast<char *>("lo");
    entries[links.size()].ifa_flags = IFF_UP | IFF_LOOPBACK;
    entries[links.size()].ifa_addr = reinterpret_cast<sockaddr *>(&loop4);
    entries[links.size() + 1] = {};
    entries[links.size() + 1].ifa_name = const_cast<char *>("tun0");
    entries[links.size() + 1].ifa_flags = IFF_UP | IFF_POINTOPOINT;
    entries[links.size() + 1].ifa_addr = reinterpret_cast<sockaddr *>(&v4);
    // The last ifa_next stays null from the zero initialisation, which ends the list.
    for (qsizetype i = 0; i + 1 < entries.size(); ++i)
      entries[i].ifa_next = &entries[i + 1];
    QStringList ips, macs;
    NetworkAddressesFrom(entries.data(), ips, macs);
    // The expected MAC order follows the order of the list: eth0, then wlan0.
    QCOMPARE(macs, (QStringList{"ea:43:1a:5d:21:45", "02:00:00:00:00:01"}));
    QCOMPARE(ips, QStringList{"192.168.1.5"});
  }

  // The rows cover a zero offset, a half-hour east, a whole-hour west and a quarter-hour east.
  // Minutes must be kept, and west is written with a minus sign.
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
    // UTC is restored before the compare, so a failing row does not leave the zone changed for
    // later rows or tests.
    SetTimeZone("UTC");
    QCOMPARE(got.header("Gov-Client-Timezone"), expected);
  }

  void thisMachinesValuesForReview() {
    // With TZ unset, the system's own zone is used, so the printed Timezone header is this
    // machine's.
    unsetenv("TZ");
    tzset();
    *DataModule_Main = TDataModule_Main();
    RawTlsServer wire(FCerts);
    const RawRequest got = SendOne(wire);
    for (const QByteArray &name : HeaderOrder) {
      QVERIFY(got.hasHeader(name));
      // Printed for review only; the only checks on the values are the ones after this loop.
      qInfo("%s: %s", name.constData(), got.header(name).constData());
    }
    qInfo("OS name, edition: %s, %s; error report: %s, %s", qPrintable(DataModule_Main->OSName),
          qPrintable(DataModule_Main->OSEdition), qPrintable(DataModule_Main->TrueWindowsName),
          qPrintable(DataModule_Main->TrueWindowsVersion));
    QCOMPARE(DataModule_Main->OSName, QStringLiteral("Linux"));
    // Loopback addresses, IPv4 or IPv6, must never be among the gathered addresses.
    for (const QString &ip : DataModule_Main->IPAddresses)
      QVERIFY2(ip != QLatin1String("127.0.0.1") && ip != QLatin1String("::1"), qPrintable(ip));
  }
};

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TestFraudPreventionHeaders)
#include "TestFraudPreventionHeaders.moc"
