/*
 * Runs an httplib TLS server on a thread of its own, turns each incoming request into a
 * StandinRequest, records it under a mutex and picks an answer: the oldest matching one-shot
 * answer, else the newest matching route, else a 404. Connections are numbered by an OpenSSL info
 * callback that increments a counter kept in the context's extra data and tags each SSL object
 * with its number, which Serve reads back. The constructor prepares everything before start()
 * binds and waits for the loop, and stop() releases client connections before ending the loop.
 */
#include "standins/StandinServer.h"

#include "online/CRESTClient.h"
#include "support/TestCertificates.h"

#include <QRegularExpression>
#include <QUrl>

#include <httplib.h>
#include <openssl/ssl.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace {

// Query and form text write spaces as '+', so these become spaces before percent-decoding;
// "a+b%2Bc" gives "a b+c", because the encoded plus is decoded only after the replacement.
QString Decode(const QByteArray &AText) {
  QByteArray t = AText;
  t.replace('+', ' ');
  return QUrl::fromPercentEncoding(t);
}

// Each item is split at its first '=', and an item without one gives an empty value; "x=1&y&z=a=b"
// gives (x,1), (y,""), (z,"a=b"). Empty parts are kept, so "a&&b" also yields a pair with an empty
// name.
StandinPairs DecodePairs(const QByteArray &AText) {
  StandinPairs pairs;
  if (AText.isEmpty())
    return pairs;
  for (const QByteArray &item : AText.split('&')) {
    const qsizetype eq = item.indexOf('=');
    if (eq < 0)
      pairs.append({Decode(item), QString()});
    else
      pairs.append({Decode(item.left(eq)), Decode(item.mid(eq + 1))});
  }
  return pairs;
}

// The first pair with a matching name wins, so a repeated name yields its first value; a missing
// name gives an empty string, which cannot be told apart from a name sent with an empty value.
QString Find(const StandinPairs &APairs, const QString &AName, Qt::CaseSensitivity ACase) {
  for (const auto &p : APairs)
    if (p.first.compare(AName, ACase) == 0)
      return p.second;
  return {};
}

QStringList Names(const StandinPairs &APairs) {
  QStringList names;
  for (const auto &p : APairs)
    names << p.first;
  return names;
}

struct Route {
  QString method;
  QRegularExpression pattern;
  StandinServer::Handler handler;
};

struct Scripted {
  QString method;
  QRegularExpression pattern;
  StandinResponse response;
};

// The anchored pattern must cover the whole path, so "/a" does not match "/a/b".
QRegularExpression WholePath(const QString &APattern) {
  return QRegularExpression(QRegularExpression::anchoredPattern(APattern));
}

// Each accepted TLS connection gets its number in the SSL object's extra data when its handshake
// starts; the counter lives in the context's.
int ConnectionIndex() {
  // The index is reserved once, on first use, and shared by every SSL object; initialising a
  // function-local static is thread-safe.
  static const int index = SSL_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
  return index;
}
int CounterIndex() {
  static const int index = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
  return index;
}

// Only handshake starts count, and an SSL object that already carries a number is skipped, so a
// second handshake on the same connection is not counted again. Without a counter in the context
// the connection stays unnumbered and reads back as 0.
void CountConnection(const SSL *ASsl, int AWhere, int) {
  if (!(AWhere & SSL_CB_HANDSHAKE_START))
    return;
  SSL *ssl = const_cast<SSL *>(ASsl);
  if (SSL_get_ex_data(ssl, ConnectionIndex()))
    return;
  auto *counter = static_cast<std::atomic<int> *>(SSL_CTX_get_ex_data(SSL_get_SSL_CTX(ssl), CounterIndex()));
  if (!counter)
    return;
  const int number = ++*counter;
  // The number is kept in the pointer value itself, so nothing needs freeing; since an unset slot
  // reads as null, the pre-increment from 0 makes numbering start at 1.
  SSL_set_ex_data(ssl, ConnectionIndex(), reinterpret_cast<void *>(std::intptr_t(number)));
}

} // namespace

bool StandinRequest::hasHeader(const QString &AName) const {
  for (const auto &p : headers)
    if (p.first.compare(AName, Qt::CaseInsensitive) == 0)
      return true;
  return false;
}

QString StandinRequest::header(const QString &AName) const { return Find(headers, AName, Qt::CaseInsensitive); }
QString StandinRequest::queryValue(const QString &AName) const { return Find(query, AName, Qt::CaseSensitive); }
QString StandinRequest::formValue(const QString &AName) const { return Find(form, AName, Qt::CaseSensitive); }
QStringList StandinRequest::queryNames() const { return Names(query); }
QStringList StandinRequest::formNames() const { return Names(form); }

// The default contentType stays "application/json"; text() differs only in replacing it.
StandinResponse StandinResponse::json(int AStatus, const QByteArray &ABody) {
  StandinResponse r;
  r.status = AStatus;
  r.body = ABody;
  return r;
}

StandinResponse StandinResponse::text(int AStatus, const QByteArray &ABody) {
  StandinResponse r = json(AStatus, ABody);
  r.contentType = "text/html";
  return r;
}

// Appends rather than replaces, so a name can be sent twice; returning *this lets calls chain.
StandinResponse &StandinResponse::withHeader(const QByteArray &AName, const QByteArray &AValue) {
  headers.append({AName, AValue});
  return *this;
}

// The mutex guards routes, scripted and recorded; connections is atomic because the OpenSSL
// callback writes it from server threads.
struct StandinServer::Impl {
  std::unique_ptr<httplib::SSLServer> server;
  std::thread thread;
  int port = 0;
  mutable std::mutex mutex;
  QList<Route> routes;
  QList<Scripted> scripted;
  QList<StandinRequest> recorded;
  std::atomic<int> connections{0};

  // The request is recorded before matching, so even a 404 is recorded. Scripted answers are
  // searched from the front and removed on use, which makes them first in, first out. Routes are
  // scanned from the back, so the one registered last wins. The handler is copied out and called
  // after the lock is released, so it may call requests() or on() without deadlocking.
  StandinResponse Dispatch(const StandinRequest &ARequest) {
    Handler handler;
    {
      std::lock_guard lock(mutex);
      recorded.append(ARequest);
      for (qsizetype i = 0; i < scripted.size(); ++i) {
        if (scripted[i].method == ARequest.method && scripted[i].pattern.match(ARequest.path).hasMatch()) {
          StandinResponse r = scripted[i].response;
          scripted.removeAt(i);
          return r;
        }
      }
      for (qsizetype i = routes.size() - 1; i >= 0; --i) {
        if (routes[i].method == ARequest.method && routes[i].pattern.match(ARequest.path).hasMatch()) {
          handler = routes[i].handler;
          break;
        }
      }
    }
    // With no scripted answer or route, the answer is a 404 with an API-style JSON error body.
    if (!handler)
      return StandinResponse::json(
          404,
          R"({"code":"MATCHING_RESOURCE_NOT_FOUND","message":"A resource with the name in the request can not be found in the API"})");
    return handler(ARequest);
  }

  // The target is split at its first '?': the path keeps its percent-encoding while the query is
  // decoded. A body is decoded as a form only when Content-Type starts with the form type, so a
  // value with "; charset=..." also counts.
  void Serve(const httplib::Request &AReq, httplib::Response &ARes) {
    StandinRequest r;
    r.method = QString::fromStdString(AReq.method);
    r.target = QString::fromStdString(AReq.target);
    const qsizetype q = r.target.indexOf(QLatin1Char('?'));
    r.path = q < 0 ? r.target : r.target.left(q);
    if (q >= 0)
      r.query = DecodePairs(r.target.mid(q + 1).toUtf8());
    for (const auto &[name, value] : AReq.headers)
      r.headers.append({QString::fromStdString(name), QString::fromStdString(value)});
    r.body = QByteArray::fromStdString(AReq.body);
    if (r.header(QStringLiteral("Content-Type")).startsWith(QLatin1String("application/x-www-form-urlencoded")))
      r.form = DecodePairs(r.body);
    // Without an SSL object, tlsVersion stays empty and connection stays 0.
    if (AReq.ssl) {
      r.tlsVersion = QString::fromLatin1(SSL_get_version(AReq.ssl));
      r.connection = int(reinterpret_cast<std::intptr_t>(SSL_get_ex_data(AReq.ssl, ConnectionIndex())));
    }

    const StandinResponse answer = Dispatch(r);
    ARes.status = answer.status;
    for (const auto &[name, value] : answer.headers)
      ARes.set_header(name.toStdString(), value.toStdString());
    ARes.set_content(answer.body.toStdString(), answer.contentType.toStdString());
  }
};

StandinServer::StandinServer(const TestCertificates &ACertificates, TlsRange ATls) : d(std::make_unique<Impl>()) {
  d->server = std::make_unique<httplib::SSLServer>(ACertificates.serverCertFile().toLocal8Bit().constData(),
                                                   ACertificates.serverKeyFile().toLocal8Bit().constData());
  if (!d->server->is_valid())
    throw std::runtime_error("stand-in server: the test certificate was refused");
  SSL_CTX *ctx = d->server->ssl_context();
  if (ATls.minVersion)
    SSL_CTX_set_min_proto_version(ctx, ATls.minVersion);
  if (ATls.maxVersion)
    SSL_CTX_set_max_proto_version(ctx, ATls.maxVersion);
  SSL_CTX_set_ex_data(ctx, CounterIndex(), &d->connections);
  SSL_CTX_set_info_callback(ctx, &CountConnection);
  // Answers go out at once rather than waiting for the client's delayed acknowledgement.
  d->server->set_tcp_nodelay(true);
  // A kept connection serves any number of requests, as HMRC's does.
  d->server->set_keep_alive_max_count(100000);
  // Every path for these four methods reaches Serve, and routing happens in Dispatch; requests
  // with other methods never reach Serve and are not recorded. The lambda holds the raw Impl
  // pointer, which lives as long as the server it owns.
  auto serve = [impl = d.get()](const httplib::Request &AReq, httplib::Response &ARes) { impl->Serve(AReq, ARes); };
  d->server->Get(".*", serve);
  d->server->Post(".*", serve);
  d->server->Put(".*", serve);
  d->server->Delete(".*", serve);
}

StandinServer::~StandinServer() { stop(); }

// A joinable thread means the server is already started, so a second call does nothing.
void StandinServer::start() {
  if (d->thread.joinable())
    return;
  d->port = d->server->bind_to_any_port("127.0.0.1");
  if (d->port <= 0)
    throw std::runtime_error("stand-in server: no free port on 127.0.0.1");
  // The socket is listening already; connections made before the loop runs wait in its backlog.
  d->thread = std::thread([server = d->server.get()] { server->listen_after_bind(); });
  // stop() only ends a loop that runs: wait for it, so a server stopped at once still stops.
  while (!d->server->is_running())
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Returns at once if the server was never started; after the join the thread is no longer
// joinable, so the destructor's call after an explicit stop is harmless.
void StandinServer::stop() {
  if (!d->thread.joinable())
    return;
  // A worker waits on a kept connection until the client closes it or the keep-alive time runs
  // out; the program's kept connections are closed here so that stopping is immediate.
  RESTCloseConnections();
  d->server->stop();
  d->thread.join();
}

int StandinServer::port() const { return d->port; }

QString StandinServer::baseUrl() const { return QStringLiteral("https://127.0.0.1:%1").arg(d->port); }

void StandinServer::on(const QString &AMethod, const QString &APathPattern, Handler AHandler) {
  std::lock_guard lock(d->mutex);
  d->routes.append(Route{AMethod, WholePath(APathPattern), std::move(AHandler)});
}

// Several answers for the same method and path are used in the order queued.
void StandinServer::answerOnce(const QString &AMethod, const QString &APathPattern, const StandinResponse &AResponse) {
  std::lock_guard lock(d->mutex);
  d->scripted.append(Scripted{AMethod, WholePath(APathPattern), AResponse});
}

int StandinServer::connectionsAccepted() const { return d->connections; }

// A copy is taken under the lock, so the caller can read it while requests keep arriving.
QList<StandinRequest> StandinServer::requests() const {
  std::lock_guard lock(d->mutex);
  return d->recorded;
}

// With nothing recorded, the result is a default StandinRequest with connection 0.
StandinRequest StandinServer::lastRequest() const {
  std::lock_guard lock(d->mutex);
  return d->recorded.isEmpty() ? StandinRequest() : d->recorded.last();
}

int StandinServer::requestCount() const {
  std::lock_guard lock(d->mutex);
  return int(d->recorded.size());
}

// Only the record is cleared; the connection counter and any unused one-shot answers remain.
void StandinServer::clearRequests() {
  std::lock_guard lock(d->mutex);
  d->recorded.clear();
}
