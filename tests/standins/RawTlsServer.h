#pragma once
// A bare HTTPS listener on 127.0.0.1 that keeps each request exactly as it came off the wire:
// header lines in their order and with their letter case, empty values included (the stand-in
// servers built on the HTTP library lose both). Every request gets the same fixed answer, unless
// the server is told to drop it: read it whole and close its connection without answering, as a
// server or a network that fails after the request was sent; or to answer nothing at all.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <functional>
#include <memory>

class TestCertificates;

struct RawRequest {
  QByteArray requestLine;                       // "GET /path?query HTTP/1.1"
  QList<QPair<QByteArray, QByteArray>> headers; // in the order sent, values trimmed
  QByteArray body;
  int connection = 0; // the connection it came on, counted from 1 in the order accepted

  QList<QByteArray> headerNames() const;
  bool hasHeader(const QByteArray &AName) const; // letter case ignored
  QByteArray header(const QByteArray &AName) const;
};

class RawTlsServer {
public:
  explicit RawTlsServer(const TestCertificates &ACertificates, int AStatus = 200, QByteArray ABody = "{}");
  ~RawTlsServer();
  RawTlsServer(const RawTlsServer &) = delete;
  RawTlsServer &operator=(const RawTlsServer &) = delete;

  QString baseUrl() const;
  QList<RawRequest> requests() const;
  int connectionsAccepted() const;

  // From now on each answer leaves its connection open for the next request (no "Connection:
  // close"), and a request for which ADrop says true is recorded and dropped.
  void keepConnections(std::function<bool(const RawRequest &)> ADrop = {});

  // How a server that has stopped answering fails each connection.
  enum class Unanswered {
    CloseAfterHandshake, // closed without a word once its TLS handshake is done, before reading
    HoldAfterRequest,    // its request read whole (and recorded), then held open, silent, until the
                         // client gives up or the server stops
  };
  // From now on no request is answered.
  void answerNothing(Unanswered AHow);

private:
  struct Impl;
  std::unique_ptr<Impl> d;
};
