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
#include <stdexcept>
#include <thread>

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

  void Handle(int AFd) {
    SSL *ssl = SSL_new(ctx);
    SSL_set_fd(ssl, AFd);
    if (SSL_accept(ssl) == 1) {
      QByteArray data;
      char buf[4096];
      qsizetype headEnd = -1;
      qsizetype contentLength = 0;
      while (true) {
        if (headEnd < 0 && (headEnd = data.indexOf("\r\n\r\n")) >= 0) {
          for (const QByteArray &line : data.left(headEnd).split('\n'))
            if (line.trimmed().toLower().startsWith("content-length:"))
              contentLength = line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
        }
        if (headEnd >= 0 && data.size() >= headEnd + 4 + contentLength)
          break;
        const int n = SSL_read(ssl, buf, sizeof buf);
        if (n <= 0)
          break;
        data.append(buf, n);
      }
      if (headEnd >= 0) {
        RawRequest r;
        const QList<QByteArray> lines = data.left(headEnd).split('\n');
        r.requestLine = lines.value(0).trimmed();
        for (qsizetype i = 1; i < lines.size(); ++i) {
          const QByteArray line = lines[i].endsWith('\r') ? lines[i].chopped(1) : lines[i];
          const qsizetype colon = line.indexOf(':');
          if (colon > 0)
            r.headers.append({line.left(colon), line.mid(colon + 1).trimmed()});
        }
        r.body = data.mid(headEnd + 4, contentLength);
        {
          std::lock_guard lock(mutex);
          recorded.append(r);
        }
        const QByteArray answer =
            "HTTP/1.1 " + QByteArray::number(status) +
            " Answer\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) +
            "\r\nConnection: close\r\n\r\n" + body;
        SSL_write(ssl, answer.constData(), int(answer.size()));
      }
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
      if (fd >= 0)
        Handle(fd);
    }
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
  d->thread = std::thread([impl = d.get()] { impl->Loop(); });
}

RawTlsServer::~RawTlsServer() {
  d->stopping = true;
  d->thread.join();
  ::close(d->listener);
  SSL_CTX_free(d->ctx);
}

QString RawTlsServer::baseUrl() const { return QStringLiteral("https://127.0.0.1:%1").arg(d->port); }

QList<RawRequest> RawTlsServer::requests() const {
  std::lock_guard lock(d->mutex);
  return d->recorded;
}
