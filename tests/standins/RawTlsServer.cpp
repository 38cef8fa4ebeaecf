#include "standins/RawTlsServer.h"
#include "standins/LoopbackSockets.h"

#include "support/TestCertificates.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/ssl.h>

#include <atomic>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

// Names as sent, in arrival order, with duplicates kept.
QList<QByteArray> RawRequest::headerNames() const {
  QList<QByteArray> names;
  for (const auto &h : headers)
    names << h.first;
  return names;
}

bool RawRequest::hasHeader(const QByteArray &AName) const {
  for (const auto &h : headers)
    if (h.first.compare(AName, Qt::CaseInsensitive) == 0)
      return true;
  return false;
}

// The value of the first header with that name in any case; an absent header gives an empty array,
// the same as one sent empty.
QByteArray RawRequest::header(const QByteArray &AName) const {
  for (const auto &h : headers)
    if (h.first.compare(AName, Qt::CaseInsensitive) == 0)
      return h.second;
  return {};
}

struct RawTlsServer::Impl {
  SSL_CTX *ctx = nullptr;
  int listener = -1;
  int port = 0;
  int status = 200;
  QByteArray body;
  std::atomic<bool> stopping{false};
  std::thread thread;
  mutable std::mutex mutex;
  QList<RawRequest> recorded;
  int accepted = 0;
  bool keep = false;
  // Called under the lock for each recorded request; true closes the connection with no answer.
  std::function<bool(const RawRequest &)> drop;
  // Copied once when a connection's handling starts, so answerNothing affects only connections
  // whose handling starts after it.
  std::optional<RawTlsServer::Unanswered> unanswered;
  std::vector<std::thread> connections; // one thread per connection, so a kept one blocks no other

  // Reads more of the connection into AData; false when it ended or the server stops.
  bool ReadMore(SSL *ASsl, int AFd, QByteArray &AData) {
    char buf[4096];
    // Polls in 50 ms steps so that stopping is noticed. Bytes already decrypted inside SSL skip
    // the poll, because the socket may have nothing new to report for them.
    while (SSL_pending(ASsl) == 0) {
      if (stopping)
        return false;
      pollfd p{AFd, POLLIN, 0};
      if (::poll(&p, 1, 50) > 0)
        break;
    }
    // A readable socket may hold only part of a TLS record; SSL_read then waits, bounded by the 5
    // s receive timeout Loop sets.
    const int n = SSL_read(ASsl, buf, sizeof buf);
    if (n <= 0)
      return false;
    AData.append(buf, n);
    return true;
  }

  // Takes the next whole request off the front of AData, reading as much as it needs.
  bool NextRequest(SSL *ASsl, int AFd, QByteArray &AData, RawRequest &ARequest) {
    qsizetype headEnd = -1;
    qsizetype contentLength = 0;
    while (true) {
      // The head is parsed once, when its blank line first appears; the Content-Length found then
      // decides how many body bytes to wait for, 0 when there is none.
      if (headEnd < 0 && (headEnd = AData.indexOf("\r\n\r\n")) >= 0) {
        for (const QByteArray &line : AData.left(headEnd).split('\n'))
          if (line.trimmed().toLower().startsWith("content-length:"))
            contentLength = line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
      }
      // E.g. a head ending at index 100 with Content-Length 20 needs 124 bytes: 100, plus 4 for
      // the blank line, plus 20.
      if (headEnd >= 0 && AData.size() >= headEnd + 4 + contentLength)
        break;
      if (!ReadMore(ASsl, AFd, AData))
        return false;
    }
    const QList<QByteArray> lines = AData.left(headEnd).split('\n');
    ARequest.requestLine = lines.value(0).trimmed();
    for (qsizetype i = 1; i < lines.size(); ++i) {
      // The lines were split on \n, so a trailing \r is removed; lines without a colon are
      // skipped.
      const QByteArray line = lines[i].endsWith('\r') ? lines[i].chopped(1) : lines[i];
      const qsizetype colon = line.indexOf(':');
      if (colon > 0)
        ARequest.headers.append({line.left(colon), line.mid(colon + 1).trimmed()});
    }
    ARequest.body = AData.mid(headEnd + 4, contentLength);
    // Removing exactly this request leaves any pipelined next request at the front of AData.
    AData.remove(0, headEnd + 4 + contentLength);
    return true;
  }

  void Handle(int AFd, int AConnection) {
    SSL *ssl = SSL_new(ctx);
    SSL_set_fd(ssl, AFd);
    std::optional<RawTlsServer::Unanswered> silent;
    {
      std::lock_guard lock(mutex);
      silent = unanswered;
    }
    // With CloseAfterHandshake nothing is read, and the connection closes straight after the
    // handshake.
    if (SSL_accept(ssl) == 1 && silent != RawTlsServer::Unanswered::CloseAfterHandshake) {
      QByteArray data;
      RawRequest r;
      bool dropped = false;
      while (NextRequest(ssl, AFd, data, r)) {
        r.connection = AConnection;
        bool keepOpen = false;
        {
          std::lock_guard lock(mutex);
          recorded.append(r);
          keepOpen = keep;
          // keep and drop are read for each request, so keepConnections called during a connection
          // applies from that connection's next request.
          dropped = drop && drop(r);
        }
        // Reset so the next request starts without this one's headers, which append would
        // otherwise pile up.
        r = RawRequest();
        // HoldAfterRequest reads and discards until the client closes or the server stops, and
        // only then closes, without answering.
        if (silent == RawTlsServer::Unanswered::HoldAfterRequest)
          while (ReadMore(ssl, AFd, data))
            data.clear();
        // silent is set only once answerNothing has been called, and then every mode ends the
        // connection here after the first request.
        if (dropped || silent)
          break; // closed without a word: no answer, no TLS close
        // Without keepConnections each answer carries Connection: close, and the loop ends after
        // one request.
        const QByteArray answer =
            "HTTP/1.1 " + QByteArray::number(status) +
            " Answer\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) +
            (keepOpen ? "\r\n\r\n" : "\r\nConnection: close\r\n\r\n") + body;
        SSL_write(ssl, answer.constData(), int(answer.size()));
        if (!keepOpen)
          break;
      }
      // A dropped or silent connection skips close_notify, so the client sees the TCP connection
      // end without a TLS close.
      if (!dropped && !silent)
        SSL_shutdown(ssl);
    }
    SSL_free(ssl);
    ::close(AFd);
  }

  void Loop() {
    while (!stopping) {
      pollfd p{listener, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0)
        continue;
      const int fd = ::accept(listener, nullptr, nullptr);
      if (fd < 0)
        continue;
      // A client that connects and never speaks must not keep the server from stopping.
      const timeval wait{5, 0};
      ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
      // Connections are numbered from 1 in accept order, and each recorded request carries its
      // number, so a test can tell whether two requests shared one connection.
      int number = 0;
      {
        std::lock_guard lock(mutex);
        number = ++accepted;
      }
      // Only this thread touches connections, so the vector needs no lock.
      connections.emplace_back([this, fd, number] { Handle(fd, number); });
    }
    for (std::thread &connection : connections)
      connection.join();
  }
};

RawTlsServer::RawTlsServer(const TestCertificates &ACertificates, int AStatus, QByteArray ABody)
    : d(std::make_unique<Impl>()) {
  d->status = AStatus;
  d->body = std::move(ABody);
  d->ctx = SSL_CTX_new(TLS_server_method());
  if (SSL_CTX_use_certificate_file(d->ctx, ACertificates.serverCertFile().toLocal8Bit().constData(),
                                   SSL_FILETYPE_PEM) != 1 ||
      SSL_CTX_use_PrivateKey_file(d->ctx, ACertificates.serverKeyFile().toLocal8Bit().constData(), SSL_FILETYPE_PEM) !=
          1)
    throw std::runtime_error("raw TLS server: the test certificate was refused");
  d->listener = ListenOnLoopback(16, d->port, "raw TLS server: no free port on 127.0.0.1");
  // The thread gets the raw Impl pointer, which stays valid because the destructor joins the
  // thread before d is freed.
  d->thread = std::thread([impl = d.get()] { impl->Loop(); });
}

RawTlsServer::~RawTlsServer() {
  d->stopping = true;
  // The join comes before the listener is closed and the context freed, because Loop and the
  // connection threads still use both.
  d->thread.join();
  ::close(d->listener);
  SSL_CTX_free(d->ctx);
}

QString RawTlsServer::baseUrl() const { return QStringLiteral("https://127.0.0.1:%1").arg(d->port); }

QList<RawRequest> RawTlsServer::requests() const {
  std::lock_guard lock(d->mutex);
  return d->recorded;
}

int RawTlsServer::connectionsAccepted() const {
  std::lock_guard lock(d->mutex);
  return d->accepted;
}

// Once this is called, every later request is answered keep-alive; a later call only replaces
// ADrop.
void RawTlsServer::keepConnections(std::function<bool(const RawRequest &)> ADrop) {
  std::lock_guard lock(d->mutex);
  d->keep = true;
  d->drop = std::move(ADrop);
}

void RawTlsServer::answerNothing(Unanswered AHow) {
  std::lock_guard lock(d->mutex);
  d->unanswered = AHow;
}
