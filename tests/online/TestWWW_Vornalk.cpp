// The vendor's web service over real HTTPS to a stand-in on 127.0.0.1: the five operations, their
// defaults when the service answers otherwise or cannot be reached, and what is never sent to it.
#include "online/CProxySettings.h"
#include "online/CWWW_Vornalk.h"
#include "records/CObscuredStrings.h"
#include "records/CShared_Global.h"
#include "records/CShared_INI.h"
#include "standins/ProxyStandin.h"
#include "standins/StandinServer.h"
#include "standins/VendorStandin.h"
#include "support/FailingCalls.h"
#include "support/RestErrorRecorder.h"
#include "support/TestCertificates.h"
#include "support/TestEnv.h"

#include <QDate>
#include <QRegularExpression>
#include <QTest>

#include <cerrno>
#include <memory>

namespace {
TDateTime Date(int AYear, int AMonth, int ADay) { return double(QDate(1899, 12, 30).daysTo(QDate(AYear, AMonth, ADay))); }
TDateTime Today() { return double(QDate(1899, 12, 30).daysTo(QDate::currentDate())); }

// Stores one key in the Connection section of the program's INI file. The operations read these
// settings on each call: a test that changes a key between calls sees the new value used.
void SetConnection(const QString &AKey, const QString &AValue) {
  IniWriteString(AppIniFile, QStringLiteral("Connection"), AKey, AValue, true);
}

// The start-up's questions in the start-up's order (the main window ends the program after a notice
// that forces an update), and what they gave, as text.
QStringList AskAsTheStartUpDoes() {
  // Held for the whole sequence so every question belongs to one start-up. What it posts when it
  // ends is delivered by cleanup.
  TVendorStartup startup;
  // Each output starts as a one-letter text, so the result shows whether an operation left its
  // outputs untouched.
  QString urls = "u", version = "v", minimum = "m", force = "f", notice = "n";
  // The status comes first, then the text the operation filled in. The result and the value both
  // land in the list as text, so two runs compare as plain string lists.
  QStringList given{QString::number(GetServerUrls(urls)), urls};
  const int status = GetServerNotifications(version, minimum, force, notice);
  given << QString::number(status) << version << minimum << force << notice;
  // This follows the main window. When a 200 notice makes UpdateRequired true, the questions stop
  // before any date is asked, and the list holds 7 entries instead of 9.
  if (status == 200 && UpdateRequired(minimum, force))
    return given;
  // The date is asked twice. That shows whether the start-up asks the service again. After a first
  // date it cannot read, only one date request goes out, as the "dates unreadable" row counts
  // three requests in all.
  given << QString::number(GetServerDate()) << QString::number(GetServerDate());
  return given;
}

// Each recorded request becomes "METHOD path", in the order the service received them. Two runs
// can then be compared request by request.
QStringList Asked(const StandinServer &AServer) {
  QStringList asked;
  for (const StandinRequest &r : AServer.requests())
    asked << r.method + QLatin1Char(' ') + r.path;
  return asked;
}

// What was shown, with the milliseconds a failed connection took (libcurl says how long it tried)
// left out: two attempts need not take the same time.
QStringList Shown(const RestErrorRecorder &AUi) {
  // Static, so the pattern is compiled once for all calls.
  static const QRegularExpression KElapsed(QStringLiteral("after \\d+ ms"));
  QStringList shown;
  for (const RecordedRestError &e : AUi.errors)
    shown << QStringLiteral("%1|%2|%3|%4").arg(e.origin).arg(e.statusCode).arg(e.statusText, e.content);
  shown += AUi.messages;
  // For example, "after 37 ms" and "after 112 ms" both become "after some ms", so two runs that
  // differ only in timing compare equal.
  shown.replaceInStrings(KElapsed, QStringLiteral("after some ms"));
  return shown;
}

// A port on 127.0.0.1 that nothing listens on.
int ClosedPort() {
  // A server is started only so the system assigns it a port, then stopped. A connection to that
  // port is then refused, which the tests use for an unreachable service or proxy.
  TestCertificates certificates;
  StandinServer server(certificates);
  server.start();
  const int port = server.port();
  server.stop();
  return port;
}
} // namespace

// Each private slot is one test, and QtTest runs init before it and cleanup after it. Every test
// therefore starts with its own environment and a freshly started, trusted service.
class TestWWW_Vornalk : public QObject {
  Q_OBJECT

  std::unique_ptr<TestEnv> FEnv;
  // Certificate authority whose CA file the program is told to trust. The service serves
  // certificates from it.
  std::unique_ptr<TestCertificates> FCertificates;
  // Holds a reference to the certificates, so it must be created after them and destroyed before
  // them.
  std::unique_ptr<VendorStandin> FVendor;

private slots:
  // The service's base URL and CA file are written into the settings only after the service is
  // running. By then its address is known.
  void init() {
    FEnv = std::make_unique<TestEnv>();
    QVERIFY(InitAppPaths(QString(), QStringLiteral("/Vornalk")));
    FCertificates = std::make_unique<TestCertificates>();
    FVendor = std::make_unique<VendorStandin>(*FCertificates);
    FVendor->start();
    SetConnection(QStringLiteral("VendorBaseURL"), FVendor->baseUrl());
    SetConnection(QStringLiteral("CACertificates"), FCertificates->caFile());
  }

  void cleanup() {
    // What a start-up posted at its end is handled, as the program's event loop would.
    QCoreApplication::sendPostedEvents();
    // Torn down in reverse order of creation. The service goes before the certificates it
    // references, and the environment goes last.
    FVendor.reset();
    FCertificates.reset();
    FEnv.reset();
  }

  void operationsReadTheirAnswersAndSendNoCredentials() {
    RestErrorRecorder ui;
    // 17 May 2024 is the date the service answers unless a test sets another text.
    QCOMPARE(GetServerDate(), Date(2024, 5, 17));

    QString version, minimum, force, notice;
    QCOMPARE(GetServerNotifications(version, minimum, force, notice), 200);
    QCOMPARE(QStringList({version, minimum, force, notice}),
             QStringList({"1.4", "1.2", "0", "A new version is available."}));

    QString urls;
    QCOMPARE(GetServerUrls(urls), 200);
    QCOMPARE(urls.toUtf8(), VendorStandin::serverUrlsAnswer());

    // 5000 characters show that long content arrives whole in the "ecm" field.
    const QString longContent(5000, QLatin1Char('x'));
    // The form fields come in the reverse order of the arguments after the first. For example, the
    // second argument arrives as "ai" and the eighth, "500", as "hsc". A return of 1 is the
    // service's "received" code, as reportAnswerCodes shows.
    QCOMPARE(SubmitErrorReport("www Server Date", "It broke at start-up", "6.1.0-18-amd64", "Debian GNU/Linux 12",
                               "1.3", longContent, "Internal Server Error", "500"),
             1);
    const StandinRequest report = FVendor->lastRequest();
    QCOMPARE(report.method, QStringLiteral("POST"));
    QCOMPARE(report.formNames(), QStringList({"eo", "hsc", "hsm", "ecm", "ev", "we", "wb", "ai"}));
    QCOMPARE(report.formValue("eo"), QStringLiteral("www Server Date"));
    QCOMPARE(report.formValue("hsc"), QStringLiteral("500"));
    QCOMPARE(report.formValue("hsm"), QStringLiteral("Internal Server Error"));
    QCOMPARE(report.formValue("ecm"), longContent);
    QCOMPARE(report.formValue("ev"), QStringLiteral("1.3"));
    QCOMPARE(report.formValue("we"), QStringLiteral("Debian GNU/Linux 12"));
    QCOMPARE(report.formValue("wb"), QStringLiteral("6.1.0-18-amd64"));
    QCOMPARE(report.formValue("ai"), QStringLiteral("It broke at start-up"));

    // With all four parts empty, no proxy is used, but a request still reaches the service. It is
    // the fifth request counted below.
    QVERIFY(TestProxy({}, {}, {}, {}));

    QVERIFY(ui.errors.isEmpty());
    QVERIFY(ui.messages.isEmpty());
    // The busy count is back at zero after every operation, so every busy indication was ended.
    QCOMPARE(ui.busy, 0);
    QCOMPARE(FVendor->requestCount(), 5);
    // No request may carry an Authorization header or any header starting with "Gov-", in any
    // letter case. The failing path or header name is printed.
    for (const StandinRequest &request : FVendor->requests()) {
      QVERIFY2(!request.hasHeader("Authorization"), qPrintable(request.path));
      for (const auto &header : request.headers)
        QVERIFY2(!header.first.startsWith("Gov-", Qt::CaseInsensitive), qPrintable(header.first));
    }
  }

  // Dates are day first, with any run of non-digit separators between the parts. Empty text gives
  // the computer's date with no error. Year-first text, an impossible day or words give the
  // computer's date and exactly one error.
  void serverDateText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("expected");
    QTest::addColumn<bool>("reported");
    QTest::newRow("hyphens") << "17-05-2024" << Date(2024, 5, 17) << false;
    QTest::newRow("dots") << "17.05.2024" << Date(2024, 5, 17) << false;
    QTest::newRow("run of separators") << "17, 05, 2024" << Date(2024, 5, 17) << false;
    // Day first: "1/2/2025" is 1 February 2025, not 2 January.
    QTest::newRow("single digits") << "1/2/2025" << Date(2025, 2, 1) << false;
    QTest::newRow("empty keeps the computer's date") << "" << Today() << false;
    QTest::newRow("year first is not a date") << "2024-05-17" << Today() << true;
    QTest::newRow("31 February") << "31/02/2024" << Today() << true;
    QTest::newRow("words") << "tomorrow" << Today() << true;
  }

  void serverDateText() {
    QFETCH(QString, text);
    QFETCH(double, expected);
    QFETCH(bool, reported);
    RestErrorRecorder ui;
    // The text replaces the service's date answer for this test only, because init starts a new
    // service each time.
    FVendor->setServerDate(text);
    QCOMPARE(GetServerDate(), expected);
    QCOMPARE(ui.errors.size(), reported ? 1 : 0);
    if (reported)
      QCOMPARE(ui.errors[0].origin, QStringLiteral("www Server Date"));
  }

  // Each operation on a 500 answer: one error dialog naming it, and its default.
  void otherStatusGivesTheDefault_data() {
    // The operation column also supplies the error origin, which is "www " plus this text.
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("resource");
    QTest::newRow("date") << "Server Date" << "POST" << VendorStandin::serverDateResource();
    QTest::newRow("notifications") << "Server Notifications" << "GET" << VendorStandin::notificationsResource();
    QTest::newRow("urls") << "Server Urls" << "GET" << VendorStandin::serverUrlsResource();
    QTest::newRow("report") << "Submit Error Report" << "POST" << VendorStandin::errorReportResource();
    // The proxy test shows its errors as "Vpn Connection" and sends a POST to the date resource.
    QTest::newRow("proxy test") << "Vpn Connection" << "POST" << VendorStandin::serverDateResource();
  }

  void otherStatusGivesTheDefault() {
    QFETCH(QString, operation);
    QFETCH(QString, method);
    QFETCH(QString, resource);
    RestErrorRecorder ui;
    // Only the next request matching this method and pattern gets the 500. The resource is escaped
    // because the service matches it as a regular expression.
    FVendor->answerOnce(method, QRegularExpression::escape(resource),
                        StandinResponse::json(500, R"({"code":"SERVER_ERROR","message":"down"})"));
    // Pre-filled outputs show that a failing operation leaves them as they were.
    QString a = "a", b = "b", c = "c", d = "d";
    if (operation == "Server Date") {
      QCOMPARE(GetServerDate(), Today());
    } else if (operation == "Server Notifications") {
      QCOMPARE(GetServerNotifications(a, b, c, d), 500);
      QCOMPARE(QStringList({a, b, c, d}), QStringList({"a", "b", "c", "d"}));
    } else if (operation == "Server Urls") {
      QCOMPARE(GetServerUrls(a), 500);
      QCOMPARE(a, QStringLiteral("a"));
    } else if (operation == "Submit Error Report") {
      // An error report answered with a status other than 200 gives 0.
      QCOMPARE(SubmitErrorReport("o", "", "", "", "", "", "", ""), 0);
    } else {
      QCOMPARE(TestProxy({}, {}, {}, {}), false);
    }
    QCOMPARE(ui.errors.size(), 1);
    QCOMPARE(ui.errors[0].origin, "www " + operation);
    QCOMPARE(ui.errors[0].statusCode, 500);
    // The answer's body is passed to the error dialog unchanged.
    QCOMPARE(ui.errors[0].content, QStringLiteral(R"({"code":"SERVER_ERROR","message":"down"})"));
    QCOMPARE(ui.busy, 0);
  }

  // On a refused connection, the two operations that return a status give 0, not an HTTP status.
  // Each operation shows one error with non-empty text, in call order. The proxy test's error
  // names "Vpn Connection" as its status text.
  void unreachableServiceIsReportedAndGivesTheDefaults() {
    RestErrorRecorder ui;
    SetConnection(QStringLiteral("VendorBaseURL"), QStringLiteral("https://127.0.0.1:%1").arg(ClosedPort()));
    QString version = "v", minimum = "m", force = "f", notice = "n", urls = "u";
    QCOMPARE(GetServerDate(), Today());
    QCOMPARE(GetServerNotifications(version, minimum, force, notice), 0);
    QCOMPARE(GetServerUrls(urls), 0);
    QCOMPARE(SubmitErrorReport("o", "", "", "", "", "", "", ""), 0);
    QCOMPARE(TestProxy({}, {}, {}, {}), false);
    QCOMPARE(QStringList({version, minimum, force, notice, urls}), QStringList({"v", "m", "f", "n", "u"}));
    QStringList origins;
    for (const RecordedRestError &error : ui.errors) {
      origins << error.origin;
      QVERIFY(!error.content.isEmpty());
    }
    QCOMPARE(origins, QStringList({"www Server Date", "www Server Notifications", "www Server Urls",
                                   "www Submit Error Report", "www Vpn Connection"}));
    QCOMPARE(ui.errors.last().statusText, QStringLiteral("Vpn Connection"));
    QCOMPARE(ui.busy, 0);
  }

  void untrustedServiceIsNotAnswered() {
    RestErrorRecorder ui;
    TestCertificates otherAuthority;
    // A CA file from an unrelated authority makes the TLS handshake fail. The service never
    // records a request, and one error is shown.
    SetConnection(QStringLiteral("CACertificates"), otherAuthority.caFile());
    QCOMPARE(GetServerDate(), Today());
    QCOMPARE(ui.errors.size(), 1);
    QCOMPARE(FVendor->requestCount(), 0);
  }

  void noServiceConfiguredSendsNothingAndShowsNothing() {
    RestErrorRecorder ui;
    // With an empty base URL, each operation gives its default without sending anything or showing
    // anything. The proxy test is not part of this check.
    SetConnection(QStringLiteral("VendorBaseURL"), QString());
    QString version = "v", minimum = "m", force = "f", notice = "n", urls = "u";
    QCOMPARE(GetServerDate(), Today());
    QCOMPARE(GetServerNotifications(version, minimum, force, notice), 0);
    QCOMPARE(GetServerUrls(urls), 0);
    QCOMPARE(SubmitErrorReport("o", "", "", "", "", "", "", ""), 0);
    QCOMPARE(QStringList({version, minimum, force, notice, urls}), QStringList({"v", "m", "f", "n", "u"}));
    QVERIFY(ui.errors.isEmpty());
    QVERIFY(ui.messages.isEmpty());
    QCOMPARE(FVendor->requestCount(), 0);
  }

  // The report's answer body is read as a number. "1" gives 1 and no message. "-9" gives -9 and
  // one general-error message. A quoted "3" is still read as 3, with no message.
  void reportAnswerCodes_data() {
    QTest::addColumn<QByteArray>("code");
    QTest::addColumn<int>("expected");
    QTest::addColumn<QStringList>("messages");
    QTest::newRow("received") << QByteArray("1") << 1 << QStringList();
    QTest::newRow("refused") << QByteArray("-9") << -9 << QStringList{"Server Error: General error."};
    QTest::newRow("other code") << QByteArray("\"3\"") << 3 << QStringList();
  }

  void reportAnswerCodes() {
    QFETCH(QByteArray, code);
    QFETCH(int, expected);
    QFETCH(QStringList, messages);
    RestErrorRecorder ui;
    FVendor->setReportCode(code);
    QCOMPARE(SubmitErrorReport("o", "", "", "", "", "", "", ""), expected);
    QCOMPARE(ui.messages, messages);
  }

  // Only one user and password pair is accepted by the proxy. A wrong password and empty
  // credentials are both refused.
  void proxyTestThroughTheProxy_data() {
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("expected");
    QTest::newRow("right credentials") << "alice" << "s3cret pass" << true;
    QTest::newRow("wrong password") << "alice" << "guess" << false;
    QTest::newRow("no credentials") << "" << "" << false;
  }

  void proxyTestThroughTheProxy() {
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(bool, expected);
    RestErrorRecorder ui;
    ProxyStandin proxy("alice", "s3cret pass");
    proxy.start();
    // Host and port are given directly. On success, exactly one tunnel is opened and one request
    // reaches the service. On refusal, there is no tunnel, one error and no request.
    QCOMPARE(TestProxy(user, password, "127.0.0.1", QString::number(proxy.port())), expected);
    QCOMPARE(proxy.tunnels(), expected ? 1 : 0);
    QCOMPARE(ui.errors.size(), expected ? 0 : 1);
    if (!expected) {
      QCOMPARE(ui.errors[0].origin, QStringLiteral("www Vpn Connection"));
      QCOMPARE(ui.errors[0].statusText, QStringLiteral("Vpn Connection"));
    }
    QCOMPARE(FVendor->requestCount(), expected ? 1 : 0);
  }

  void proxyTestWithAnEmptyPortKeepsTheStoredPort() {
    RestErrorRecorder ui;
    ProxyStandin proxy("alice", "pw");
    proxy.start();
    // The stored user and password are "old", which the proxy would refuse. The single tunnel
    // shows that the credentials passed in were used, with only the empty port taken from the
    // settings.
    WriteProxySettings("old", "old", "127.0.0.1", QString::number(proxy.port()));
    QVERIFY(TestProxy("alice", "pw", "127.0.0.1", ""));
    QCOMPARE(proxy.tunnels(), 1);
  }

  void unreachableProxyIsShownOnceAndGivesFalse() {
    RestErrorRecorder ui;
    // The proxy itself is unreachable here. The test gives false with one non-empty error, and the
    // service receives nothing.
    QCOMPARE(TestProxy("alice", "pw", "127.0.0.1", QString::number(ClosedPort())), false);
    QCOMPARE(ui.errors.size(), 1);
    QCOMPARE(ui.errors[0].statusText, QStringLiteral("Vpn Connection"));
    QVERIFY(!ui.errors[0].content.isEmpty());
    QCOMPARE(FVendor->requestCount(), 0);
  }

  void storedProxyCarriesEveryOperation() {
    RestErrorRecorder ui;
    ProxyStandin proxy("bob", "pa55");
    proxy.start();
    // These proxy settings are stored, not passed in, so every operation below must find them on
    // its own.
    WriteProxySettings("bob", "pa55", "127.0.0.1", QString::number(proxy.port()));
    QString urls, version, minimum, force, notice;
    QCOMPARE(GetServerUrls(urls), 200);
    QCOMPARE(GetServerNotifications(version, minimum, force, notice), 200);
    QCOMPARE(GetServerDate(), Date(2024, 5, 17));
    QCOMPARE(SubmitErrorReport("o", "", "", "", "", "", "", ""), 1);
    // All through the proxy. The questions, the reference date (a POST) among them, share one
    // tunnel kept open between them; the error report changes something and has a tunnel of its own.
    QCOMPARE(proxy.tunnels(), 2);
    // The indices follow the call order above: 0 is the links, 1 the notices, 2 the date and 3 the
    // report.
    const QList<StandinRequest> sent = FVendor->requests();
    QCOMPARE(sent.size(), 4);
    QCOMPARE(sent[2].method, QStringLiteral("POST"));
    QCOMPARE(sent[1].connection, sent[0].connection);
    QCOMPARE(sent[2].connection, sent[0].connection);
    QVERIFY(sent[3].connection != sent[0].connection);
    QVERIFY(ui.errors.isEmpty());
  }

  void environmentProxyIsNotUsedWithoutASetting() {
    RestErrorRecorder ui;
    ProxyStandin proxy("x", "y");
    proxy.start();
    // Both spellings of the HTTPS variable and all_proxy point at a proxy, and no_proxy is cleared
    // so nothing exempts 127.0.0.1. Only the proxy's counts can show whether the variables were
    // used.
    const QString address = QStringLiteral("http://127.0.0.1:%1").arg(proxy.port());
    qputenv("https_proxy", address.toUtf8());
    qputenv("HTTPS_PROXY", address.toUtf8());
    qputenv("all_proxy", address.toUtf8());
    qunsetenv("no_proxy");
    qunsetenv("NO_PROXY");
    const TDateTime date = GetServerDate();
    // The variables are removed before any comparison. A failing QCOMPARE returns from the test,
    // and the variables would otherwise stay set for the tests after it.
    qunsetenv("https_proxy");
    qunsetenv("HTTPS_PROXY");
    qunsetenv("all_proxy");
    QCOMPARE(date, Date(2024, 5, 17));
    // The proxy saw neither a tunnel nor a refused attempt, so the date came over a direct
    // connection.
    QCOMPARE(proxy.tunnels() + proxy.refusals(), 0);
    QVERIFY(ui.errors.isEmpty());
  }

  // Asked ahead, the start-up's questions give what asking them in turn gives, show the same errors
  // at the same operations, and leave the service asked the same requests in the same order:
  // nothing after a service that could not be reached, no date after a notice that forces an
  // update.
  void startUpAskedAheadGivesAndShowsWhatAskingInTurnDoes_data() {
    QTest::addColumn<QString>("situation");
    QTest::newRow("all answered") << "answered";
    QTest::newRow("web links refused") << "links";
    QTest::newRow("notice refused") << "notice";
    QTest::newRow("date refused") << "date";
    QTest::newRow("date unreadable") << "unreadable";
    QTest::newRow("update forced") << "forced";
    QTest::newRow("service unreachable") << "unreachable";
    QTest::newRow("service untrusted") << "untrusted";
  }

  void startUpAskedAheadGivesAndShowsWhatAskingInTurnDoes() {
    QFETCH(QString, situation);
    // Arms a single 503 answer for one method and resource.
    const auto refuse = [&](const char *AMethod, const QString &AResource) {
      FVendor->answerOnce(AMethod, QRegularExpression::escape(AResource),
                          StandinResponse::json(503, R"({"code":"DOWN","message":"maintenance"})"));
    };
    // Run before each of the two passes. The first pass uses up the one-time refusal, and the
    // request log must start empty for each comparison.
    const auto prepare = [&] {
      FVendor->clearRequests();
      if (situation == QLatin1String("links"))
        refuse("GET", VendorStandin::serverUrlsResource());
      else if (situation == QLatin1String("notice"))
        refuse("GET", VendorStandin::notificationsResource());
      else if (situation == QLatin1String("date"))
        refuse("POST", VendorStandin::serverDateResource());
    };
    // Kept for the whole test, so its CA file exists during both passes in the "untrusted" case.
    TestCertificates otherAuthority;
    if (situation == QLatin1String("unreadable"))
      FVendor->setServerDate(QStringLiteral("tomorrow"));
    else if (situation == QLatin1String("forced"))
      FVendor->setNotifications(R"({"version":"9.0","minimumversion":"9.0","forceupdate":"0","notification":"Go."})");
    else if (situation == QLatin1String("unreachable"))
      SetConnection(QStringLiteral("VendorBaseURL"), QStringLiteral("https://127.0.0.1:%1").arg(ClosedPort()));
    else if (situation == QLatin1String("untrusted"))
      SetConnection(QStringLiteral("CACertificates"), otherAuthority.caFile());

    prepare();
    QStringList inTurn, inTurnShown;
    {
      // Each pass gets its own recorder in its own scope, so its errors and busy count are kept
      // apart from the other pass.
      RestErrorRecorder ui;
      inTurn = AskAsTheStartUpDoes();
      inTurnShown = Shown(ui);
      QCOMPARE(ui.busy, 0);
    }
    const QStringList inTurnAsked = Asked(*FVendor);

    prepare();
    QStringList ahead, aheadShown;
    {
      RestErrorRecorder ui;
      TVendorPrefetch prefetch;
      // The prefetch must really start here, or this pass would just repeat the first one.
      QVERIFY(prefetch.Started());
      ahead = AskAsTheStartUpDoes();
      aheadShown = Shown(ui);
      QCOMPARE(ui.busy, 0);
    }
    QCOMPARE(ahead, inTurn);
    QCOMPARE(aheadShown, inTurnShown);
    QCOMPARE(Asked(*FVendor), inTurnAsked);
    // Every failure is shown once, a date that cannot be read included.
    const bool fails = situation != QLatin1String("answered") && situation != QLatin1String("forced");
    QCOMPARE(aheadShown.size(), fails ? 1 : 0);
  }

  // An answer of any status is the service answering: the start-up goes on asking it, so that a
  // broken web-link table never hides the notice or a critical update. Only a failure to get an
  // answer at all (a refused connection, a failed TLS handshake) ends the start-up's questions.
  // Asked ahead or in turn, the same requests go out and the same is shown.
  void startUpGoesOnAfterAnAnswerOfAnyStatus_data() {
    QTest::addColumn<QString>("situation");
    QTest::addColumn<int>("asked");
    QTest::addColumn<int>("shown");
    QTest::addColumn<QString>("force");
    // For example, "links 500" still sends four requests: links, notices and two dates. With an
    // update forced, only links and notices go out, and index 5 reads "1". A 503 on the notices
    // leaves force at its seed "f". A refused connection or a failed handshake sends nothing and
    // shows one error.
    QTest::newRow("web links 500") << "links 500" << 4 << 1 << "0";
    QTest::newRow("web links 404") << "links 404" << 4 << 1 << "0";
    QTest::newRow("web links 500, update forced") << "links 500 forced" << 2 << 1 << "1";
    QTest::newRow("notice 503") << "notice 503" << 4 << 1 << "f";
    QTest::newRow("first date 500") << "date 500" << 4 << 1 << "0";
    // The start-up takes the computer's date after the first date it cannot read.
    QTest::newRow("dates unreadable") << "unreadable" << 3 << 1 << "0";
    QTest::newRow("connection refused") << "unreachable" << 0 << 1 << "f";
    QTest::newRow("TLS handshake fails") << "untrusted" << 0 << 1 << "f";
  }

  void startUpGoesOnAfterAnAnswerOfAnyStatus() {
    QFETCH(QString, situation);
    QFETCH(int, asked);
    QFETCH(int, shown);
    QFETCH(QString, force);
    TestCertificates otherAuthority;
    if (situation == QLatin1String("unreachable"))
      SetConnection(QStringLiteral("VendorBaseURL"), QStringLiteral("https://127.0.0.1:%1").arg(ClosedPort()));
    else if (situation == QLatin1String("untrusted"))
      SetConnection(QStringLiteral("CACertificates"), otherAuthority.caFile());
    else if (situation == QLatin1String("unreadable"))
      FVendor->setServerDate(QStringLiteral("tomorrow"));
    else if (situation.endsWith(QLatin1String("forced")))
      FVendor->setNotifications(R"({"version":"9.0","minimumversion":"1.0","forceupdate":"1","notification":"Go."})");
    // "links 500 forced" splits into three words: the resource, the status and a marker. A single
    // word such as "unreadable" arms no refusal.
    const QStringList words = situation.split(QLatin1Char(' '));
    for (const bool ahead : {false, true}) {
      FVendor->clearRequests();
      if (words.size() > 1) {
        const QString resource = words[0] == QLatin1String("links")    ? VendorStandin::serverUrlsResource()
                                 : words[0] == QLatin1String("notice") ? VendorStandin::notificationsResource()
                                                                       : VendorStandin::serverDateResource();
        // Only the date is asked with POST, so the method follows the first word.
        FVendor->answerOnce(words[0] == QLatin1String("date") ? "POST" : "GET", QRegularExpression::escape(resource),
                            StandinResponse::json(words[1].toInt(), R"({"code":"DOWN"})"));
      }
      RestErrorRecorder ui;
      std::unique_ptr<TVendorPrefetch> prefetch;
      if (ahead) {
        prefetch = std::make_unique<TVendorPrefetch>();
        QVERIFY(prefetch->Started());
      }
      const QStringList given = AskAsTheStartUpDoes();
      // The prefetch is ended before the requests are counted.
      prefetch.reset();
      QCOMPARE(FVendor->requestCount(), asked);
      QCOMPARE(ui.errors.size(), shown);
      // Index 5 is the force value: status, links, status, version, minimum, force.
      QCOMPARE(given.at(5), force);
    }
  }

  // Under a process or thread limit (RLIMIT_NPROC, a container's pids limit) no thread can be
  // made: the start-up sends its questions itself, one after the other, and has every answer.
  // pthread_create tries clone3 first and clone when the system does not know clone3.
  void startUpGoesOnWhenNoThreadCanBeMade() {
    RestErrorRecorder ui;
    bool started = true;
    QStringList given;
    // clone3 fails with ENOSYS, so pthread_create falls back to clone. clone then fails with
    // EAGAIN, as a thread limit gives.
    QVERIFY(RunWithFailingCalls({{FailingCall::clone3, ENOSYS}, {FailingCall::clone, EAGAIN}}, [&] {
      TVendorPrefetch prefetch;
      started = prefetch.Started();
      given = AskAsTheStartUpDoes();
    }));
    // The prefetch reports that it did not start, yet the list below is the full nine entries of a
    // normal start-up.
    QVERIFY(!started);
    QCOMPARE(given, (QStringList{"200", QString::fromUtf8(VendorStandin::serverUrlsAnswer()), "200", "1.4", "1.2", "0",
                                 "A new version is available.", QString::number(Date(2024, 5, 17)),
                                 QString::number(Date(2024, 5, 17))}));
    // The requests are the same, in the same order, as a start-up that asks in turn.
    QCOMPARE(Asked(*FVendor), VendorStandin::startUpAsked());
    QVERIFY(ui.errors.isEmpty());
  }

  // The reference date is asked where the start-up asks it, never ahead: a notice that keeps the
  // user at a dialog for a long time must not leave the start-up with an earlier day's date.
  void startUpAsksTheDateOnlyWhenItNeedsIt() {
    RestErrorRecorder ui;
    {
      TVendorPrefetch prefetch;
      QVERIFY(prefetch.Started());
      // Waits, while processing events, until two requests have arrived ahead. The prefetch ends
      // with the scope, and only links and notices were sent, no date.
      QTRY_VERIFY(FVendor->requestCount() >= 2);
    }
    QCOMPARE(Asked(*FVendor), (QStringList{QStringLiteral("GET ") + VendorStandin::serverUrlsResource(),
                                           QStringLiteral("GET ") + VendorStandin::notificationsResource()}));

    FVendor->clearRequests();
    TVendorPrefetch prefetch;
    QString urls, version, minimum, force, notice;
    QCOMPARE(GetServerUrls(urls), 200);
    QCOMPARE(GetServerNotifications(version, minimum, force, notice), 200);
    // Day first, "02/01/2025" is 2 January 2025. The changed answer is taken because the date is
    // asked only now.
    FVendor->setServerDate(QStringLiteral("02/01/2025")); // midnight passed while the notice was read
    QCOMPARE(GetServerDate(), Date(2025, 1, 2));
    QVERIFY(ui.errors.isEmpty());
  }

  // A setting changed after the questions went ahead: the start-up asks again with the setting
  // as it is now, and takes those answers.
  void startUpAsksAgainWhenASettingChangedMeanwhile() {
    RestErrorRecorder ui;
    VendorStandin other(*FCertificates);
    other.start();
    // This second service answers a different date, 1 February 2025, so its answers can be told
    // from the first service's.
    other.setServerDate(QStringLiteral("01/02/2025"));
    TVendorPrefetch prefetch;
    QVERIFY(prefetch.Started());
    // The URL is changed after the prefetch has started. Dates from the second service and its
    // full start-up sequence show that the questions were asked again.
    SetConnection(QStringLiteral("VendorBaseURL"), other.baseUrl());
    const QStringList given = AskAsTheStartUpDoes();
    // Entries 7 and 8 are the two dates.
    QCOMPARE(given.mid(7), QStringList({QString::number(Date(2025, 2, 1)), QString::number(Date(2025, 2, 1))}));
    QCOMPARE(Asked(other), VendorStandin::startUpAsked());
    QVERIFY(ui.errors.isEmpty());
  }

  void corruptStoredProxySendsNothing() {
    RestErrorRecorder ui;
    // Stores an obscured MTDProxy value with no fields. The operations read it before sending, and
    // the date fails with that CSV error, no request and the computer's date.
    IniWriteString(AppIniFile, QStringLiteral("Application"), QStringLiteral("MTDProxy"), ObscureText("no fields"), true);
    QCOMPARE(GetServerDate(), Today());
    QCOMPARE(FVendor->requestCount(), 0);
    QCOMPARE(ui.errors.size(), 1);
    QCOMPARE(ui.errors[0].content, QStringLiteral("CSV variable not found."));
  }
};

// Runs the tests under a QCoreApplication with no GUI.
QTEST_GUILESS_MAIN(TestWWW_Vornalk)
#include "TestWWW_Vornalk.moc"
