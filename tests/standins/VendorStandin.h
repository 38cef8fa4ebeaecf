#pragma once
// A stand-in for the vendor's web service: the reference date, the notifications, the web-link
// table and the error report, at the resources the program's obscured store names. Its answers can
// be changed per test (setServerDate, setReportCode, ...) or replaced with on() and answerOnce().

#include "standins/StandinServer.h"

#include <mutex>

class VendorStandin : public StandinServer {
public:
  explicit VendorStandin(const TestCertificates &ACertificates);

  // The resources of the four operations, as the program sends them.
  static QString serverDateResource();
  static QString notificationsResource();
  static QString errorReportResource();
  static QString serverUrlsResource();

  // The "serverDate" member of the reference-date answer.
  void setServerDate(const QString &AText);
  // The "code" member of the error-report answer (1: received).
  void setReportCode(const QByteArray &ACode);
  // The whole notifications answer.
  void setNotifications(const QByteArray &AJson);

  // The web-link table the service answers with.
  static QByteArray serverUrlsAnswer();

  // "METHOD /resource" of every request received, in order.
  QStringList asked() const;
  // What a whole start-up asks, in order: the web-link table, the notice, the reference date twice.
  static QStringList startUpAsked();

private:
  mutable std::mutex FMutex;
  QString FServerDate = QStringLiteral("17/05/2024");
  QByteArray FReportCode = "1";
  QByteArray FNotifications =
      R"({"version":"1.4","minimumversion":"1.2","forceupdate":"0","notification":"A new version is available."})";
};
