#pragma once
// A bare HTTPS listener on 127.0.0.1 that keeps each request exactly as it came off the wire:
// header lines in their order and with their letter case, empty values included (the stand-in
// servers built on the HTTP library lose both). Every request gets the same fixed answer.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <memory>

class TestCertificates;

struct RawRequest {
  QByteArray requestLine;                       // "GET /path?query HTTP/1.1"
  QList<QPair<QByteArray, QByteArray>> headers; // in the order sent, values trimmed
  QByteArray body;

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

private:
  struct Impl;
  std::unique_ptr<Impl> d;
};
