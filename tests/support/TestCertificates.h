#pragma once
// A certificate authority and a server certificate for 127.0.0.1 and localhost, made when a test
// runs (nothing secret is committed). Each instance is a separate authority, so a second instance
// stands for "a CA the program does not know".

#include <QString>
#include <QTemporaryDir>

class TestCertificates {
public:
  // Writes ca.pem, server.pem and server.key into a temporary folder of its own.
  TestCertificates();
  TestCertificates(const TestCertificates &) = delete;
  TestCertificates &operator=(const TestCertificates &) = delete;

  // The authority's certificate: what the program's CACertificates setting names.
  QString caFile() const { return FDir.path() + QStringLiteral("/ca.pem"); }
  QString serverCertFile() const { return FDir.path() + QStringLiteral("/server.pem"); }
  QString serverKeyFile() const { return FDir.path() + QStringLiteral("/server.key"); }

private:
  QTemporaryDir FDir;
};
