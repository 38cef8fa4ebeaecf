#pragma once
// A stand-in HTTPS server on 127.0.0.1 for the program's online requests: it listens on a free
// port with a certificate from a test CA, records every request it receives and answers through
// routes that the concrete stand-ins (HMRC, the relay, ...) or the test register.
//
// Routes are matched by method and a regular expression over the whole path (without the query);
// the route registered last wins, so a test can replace one answer of a stand-in. Answers scripted
// with answerOnce come before every route and are used once each, in the order given.
//
// Like HMRC, it keeps a connection open for further requests. Stopping it first closes the
// connections this process keeps for reuse, so that no worker waits out its keep-alive time.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <functional>
#include <memory>

class TestCertificates;

using StandinPairs = QList<QPair<QString, QString>>;

struct StandinRequest {
  QString method;
  QString path;         // percent-encoded, as sent
  QString target;       // the path and the query, as sent
  StandinPairs query;   // decoded, in the order sent
  StandinPairs form;    // decoded fields of a form-encoded body, in the order sent
  StandinPairs headers; // every header received
  QByteArray body;
  QString tlsVersion; // "TLSv1.2", "TLSv1.3"
  int connection = 0; // which accepted connection carried it, counted from 1

  bool hasHeader(const QString &AName) const;
  QString header(const QString &AName) const; // letter case of the name ignored
  QString queryValue(const QString &AName) const;
  QString formValue(const QString &AName) const;
  QStringList queryNames() const;
  QStringList formNames() const;
};

struct StandinResponse {
  int status = 200;
  QByteArray body;
  QByteArray contentType = "application/json";
  QList<QPair<QByteArray, QByteArray>> headers;

  static StandinResponse json(int AStatus, const QByteArray &ABody);
  static StandinResponse text(int AStatus, const QByteArray &ABody);
  StandinResponse &withHeader(const QByteArray &AName, const QByteArray &AValue);
};

// The TLS versions a stand-in accepts, as OpenSSL's TLS1_2_VERSION and TLS1_3_VERSION; 0 leaves
// the library's default.
struct StandinTlsRange {
  int minVersion = 0;
  int maxVersion = 0;
};

class StandinServer {
public:
  using TlsRange = StandinTlsRange;

  explicit StandinServer(const TestCertificates &ACertificates, TlsRange ATls = {});
  virtual ~StandinServer();
  StandinServer(const StandinServer &) = delete;
  StandinServer &operator=(const StandinServer &) = delete;

  // Binds 127.0.0.1 on a free port and serves on a thread of its own; throws when it cannot.
  void start();
  void stop();
  int port() const;
  // "https://127.0.0.1:<port>"
  QString baseUrl() const;

  using Handler = std::function<StandinResponse(const StandinRequest &)>;
  void on(const QString &AMethod, const QString &APathPattern, Handler AHandler);
  void answerOnce(const QString &AMethod, const QString &APathPattern, const StandinResponse &AResponse);

  // TLS connections accepted so far (a request on a kept connection opens none).
  int connectionsAccepted() const;

  QList<StandinRequest> requests() const;
  StandinRequest lastRequest() const;
  int requestCount() const;
  void clearRequests();

private:
  struct Impl;
  std::unique_ptr<Impl> d;
};
