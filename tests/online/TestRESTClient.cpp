// The HTTPS client against a stand-in server on 127.0.0.1: what goes on the wire, what comes back,
// and the trust and transport rules (TLS, certificate authorities, proxies, redirects).
#include "online/CRESTClient.h"

#include "standins/ProxyStandin.h"
#include "standins/RawTlsServer.h"
#include "standins/SilentStandin.h"
#include "standins/StandinServer.h"
#include "support/RefusedCurlOption.h"
#include "support/TestCertificates.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <optional>
#include <thread>

#include <openssl/ssl.h>
#include <sys/stat.h>

class TestRESTClient : public QObject {
  Q_OBJECT

  TestCertificates FCerts;
  std::unique_ptr<StandinServer> FServer;

  TRESTClient Client() const {
    TRESTClient c;
    c.BaseURL = FServer->baseUrl();
    c.CACertificates = FCerts.caFile();
    c.ConnectTimeoutSeconds = 5;
    c.TimeoutSeconds = 10;
    return c;
  }

  // Why the request got no answer; empty when it got one.
  static QString FailureOf(TRESTRequest &ARequest) {
    try {
      ARequest.Execute();
    } catch (const ERESTClientError &e) {
      return e.message();
    }
    return {};
  }

private slots:
  void initTestCase() {
    FServer = std::make_unique<StandinServer>(FCerts);
    FServer->on(QStringLiteral("GET"), QStringLiteral("/echo.*"),
                [](const StandinRequest &) { return StandinResponse::json(200, R"({"ok":true})"); });
    FServer->on(QStringLiteral("POST"), QStringLiteral("/echo.*"), [](const StandinRequest &) {
      return StandinResponse::json(201, "{}").withHeader("X-CorrelationId", "abc-123");
    });
    FServer->on(QStringLiteral("GET"), QStringLiteral("/moved"),
                [](const StandinRequest &) { return StandinResponse::text(302, "").withHeader("Location", "/echo"); });
    FServer->start();
  }

  void init() { FServer->clearRequests(); }

  void getSendsQueryInOrderAfterTheResourceQuery() {
    TRESTClient client = Client();
    client.Accept = QStringLiteral("application/vnd.hmrc.1.0+json");
    TRESTResponse response;
    TRESTRequest request(client, response);
    request.Resource = QStringLiteral("/echo/v?from=2024-01-01&to=2024-12-31");
    request.AddParameter(QStringLiteral("zeta"), QStringLiteral("a b&c=d/é"));
    request.AddParameter(QStringLiteral("alpha"), QString());
    request.Execute();

    QCOMPARE(response.StatusCode, 200);
    QCOMPARE(response.StatusText, QStringLiteral("OK"));
    QCOMPARE(response.Content, QStringLiteral(R"({"ok":true})"));
    const StandinRequest got = FServer->lastRequest();
    QCOMPARE(got.method, QStringLiteral("GET"));
    QCOMPARE(got.target, QStringLiteral("/echo/v?from=2024-01-01&to=2024-12-31&zeta=a%20b%26c%3Dd%2F%C3%A9&alpha="));
    QCOMPARE(got.queryNames(), (QStringList{"from", "to", "zeta", "alpha"}));
    QCOMPARE(got.queryValue(QStringLiteral("zeta")), QStringLiteral("a b&c=d/é"));
    QCOMPARE(got.header(QStringLiteral("Accept")), QStringLiteral("application/vnd.hmrc.1.0+json"));
    QVERIFY(got.body.isEmpty());
  }

  void headersAreSentAsBuiltInTheirOrderWithEmptyOnesPresent() {
    RawTlsServer wire(FCerts);
    TRESTClient client = Client();
    client.BaseURL = wire.baseUrl();
    client.Accept = QStringLiteral("application/vnd.hmrc.1.0+json");
    TRESTResponse response;
    TRESTRequest request(client, response);
    request.Resource = QStringLiteral("/echo");
    request.Accept = QStringLiteral("application/vnd.hmrc.2.0+json");
    request.AddParameter(QStringLiteral("Gov-Client-Multi-Factor"), QString(), TRESTRequestParameterKind::pkHTTPHEADER,
                         true);
    request.AddParameter(QStringLiteral("Gov-Client-Screens"), QStringLiteral("width=1920&height=1080"),
                         TRESTRequestParameterKind::pkHTTPHEADER, true);
    request.AddParameter(QStringLiteral("Gov-Test-Scenario"), QStringLiteral("MULTIPLE_PAYMENTS"),
                         TRESTRequestParameterKind::pkHTTPHEADER);
    request.AddParameter(QStringLiteral("X-Name"), QStringLiteral("Zoë 100%"), TRESTRequestParameterKind::pkHTTPHEADER);
    request.AddParameter(QStringLiteral("Authorization"), QStringLiteral("Bearer abc/def=="),
                         TRESTRequestParameterKind::pkHTTPHEADER, true);
    request.Execute();
    QCOMPARE(response.StatusCode, 200);

    QCOMPARE(wire.requests().size(), 1);
    const RawRequest got = wire.requests().first();
    QCOMPARE(got.requestLine, QByteArray("GET /echo HTTP/1.1"));
    QList<QByteArray> ours;
    for (const QByteArray &name : got.headerNames())
      if (name != "Host")
        ours << name;
    QCOMPARE(ours, (QList<QByteArray>{"Accept", "Gov-Client-Multi-Factor", "Gov-Client-Screens", "Gov-Test-Scenario",
                                      "X-Name", "Authorization"}));
    QCOMPARE(got.header("Accept"), QByteArray("application/vnd.hmrc.2.0+json"));
    QCOMPARE(got.header("Gov-Client-Multi-Factor"), QByteArray());
    QCOMPARE(got.header("Gov-Client-Screens"), QByteArray("width=1920&height=1080"));
    QCOMPARE(got.header("Gov-Test-Scenario"), QByteArray("MULTIPLE_PAYMENTS"));
    QCOMPARE(got.header("X-Name"), QByteArray("Zo%C3%AB 100%25"));
    QCOMPARE(got.header("Authorization"), QByteArray("Bearer abc/def=="));
  }

  void postCarriesFormFieldsOrABody_data() {
    QTest::addColumn<bool>("withBody");
    QTest::addColumn<bool>("withField");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("contentType");
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("form fields") << false << true << "/echo/token"
                                 << "application/x-www-form-urlencoded"
                                 << QByteArray("grant_type=refresh_token&scope=read%3Avat%20write%3Avat");
    QTest::newRow("no fields: empty body") << false << false << "/echo/token"
                                           << "application/x-www-form-urlencoded" << QByteArray();
    QTest::newRow("body: fields go to the query")
        << true << true << "/echo/token?grant_type=refresh_token&scope=read%3Avat%20write%3Avat"
        << "application/json" << QByteArray("{\"periodKey\":\"#001\",\"finalised\":true}");
  }

  void postCarriesFormFieldsOrABody() {
    QFETCH(bool, withBody);
    QFETCH(bool, withField);
    QFETCH(QString, target);
    QFETCH(QString, contentType);
    QFETCH(QByteArray, body);
    TRESTClient client = Client();
    TRESTResponse response;
    TRESTRequest request(client, response);
    request.Method = TRESTRequestMethod::rmPOST;
    request.Resource = QStringLiteral("/echo/token");
    if (withField) {
      request.AddParameter(QStringLiteral("grant_type"), QStringLiteral("refresh_token"));
      request.AddParameter(QStringLiteral("scope"), QStringLiteral("read:vat write:vat"));
    }
    if (withBody)
      request.AddBody(QString::fromUtf8(body));
    request.Execute();

    QCOMPARE(response.StatusCode, 201);
    QCOMPARE(response.StatusText, QStringLiteral("Created"));
    QCOMPARE(response.HeaderValue(QStringLiteral("x-correlationid")), QStringLiteral("abc-123"));
    const StandinRequest got = FServer->lastRequest();
    QCOMPARE(got.method, QStringLiteral("POST"));
    QCOMPARE(got.target, target);
    QCOMPARE(got.header(QStringLiteral("Content-Type")), contentType);
    QCOMPARE(got.header(QStringLiteral("Content-Length")), QString::number(body.size()));
    QCOMPARE(got.body, body);
    QVERIFY(!got.hasHeader(QStringLiteral("Expect")));
  }

  void errorStatusesAreAnswersAndRedirectsAreNotFollowed_data() {
    QTest::addColumn<QString>("resource");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("statusText");
    QTest::newRow("404") << "/nowhere" << 404 << "Not Found";
    QTest::newRow("302 kept") << "/moved" << 302 << "Found";
  }

  void errorStatusesAreAnswersAndRedirectsAreNotFollowed() {
    QFETCH(QString, resource);
    QFETCH(int, status);
    QFETCH(QString, statusText);
    TRESTClient client = Client();
    TRESTResponse response;
    TRESTRequest request(client, response);
    request.Resource = resource;
    request.Execute();
    QCOMPARE(response.StatusCode, status);
    QCOMPARE(response.StatusText, statusText);
    QCOMPARE(FServer->requestCount(), 1);
  }

  void headerWithLineBreakOrNullIsRefusedBeforeSending_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("doNotEncode");
    QTest::newRow("CR LF in a value") << "Gov-Client-User-IDs"
                                      << "os=a\r\nX-Injected: 1" << true;
    QTest::newRow("LF in an encoded value") << "Gov-Test-Scenario"
                                            << "A\nB" << false;
    QTest::newRow("NUL in a value") << "Authorization" << QStringLiteral("Bearer a") + QChar(0) + "b" << true;
    QTest::newRow("CR in a name") << "X-A\rB"
                                  << "1" << true;
  }

  void headerWithLineBreakOrNullIsRefusedBeforeSending() {
    QFETCH(QString, name);
    QFETCH(QString, value);
    QFETCH(bool, doNotEncode);
    TRESTClient client = Client();
    TRESTResponse response;
    TRESTRequest request(client, response);
    request.Resource = QStringLiteral("/echo");
    request.AddParameter(name, value, TRESTRequestParameterKind::pkHTTPHEADER, doNotEncode);
    QVERIFY_THROWS_EXCEPTION(EVornalkError, request.Execute());
    QCOMPARE(FServer->requestCount(), 0);
  }

  // A libcurl older than 7.80 refuses the hook that tells whether a request reached the server. A
  // change is then not sent at all (its lost answer would look as if it never went out); a question
  // still is, asking it again being harmless.
  void withoutTheSentHookOnlyQuestionsGoOut_data() {
    QTest::addColumn<TRESTRequestMethod>("method");
    QTest::addColumn<TRESTRequestEffect>("effect");
    QTest::addColumn<int>("status"); // 0: refused before sending
    QTest::newRow("POST change") << TRESTRequestMethod::rmPOST << TRESTRequestEffect::reChange << 0;
    QTest::newRow("POST question") << TRESTRequestMethod::rmPOST << TRESTRequestEffect::reQuestion << 201;
    QTest::newRow("GET") << TRESTRequestMethod::rmGET << TRESTRequestEffect::reChange << 200;
  }

  void withoutTheSentHookOnlyQuestionsGoOut() {
    QFETCH(TRESTRequestMethod, method);
    QFETCH(TRESTRequestEffect, effect);
    QFETCH(int, status);
    TRESTClient client = Client();
    TRESTResponse response;
    TRESTRequest request(client, response);
    request.Method = method;
    request.Effect = effect;
    request.Resource = QStringLiteral("/echo");
    const RefusedCurlOption oldLibcurl(CURLOPT_PREREQFUNCTION);
    if (status == 0) {
      try {
        request.Execute();
        QFAIL("a change went out though nobody could tell whether it reached the server");
      } catch (const ERESTClientError &e) {
        QVERIFY(!e.Sent());
        QVERIFY2(e.message().contains(QStringLiteral("7.80")), qPrintable(e.message()));
      }
      QCOMPARE(FServer->requestCount(), 0);
    } else {
      request.Execute();
      QCOMPARE(response.StatusCode, status);
      QCOMPARE(FServer->requestCount(), 1);
    }
    QVERIFY(oldLibcurl.refusals() > 0);
  }

  void unknownAuthorityIsRefused() {
    TestCertificates other;
    StandinServer stranger(other);
    stranger.on(QStringLiteral("GET"), QStringLiteral("/echo"),
                [](const StandinRequest &) { return StandinResponse::json(200, "{}"); });
    stranger.start();

    for (const QString &caFile : {FCerts.caFile(), QString()}) {
      TRESTClient client = Client();
      client.BaseURL = stranger.baseUrl();
      client.CACertificates = caFile; // ours, or the system's alone: neither knows the stranger
      TRESTResponse response;
      TRESTRequest request(client, response);
      request.Resource = QStringLiteral("/echo");
      QVERIFY_THROWS_EXCEPTION(ERESTClientError, request.Execute());
    }
    QCOMPARE(stranger.requestCount(), 0);
  }

  // The configured authorities file is read as a regular file of a bundle's size (up to 8 MB):
  // anything else fails the request with the reason, before a connection is made, and never blocks
  // or fills the memory (a pipe nobody writes to, an endless device).
  void authoritiesFileThatIsNoBundleFailsTheRequest_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason"); // empty: the file is read and the request answered
    QTest::newRow("a bundle at the size limit") << "atLimit"
                                                << "";
    QTest::newRow("a bundle a byte over the size limit") << "overLimit"
                                                         << "larger than 8 MB";
    QTest::newRow("named pipe") << "fifo"
                                << "Not a regular file";
    QTest::newRow("endless device") << "/dev/zero"
                                    << "Not a regular file";
    QTest::newRow("folder") << "folder"
                            << "Not a regular file";
    QTest::newRow("far larger than a bundle") << "large"
                                              << "larger than 8 MB";
    QTest::newRow("missing") << "missing"
                             << "there is no such file";
    QTest::newRow("no certificate in it") << "empty"
                                          << "holds no certificate";
  }

  void authoritiesFileThatIsNoBundleFailsTheRequest() {
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    QString file = dir.filePath(QStringLiteral("authorities.pem"));
    if (kind == QLatin1String("fifo")) {
      QCOMPARE(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
    } else if (kind == QLatin1String("folder")) {
      QVERIFY(QDir().mkdir(file));
    } else if (kind == QLatin1String("large")) {
      // A bundle's text repeated far past any real bundle's size.
      QFile bundle(FCerts.caFile()), big(file);
      QVERIFY(bundle.open(QIODevice::ReadOnly) && big.open(QIODevice::WriteOnly));
      const QByteArray pem = bundle.readAll();
      while (big.size() < 9 * 1024 * 1024)
        big.write(pem);
    } else if (kind.endsWith(QLatin1String("Limit"))) {
      // The test CA, then a line of other text up to the size.
      QByteArray bytes = readFileBytes(FCerts.caFile()) + '\n';
      bytes += QByteArray(8 * 1024 * 1024 + (kind == QLatin1String("overLimit") ? 1 : 0) - bytes.size(), 'x');
      QVERIFY(writeFileBytes(file, bytes));
    } else if (kind == QLatin1String("empty")) {
      QFile empty(file);
      QVERIFY(empty.open(QIODevice::WriteOnly));
    } else if (kind != QLatin1String("missing")) {
      file = kind;
    }
    const int connections = FServer->connectionsAccepted();
    TRESTClient client = Client();
    client.CACertificates = file;
    TRESTResponse response;
    TRESTRequest request(client, response);
    request.Resource = QStringLiteral("/echo");
    const QString failure = FailureOf(request);
    if (reason.isEmpty()) {
      QVERIFY2(failure.isEmpty(), qPrintable(failure));
      QCOMPARE(response.StatusCode, 200);
      return;
    }
    QVERIFY2(failure.contains(file) && failure.contains(reason), qPrintable(failure));
    QCOMPARE(FServer->connectionsAccepted(), connections);
    QCOMPARE(FServer->requestCount(), 0);
  }

  // One round trip per request: a second request to the same server goes out on the connection
  // the first one opened, but never under another trust than the one it was verified with.
  void keptConnectionIsReusedOnlyUnderTheSameTrust() {
    StandinServer server(FCerts);
    server.on(QStringLiteral("GET"), QStringLiteral("/echo"),
              [](const StandinRequest &) { return StandinResponse::json(200, "{}"); });
    server.start();
    const auto send = [&server, this](const QString &ACaFile) {
      TRESTClient client = Client();
      client.BaseURL = server.baseUrl();
      client.CACertificates = ACaFile;
      TRESTResponse response;
      TRESTRequest request(client, response);
      request.Resource = QStringLiteral("/echo");
      request.Execute();
      return response.StatusCode;
    };
    QCOMPARE(send(FCerts.caFile()), 200);
    QCOMPARE(send(FCerts.caFile()), 200);
    QCOMPARE(server.connectionsAccepted(), 1);
    QCOMPARE(server.requests().at(1).connection, server.requests().at(0).connection);

    // The system's authorities alone do not know the test CA: the kept connection is not used.
    QVERIFY_THROWS_EXCEPTION(ERESTClientError, send(QString()));
    QCOMPARE(server.requestCount(), 2);
    QCOMPARE(send(FCerts.caFile()), 200);
    QCOMPARE(server.connectionsAccepted(), 3);
  }

  // libcurl sends a request again by itself when a kept connection dies before any answer came.
  // Asking again changes nothing for a question (every GET, and a POST marked so), so a question
  // goes out on the kept connection and may go out twice; a change (a return, a token grant) never
  // goes out on a kept connection and is sent once, however its connection fails. A connection that
  // dies after the request went out is no answer, and says that the request went out.
  void aChangeGoesOutOnceWhenItsConnectionDies_data() {
    QTest::addColumn<bool>("post");
    QTest::addColumn<bool>("body");
    QTest::addColumn<bool>("question"); // a POST marked as a question
    QTest::addColumn<bool>("kept");     // a GET before it leaves a connection to reuse
    QTest::addColumn<int>("arrived");
    QTest::newRow("GET on a new connection") << false << false << false << false << 1;
    QTest::newRow("GET on a kept connection: sent again") << false << false << false << true << 2;
    QTest::newRow("POST of form fields on a new connection") << true << false << false << false << 1;
    QTest::newRow("POST of form fields after a kept connection") << true << false << false << true << 1;
    QTest::newRow("POST of a body after a kept connection") << true << true << false << true << 1;
    QTest::newRow("POST question on a kept connection: sent again") << true << false << true << true << 2;
  }

  void aChangeGoesOutOnceWhenItsConnectionDies() {
    QFETCH(bool, post);
    QFETCH(bool, body);
    QFETCH(bool, question);
    QFETCH(bool, kept);
    QFETCH(int, arrived);
    RESTCloseConnections();
    RawTlsServer wire(FCerts, 201);
    bool droppedOne = false;
    // The first request to /change is read whole, then its connection closes without an answer.
    wire.keepConnections([&droppedOne](const RawRequest &ARequest) {
      if (droppedOne || !ARequest.requestLine.contains(" /change"))
        return false;
      droppedOne = true;
      return true;
    });
    TRESTClient client = Client();
    client.BaseURL = wire.baseUrl();
    if (kept) {
      TRESTResponse response;
      TRESTRequest warm(client, response);
      warm.Resource = QStringLiteral("/warm");
      warm.Execute();
      QCOMPARE(response.StatusCode, 201);
    }
    TRESTResponse response;
    response.StatusCode = 299;
    TRESTRequest request(client, response);
    request.Method = post ? TRESTRequestMethod::rmPOST : TRESTRequestMethod::rmGET;
    if (question)
      request.Effect = TRESTRequestEffect::reQuestion;
    request.Resource = QStringLiteral("/change");
    request.AddParameter(QStringLiteral("grant_type"), QStringLiteral("refresh_token"));
    if (body)
      request.AddBody(QStringLiteral(R"({"periodKey":"18A1"})"));
    bool sent = false;
    QString failure;
    try {
      request.Execute();
    } catch (const ERESTClientError &e) {
      failure = e.message();
      sent = e.Sent();
    }

    QList<RawRequest> changes = wire.requests();
    changes.removeIf([](const RawRequest &ARequest) { return !ARequest.requestLine.contains(" /change"); });
    QCOMPARE(changes.size(), arrived);
    // A question shares the kept connection; a change never does.
    if (kept)
      QCOMPARE(changes[0].connection == wire.requests().at(0).connection, !post || question);
    if (arrived == 2) {
      // Sent again on a connection of its own, and that one's answer is the answer.
      QVERIFY2(failure.isEmpty(), qPrintable(failure));
      QCOMPARE(response.StatusCode, 201);
      QVERIFY(changes[1].connection != changes[0].connection);
    } else {
      QVERIFY(failure.startsWith(QStringLiteral("The request to %1 failed: ").arg(wire.baseUrl())));
      QVERIFY(sent);
      QCOMPARE(response.StatusCode, 299);
    }
    if (post)
      QCOMPARE(changes[0].body, body ? QByteArray(R"({"periodKey":"18A1"})") : QByteArray("grant_type=refresh_token"));
  }

  // Sent() says whether the request itself may have reached the server: it was written to the
  // server's connection after that connection's TLS handshake. Nothing that fails before that point
  // reached a server, though bytes went out to a proxy: a refused connection, a proxy's 407 or its
  // dropped CONNECT, a handshake that fails or never ends. Once written, the server may have acted
  // on it, whether the connection then drops or the answer comes too late. A server that closes as
  // soon as its handshake is done cannot be told from one that read the request and dropped it.
  void sentOnlyOnceTheRequestWasWrittenToTheServer_data() {
    QTest::addColumn<QString>("proxy"); // empty: none
    QTest::addColumn<QString>("server");
    QTest::addColumn<bool>("sent");
    const QString servers[] = {"refused",           "silent",          "untrusted", "closes after handshake",
                               "drops the request", "holds the answer"};
    const bool sent[] = {false, false, false, true, true, true};
    for (const QString proxy : {"", "tunnel"})
      for (int i = 0; i < 6; ++i)
        QTest::newRow(qPrintable((proxy.isEmpty() ? QStringLiteral("direct") : proxy) + ", " + servers[i]))
            << proxy << servers[i] << sent[i];
    QTest::newRow("proxy refuses: 407") << "wrong password"
                                        << "drops the request" << false;
    QTest::newRow("proxy drops the CONNECT") << "drops CONNECT"
                                             << "drops the request" << false;
  }

  void sentOnlyOnceTheRequestWasWrittenToTheServer() {
    QFETCH(QString, proxy);
    QFETCH(QString, server);
    QFETCH(bool, sent);
    std::optional<TestCertificates> other;
    std::optional<RawTlsServer> wire;
    std::optional<SilentStandin> silent;
    QString baseUrl;
    if (server == QLatin1String("refused")) {
      baseUrl = RawTlsServer(FCerts).baseUrl();
    } else if (server == QLatin1String("silent")) {
      silent.emplace();
      baseUrl = silent->baseUrl();
    } else {
      if (server == QLatin1String("untrusted"))
        other.emplace();
      wire.emplace(other ? *other : FCerts, 201);
      baseUrl = wire->baseUrl();
      if (server == QLatin1String("closes after handshake"))
        wire->answerNothing(RawTlsServer::Unanswered::CloseAfterHandshake);
      else if (server == QLatin1String("drops the request"))
        wire->keepConnections([](const RawRequest &) { return true; });
      else if (server == QLatin1String("holds the answer"))
        wire->answerNothing(RawTlsServer::Unanswered::HoldAfterRequest);
    }
    ProxyStandin relay(QStringLiteral("proxy user"), QStringLiteral("pa:ss"));
    relay.start();
    if (proxy == QLatin1String("drops CONNECT"))
      relay.dropConnects();

    TRESTClient client = Client();
    client.BaseURL = baseUrl;
    if (!proxy.isEmpty()) {
      client.ProxyServer = QStringLiteral("127.0.0.1");
      client.ProxyPort = relay.port();
      client.ProxyUsername = QStringLiteral("proxy user");
      client.ProxyPassword =
          proxy == QLatin1String("wrong password") ? QStringLiteral("expired") : QStringLiteral("pa:ss");
    }
    TRESTResponse response;
    TRESTRequest request(client, response);
    request.Method = TRESTRequestMethod::rmPOST;
    request.Resource = QStringLiteral("/organisations/vat/123456789/returns");
    request.AddBody(QStringLiteral(R"({"periodKey":"18A1"})"));
    if (silent)
      request.ConnectTimeoutMs = 1000; // its handshake never ends
    if (server == QLatin1String("holds the answer"))
      request.TimeoutMs = 2500; // nor does this answer come
    bool wasSent = !sent;
    try {
      request.Execute();
      QFAIL("no failure");
    } catch (const ERESTClientError &e) {
      QVERIFY2(e.message().startsWith(QStringLiteral("The request to %1 failed: ").arg(baseUrl)),
               qPrintable(e.message()));
      wasSent = e.Sent();
    }
    QCOMPARE(wasSent, sent);
    // The stand-ins saw what the row says: the request arrived wherever it was said to be sent
    // (except where the server hung up unread), and the proxy's refusals went out to the proxy.
    const bool arrived = wire && !wire->requests().isEmpty();
    QCOMPARE(arrived, sent && server != QLatin1String("closes after handshake"));
    const bool proxyRefuses = proxy == QLatin1String("wrong password") || proxy == QLatin1String("drops CONNECT");
    QCOMPARE(relay.refusals() + relay.drops(), proxyRefuses ? 1 : 0);
  }

  void perRequestTimeOut() {
    FServer->on(QStringLiteral("GET"), QStringLiteral("/slow"), [](const StandinRequest &) {
      std::this_thread::sleep_for(std::chrono::milliseconds(600));
      return StandinResponse::json(200, "{}");
    });
    TRESTClient client = Client(); // ten seconds for the client's requests
    TRESTResponse response;
    TRESTRequest request(client, response);
    request.Resource = QStringLiteral("/slow");
    request.TimeoutMs = 150;
    QElapsedTimer timer;
    timer.start();
    QVERIFY_THROWS_EXCEPTION(ERESTClientError, request.Execute());
    QVERIFY(timer.elapsed() < 550);
  }

  void tlsFromVersion12Upwards_data() {
    QTest::addColumn<int>("minVersion");
    QTest::addColumn<int>("maxVersion");
    QTest::addColumn<QString>("negotiated");
    QTest::newRow("server of TLS 1.2 only") << int(TLS1_2_VERSION) << int(TLS1_2_VERSION) << "TLSv1.2";
    QTest::newRow("server of TLS 1.3 only") << int(TLS1_3_VERSION) << int(TLS1_3_VERSION) << "TLSv1.3";
  }

  void tlsFromVersion12Upwards() {
    QFETCH(int, minVersion);
    QFETCH(int, maxVersion);
    QFETCH(QString, negotiated);
    StandinServer server(FCerts, {minVersion, maxVersion});
    server.on(QStringLiteral("GET"), QStringLiteral("/echo"),
              [](const StandinRequest &) { return StandinResponse::json(200, "{}"); });
    server.start();
    TRESTClient client = Client();
    client.BaseURL = server.baseUrl();
    TRESTResponse response;
    TRESTRequest request(client, response);
    request.Resource = QStringLiteral("/echo");
    request.Execute();
    QCOMPARE(response.StatusCode, 200);
    QCOMPARE(server.lastRequest().tlsVersion, negotiated);
  }

  void environmentProxyIsNotUsedAndPlainHttpIsRefused() {
    qputenv("https_proxy", "http://127.0.0.1:9");
    qputenv("HTTPS_PROXY", "http://127.0.0.1:9");
    qputenv("ALL_PROXY", "http://127.0.0.1:9");
    TRESTClient client = Client();
    TRESTResponse response;
    TRESTRequest request(client, response);
    request.Resource = QStringLiteral("/echo");
    request.Execute();
    qunsetenv("https_proxy");
    qunsetenv("HTTPS_PROXY");
    qunsetenv("ALL_PROXY");
    QCOMPARE(response.StatusCode, 200);

    client.BaseURL = QStringLiteral("http://127.0.0.1:%1").arg(FServer->port());
    TRESTRequest plain(client, response);
    plain.Resource = QStringLiteral("/echo");
    QVERIFY_THROWS_EXCEPTION(ERESTClientError, plain.Execute());
  }

  void noAnswerRaisesAndLeavesTheResponseAlone() {
    int closedPort = 0;
    {
      StandinServer gone(FCerts);
      gone.start();
      closedPort = gone.port();
    }
    TRESTClient client = Client();
    client.BaseURL = QStringLiteral("https://127.0.0.1:%1").arg(closedPort);
    TRESTResponse response;
    response.StatusCode = 299;
    TRESTRequest request(client, response);
    request.Resource = QStringLiteral("/echo");
    try {
      request.Execute();
      QFAIL("a refused connection gave an answer");
    } catch (const ERESTClientError &e) {
      QVERIFY(e.message().contains(QStringLiteral("127.0.0.1:%1").arg(closedPort)));
      // Nothing went out: the server cannot have acted on it.
      QVERIFY(!e.Sent());
    }
    QCOMPARE(response.StatusCode, 299);

    client.BaseURL = FServer->baseUrl();
    client.CACertificates = FCerts.caFile() + QStringLiteral(".missing");
    QVERIFY_THROWS_EXCEPTION(ERESTClientError, request.Execute());
  }
};

QTEST_GUILESS_MAIN(TestRESTClient)
#include "TestRESTClient.moc"
