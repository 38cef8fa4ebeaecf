// The stored proxy setting in a real settings file: obscured, on one line, read back unchanged,
// put on the request client as it stands, and carrying HMRC's requests through a proxy stand-in.
#include "online/CMTD.h"
#include "online/CProxySettings.h"
#include "online/CRESTClient.h"
#include "records/CShared_Global.h"
#include "records/CShared_INI.h"
#include "standins/HmrcStandin.h"
#include "standins/ProxyStandin.h"
#include "support/RestErrorRecorder.h"
#include "support/TestCertificates.h"
#include "support/TestEnv.h"

#include <QTest>

// Each test builds its own TestEnv and calls InitAppPaths, so it starts from an empty settings
// file.
class TestProxySettings : public QObject {
  Q_OBJECT

private slots:
  // With nothing stored, the read clears all four outputs, even ones that held values. Applying
  // the setting then leaves ProxyServer empty and the preset port 3128 unchanged.
  void nothingStoredMeansNoProxy() {
    TestEnv env;
    QVERIFY(InitAppPaths(QString(), QStringLiteral("/Vornalk")));
    QString user = "u", password = "p", server = "s", port = "1";
    ReadProxySettings(user, password, server, port);
    QCOMPARE(QStringList({user, password, server, port}), QStringList({"", "", "", ""}));
    TRESTClient client;
    client.ProxyPort = 3128;
    ApplyProxySettings(client);
    QVERIFY(client.ProxyServer.isEmpty());
    QCOMPARE(client.ProxyPort, 3128);
  }

  // Rows cover blanks, quotes, "=" and ";", a server written as a URL, an empty port, the longest
  // values (128, 64 and 128 characters with port 65535) and all fields empty.
  void storedObscuredOnOneLineAndReadBack_data() {
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("port");
    QTest::newRow("usual") << "alice" << "s3cret" << "proxy.example.test" << "8080";
    QTest::newRow("no port") << "alice" << "s3cret" << "proxy.example.test" << "";
    QTest::newRow("blanks, quotes and equals") << " bob " << "\"a=b; c\"" << "http://10.0.0.1" << "3128";
    QTest::newRow("longest values") << QString(128, 'u') << QString(64, 'p') << QString(128, 's') << "65535";
    QTest::newRow("all empty") << "" << "" << "" << "";
  }

  void storedObscuredOnOneLineAndReadBack() {
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, server);
    QFETCH(QString, port);
    TestEnv env;
    QVERIFY(InitAppPaths(QString(), QStringLiteral("/Vornalk")));
    WriteProxySettings(user, password, server, port);
    QVERIFY(!IniError);

    // Exactly one line beginning with "MTDProxy=" shows that all four fields are stored together
    // on a single line.
    const QByteArray file = readFileBytes(AppIniFile);
    const QList<QByteArray> lines = file.split('\n');
    int proxyLines = 0;
    for (const QByteArray &line : lines)
      if (line.startsWith("MTDProxy="))
        ++proxyLines;
    QCOMPARE(proxyLines, 1);
    // Passwords of three characters or fewer are not searched for, since they could appear in the
    // file's other text by chance.
    if (password.size() > 3)
      QVERIFY(!file.contains(password.toUtf8()));

    QString u, p, s, n;
    ReadProxySettings(u, p, s, n);
    QCOMPARE(QStringList({u, p, s, n}), QStringList({user, password, server, port}));

    TRESTClient client;
    // The port is preset to 1: an empty stored port leaves it at 1, and otherwise the stored text
    // is converted, for example "8080" becomes 8080.
    client.ProxyPort = 1;
    ApplyProxySettings(client);
    QCOMPARE(client.ProxyUsername, user);
    QCOMPARE(client.ProxyPassword, password);
    QCOMPARE(client.ProxyServer, server);
    QCOMPARE(client.ProxyPort, port.isEmpty() ? 1 : port.toInt());
  }

  // A "|" in any field makes the write throw EVornalkError before anything is stored, so the
  // earlier password "old" is still read back.
  void separatorIsRefusedAndNothingIsStored() {
    TestEnv env;
    QVERIFY(InitAppPaths(QString(), QStringLiteral("/Vornalk")));
    WriteProxySettings("alice", "old", "proxy", "8080");
    QVERIFY_THROWS_EXCEPTION(EVornalkError, WriteProxySettings("alice", "new|pass", "proxy", "8080"));
    QString u, p, s, n;
    ReadProxySettings(u, p, s, n);
    QCOMPARE(p, QStringLiteral("old"));
  }

  void corruptStoredValueRaises() {
    TestEnv env;
    QVERIFY(InitAppPaths(QString(), QStringLiteral("/Vornalk")));
    // Stores raw text that is not in the setting's stored form; reading it must throw with exactly
    // this message.
    IniWriteString(AppIniFile, "Application", "MTDProxy", "bm90IGZvdXIgZmllbGRz", true);
    QString u, p, s, n;
    try {
      ReadProxySettings(u, p, s, n);
      QFAIL("a corrupt setting was read");
    } catch (const EVornalkError &e) {
      QCOMPARE(e.message(), QStringLiteral("CSV variable not found."));
    }
  }

  void hmrcRequestsGoThroughTheStoredProxy_data() {
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("answered");
    QTest::newRow("right credentials") << "pa55" << true;
    QTest::newRow("wrong credentials") << "nope" << false;
  }

  // The proxy accepts only bob and pa55, while the stored password changes per row. With the right
  // credentials HMRC answers 200 through one tunnel. With the wrong ones MTD_Execute throws,
  // status stays 0 and no request reaches HMRC.
  void hmrcRequestsGoThroughTheStoredProxy() {
    QFETCH(QString, password);
    QFETCH(bool, answered);
    TestEnv env;
    QVERIFY(InitAppPaths(QString(), QStringLiteral("/Vornalk")));
    RestErrorRecorder ui;
    TestCertificates certificates;
    HmrcStandin hmrc(certificates);
    hmrc.start();
    ProxyStandin proxy("bob", "pa55");
    proxy.start();
    IniWriteString(AppIniFile, "Connection", "ApiBaseURL", hmrc.baseUrl(), true);
    IniWriteString(AppIniFile, "Connection", "CACertificates", certificates.caFile(), true);
    WriteProxySettings("bob", password, "127.0.0.1", QString::number(proxy.port()));

    QString access = hmrc.accessToken(), refresh = hmrc.refreshToken(), response, headers;
    int status = 0;
    bool raised = false;
    try {
      MTD_Execute(TMTD_Type::mtdVAT, TMTD_RequestKind::mtdrkVATPenalties,
                  {"/organisations/vat/%s/penalties", "200", "VAT Penalties", "123456789"}, access, refresh, response,
                  headers, status, false, true, false);
    } catch (const EVornalkError &) {
      raised = true;
    }
    QCOMPARE(raised, !answered);
    QCOMPARE(status, answered ? 200 : 0);
    QCOMPARE(proxy.tunnels(), answered ? 1 : 0);
    QCOMPARE(hmrc.requestCount(), answered ? 1 : 0);
  }
};

// No widgets are used here, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestProxySettings)
#include "TestProxySettings.moc"
