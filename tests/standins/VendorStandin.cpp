#include "standins/VendorStandin.h"

#include "records/CObscuredStrings.h"

#include <QRegularExpression>

namespace {
// Escaping makes the resource match literally, so characters such as '.' or '?' in it are not
// treated as regular-expression syntax.
QString Pattern(const QString &AResource) { return QRegularExpression::escape(AResource); }
} // namespace

QString VendorStandin::serverDateResource() { return ObscuredStrings->Reveal(17); }
QString VendorStandin::notificationsResource() { return ObscuredStrings->Reveal(16); }
QString VendorStandin::errorReportResource() { return ObscuredStrings->Reveal(18); }
QString VendorStandin::serverUrlsResource() { return ObscuredStrings->Reveal(21); }

// The path excludes the query, so two requests that differ only in their query give the same
// entry.
QStringList VendorStandin::asked() const {
  QStringList asked;
  for (const StandinRequest &r : requests())
    asked << r.method + QLatin1Char(' ') + r.path;
  return asked;
}

// The reference date is asked twice, so the list has four entries with one repeated.
QStringList VendorStandin::startUpAsked() {
  return {QStringLiteral("GET ") + serverUrlsResource(), QStringLiteral("GET ") + notificationsResource(),
          QStringLiteral("POST ") + serverDateResource(), QStringLiteral("POST ") + serverDateResource()};
}

QByteArray VendorStandin::serverUrlsAnswer() {
  return R"({"connecting_with_hmrc":"https://help.example.test/connecting-with-hmrc",)"
         R"("manage_permissions":"https://www.gov.uk/guidance/manage-permissions",)"
         R"("connecting":"https://help.example.test/connecting","proxy":"https://help.example.test/proxy"})";
}

VendorStandin::VendorStandin(const TestCertificates &ACertificates) : StandinServer(ACertificates) {
  on(QStringLiteral("POST"), Pattern(serverDateResource()), [this](const StandinRequest &) {
    std::lock_guard<std::mutex> lock(FMutex);
    QString body = FServerDate;
    // Double quotes in the date are backslash-escaped to keep the JSON well formed; a text 1"2
    // gives {"serverDate":"1\"2"}.
    body.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return StandinResponse::json(200, QStringLiteral("{\"serverDate\":\"%1\"}").arg(body).toUtf8());
  });
  on(QStringLiteral("GET"), Pattern(notificationsResource()), [this](const StandinRequest &) {
    std::lock_guard<std::mutex> lock(FMutex);
    return StandinResponse::json(200, FNotifications);
  });
  on(QStringLiteral("GET"), Pattern(serverUrlsResource()),
     [](const StandinRequest &) { return StandinResponse::json(200, serverUrlsAnswer()); });
  on(QStringLiteral("POST"), Pattern(errorReportResource()), [this](const StandinRequest &) {
    std::lock_guard<std::mutex> lock(FMutex);
    // The code is spliced in unquoted, so the default "1" gives {"code":1}, and a string code must
    // carry its own quotes.
    return StandinResponse::json(200, "{\"code\":" + FReportCode + "}");
  });
}

// Takes effect from the next request onward, because the handler reads the field on each call.
void VendorStandin::setServerDate(const QString &AText) {
  std::lock_guard<std::mutex> lock(FMutex);
  FServerDate = AText;
}

void VendorStandin::setReportCode(const QByteArray &ACode) {
  std::lock_guard<std::mutex> lock(FMutex);
  FReportCode = ACode;
}

void VendorStandin::setNotifications(const QByteArray &AJson) {
  std::lock_guard<std::mutex> lock(FMutex);
  FNotifications = AJson;
}
