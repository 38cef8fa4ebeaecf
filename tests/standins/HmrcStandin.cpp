#include "standins/HmrcStandin.h"

#include "records/CDataIO.h"
#include "records/CGlobal.h"
#include "records/CShared_Global.h"
#include "records/CShared_INI.h"

#include <QDate>
#include <QDir>
#include <QRegularExpression>
#include <QUrl>

#include <httplib.h>
#include <nlohmann/json.hpp>

namespace {

// The versions HMRC serves today: the VAT API at 1.0, the VAT-number check at 2.0 (1.0 is retired).
const QString VatAccept = QStringLiteral("application/vnd.hmrc.1.0+json");
// The VAT-number lookup compares the Accept header with this value exactly, as the VAT routes do
// with VatAccept. Any other version, or added parameters, gets 406.
const QString CheckVrnAccept = QStringLiteral("application/vnd.hmrc.2.0+json");

// Builds an error body in the VAT API's code/message shape. OAuthError below uses the OAuth
// error/error_description shape instead.
StandinResponse Error(int AStatus, const char *ACode, const char *AMessage) {
  nlohmann::json j = {{"code", ACode}, {"message", AMessage}};
  return StandinResponse::json(AStatus, QByteArray::fromStdString(j.dump()));
}

StandinResponse OAuthError(int AStatus, const char *AError, const char *ADescription) {
  nlohmann::json j = {{"error", AError}, {"error_description", ADescription}};
  return StandinResponse::json(AStatus, QByteArray::fromStdString(j.dump()));
}

// Adds the correlation header to every answer that passes through the VAT wrapper, including error
// answers made inside AAnswer. The wrapper's own 401 and 406 answers return before this and do not
// carry it.
StandinResponse WithCorrelation(StandinResponse AResponse) {
  return AResponse.withHeader("X-CorrelationId", HmrcStandin::correlationId());
}

bool IsIsoDate(const QString &AText) {
  // Checks only the yyyy-mm-dd shape, so a value such as 2023-13-45 passes here.
  // AccountWindowFault catches it with QDate; the obligations route does not.
  static const QRegularExpression date(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
  return date.match(AText).hasMatch();
}

// The checks HMRC makes of every VAT request before it looks at the data.
std::optional<StandinResponse> VatRequestFault(const StandinRequest &ARequest) {
  if (ARequest.header(QStringLiteral("Accept")) != VatAccept)
    return Error(406, "ACCEPT_HEADER_INVALID", "The accept header is missing or invalid");
  return std::nullopt;
}

// Checks from before to, so a request with both dates bad reports only INVALID_DATE_FROM.
std::optional<StandinResponse> DateRangeFault(const StandinRequest &ARequest) {
  if (!IsIsoDate(ARequest.queryValue(QStringLiteral("from"))))
    return Error(400, "INVALID_DATE_FROM", "Invalid date from");
  if (!IsIsoDate(ARequest.queryValue(QStringLiteral("to"))))
    return Error(400, "INVALID_DATE_TO", "Invalid date to");
  return std::nullopt;
}

// Liabilities and payments: HMRC's own window rules on top of the date forms.
std::optional<StandinResponse> AccountWindowFault(const StandinRequest &ARequest) {
  if (auto fault = DateRangeFault(ARequest))
    return fault;
  const QDate from = QDate::fromString(ARequest.queryValue(QStringLiteral("from")), Qt::ISODate);
  const QDate to = QDate::fromString(ARequest.queryValue(QStringLiteral("to")), Qt::ISODate);
  // The start may not fall before the fixed earliest date in the code, and the end may not fall
  // after today.
  if (!from.isValid() || from < QDate(2016, 4, 6))
    return Error(400, "INVALID_DATE_FROM", "Invalid date from");
  if (!to.isValid() || to > QDate::currentDate())
    return Error(400, "INVALID_DATE_TO", "Invalid date to");
  // The window runs at most one year inclusive: a from of day D allows a to of up to D plus one
  // year minus one day, and one day later is rejected. A from after to is rejected too.
  if (from > to || from.addYears(1).addDays(-1) < to)
    return Error(400, "DATE_RANGE_INVALID", "Invalid date range, it must be 365 days or less");
  return std::nullopt;
}

} // namespace

// Each route's path argument is a regular expression, which is why installRelay escapes its
// literal resource first. Here [^/]+ stands for a single path segment, such as a VAT number.
HmrcStandin::HmrcStandin(const TestCertificates &ACertificates, TlsRange ATls) : StandinServer(ACertificates, ATls) {
  on(QStringLiteral("POST"), QStringLiteral("/oauth/token"), [this](const StandinRequest &r) { return Token(r); });
  // The sign-in page of a test deployment: it skips the sign-in and shows the code, the way HMRC's
  // page does at the end with the out-of-band redirect.
  on(QStringLiteral("GET"), QStringLiteral("/oauth/authorize"), [](const StandinRequest &r) {
    if (r.queryValue(QStringLiteral("response_type")) != QLatin1String("code") ||
        r.queryValue(QStringLiteral("client_id")) != clientId() ||
        r.queryValue(QStringLiteral("redirect_uri")) != QLatin1String("urn:ietf:wg:oauth:2.0:oob") ||
        r.queryValue(QStringLiteral("scope")).isEmpty())
      return StandinResponse::text(400, "<html><body><p>Invalid request</p></body></html>");
    return StandinResponse::text(200, "<html><body><p>Copy this code into your software:</p><p id=\"code\">" +
                                          authorisationCode().toUtf8() + "</p></body></html>");
  });

  // Wraps an answer function so that the user-token check (401) runs first, then the Accept check
  // (406), and only then the answer, which gains the correlation header. Taking AAnswer as auto
  // lets each route pass its own lambda type.
  const auto vat = [this](auto AAnswer) {
    return [this, AAnswer](const StandinRequest &r) -> StandinResponse {
      if (!Authorised(r, false))
        return Error(401, "INVALID_CREDENTIALS", "Invalid Authentication information provided");
      if (auto fault = VatRequestFault(r))
        return *fault;
      return WithCorrelation(AAnswer(r));
    };
  };

  on(QStringLiteral("GET"), QStringLiteral("/organisations/vat/[^/]+/obligations"),
     vat([](const StandinRequest &r) -> StandinResponse {
       if (auto fault = DateRangeFault(r))
         return *fault;
       const QString status = r.queryValue(QStringLiteral("status"));
       if (status != QLatin1String("O") && status != QLatin1String("F"))
         return Error(400, "INVALID_STATUS", "Invalid status");
       // Reparses the fixed list on every request and keeps the entries whose status matches: O
       // keeps two of the four entries and F the other two. A result with no entries answers 404
       // rather than an empty list.
       nlohmann::json all = nlohmann::json::parse(obligationsAnswer().toStdString());
       nlohmann::json kept = nlohmann::json::array();
       for (const auto &o : all["obligations"])
         if (o["status"] == status.toStdString())
           kept.push_back(o);
       if (kept.empty())
         return Error(404, "NOT_FOUND", "The remote endpoint has indicated that no data can be found");
       return StandinResponse::json(200, QByteArray::fromStdString(nlohmann::json{{"obligations", kept}}.dump()));
     }));
  // Once the window checks pass, liabilities and payments ignore the dates and return the same
  // fixed lists.
  on(QStringLiteral("GET"), QStringLiteral("/organisations/vat/[^/]+/liabilities"), vat([](const StandinRequest &r) {
       if (auto fault = AccountWindowFault(r))
         return *fault;
       return StandinResponse::json(200, liabilitiesAnswer());
     }));
  on(QStringLiteral("GET"), QStringLiteral("/organisations/vat/[^/]+/payments"), vat([](const StandinRequest &r) {
       if (auto fault = AccountWindowFault(r))
         return *fault;
       return StandinResponse::json(200, paymentsAnswer());
     }));
  // Penalties, financial details and viewing a return make no query checks: any authorised request
  // with the right Accept header gets the fixed body.
  on(QStringLiteral("GET"), QStringLiteral("/organisations/vat/[^/]+/penalties"),
     vat([](const StandinRequest &) { return StandinResponse::json(200, penaltiesAnswer()); }));
  on(QStringLiteral("GET"), QStringLiteral("/organisations/vat/[^/]+/financial-details/[^/]+"),
     vat([](const StandinRequest &) { return StandinResponse::json(200, financialDetailsAnswer()); }));
  on(QStringLiteral("GET"), QStringLiteral("/organisations/vat/[^/]+/returns/[^/]+"),
     vat([](const StandinRequest &) { return StandinResponse::json(200, viewReturnAnswer()); }));
  on(QStringLiteral("POST"), QStringLiteral("/organisations/vat/[^/]+/returns"), vat([](const StandinRequest &r) {
       if (!r.header(QStringLiteral("Content-Type")).startsWith(QLatin1String("application/json")))
         return Error(400, "INVALID_REQUEST", "Invalid request");
       // Parses with exceptions turned off, so malformed JSON yields a discarded value that fails
       // is_object and answers 400.
       const nlohmann::json body = nlohmann::json::parse(r.body.toStdString(), nullptr, false);
       if (!body.is_object() || !body.contains("periodKey"))
         return Error(400, "INVALID_REQUEST", "Invalid request");
       // finalised must be the JSON boolean true; the string "true" gets 403.
       if (!body.contains("finalised") || body["finalised"] != true)
         return Error(403, "NOT_FINALISED", "User has not declared VAT return as final");
       // The receipt headers go out with the 201, and the relay envelope copies Receipt-ID and
       // Receipt-Timestamp from them.
       return StandinResponse::json(201, submitReturnAnswer())
           .withHeader("Receipt-ID", receiptId())
           .withHeader("Receipt-Timestamp", receiptTimestamp())
           .withHeader("Receipt-Signature", "dGVzdA==");
     }));

  // The VAT-number checks are application-restricted: they take an application token.
  on(QStringLiteral("GET"), QStringLiteral("/organisations/vat/check-vat-number/lookup/[^/]+(/[^/]+)?"),
     [this](const StandinRequest &r) -> StandinResponse {
       // Needs a token from a client_credentials grant; the user access token is not accepted
       // here.
       if (!Authorised(r, true))
         return Error(401, "INVALID_CREDENTIALS", "Invalid Authentication information provided");
       if (r.header(QStringLiteral("Accept")) != CheckVrnAccept)
         return Error(406, "ACCEPT_HEADER_INVALID", "The accept header is missing or invalid");
       // Splitting /organisations/vat/check-vat-number/lookup/T/R on '/' gives an empty element 0,
       // so index 5 is the target and index 6, when present, the requester. Both are
       // percent-decoded.
       const QStringList parts = r.path.split(QLatin1Char('/'));
       const QString target = QUrl::fromPercentEncoding(parts.value(5).toUtf8());
       // unknownVrn is the one target that answers 404; any other value is echoed back in a fixed
       // registered-business answer.
       if (target == unknownVrn())
         return WithCorrelation(Error(404, "NOT_FOUND", "targetVrn does not match a registered company"));
       nlohmann::json j = {{"target",
                            {{"name", "Credite Sberger Donal Inc."},
                             {"vatNumber", target.toStdString()},
                             {"address",
                              {{"line1", "131B Barton Hamlet"},
                               {"line2", "Upper Wick"},
                               {"line3", "Shropshire"},
                               {"postcode", "SW4D 8GH"},
                               {"countryCode", "GB"}}}}},
                           {"processingDate", "2024-05-17T08:30:05+01:00"}};
       // With a requester in the path, the answer also carries it and a fixed consultation number.
       if (parts.size() > 6) {
         j["requester"] = QUrl::fromPercentEncoding(parts.value(6).toUtf8()).toStdString();
         j["consultationNumber"] = "333-333-333";
       }
       return WithCorrelation(StandinResponse::json(200, QByteArray::fromStdString(j.dump())));
     });
}

// Lets a test seed the user tokens directly, without the OAuth flow. Authorised and
// writeConnectedBusiness then use them.
void HmrcStandin::setTokens(const QString &AAccess, const QString &ARefresh) {
  std::lock_guard lock(FMutex);
  FAccess = AAccess;
  FRefresh = ARefresh;
}

// Returns a copy taken under FMutex, the same lock Token holds while it replaces the tokens.
QString HmrcStandin::accessToken() const {
  std::lock_guard lock(FMutex);
  return FAccess;
}

QString HmrcStandin::refreshToken() const {
  std::lock_guard lock(FMutex);
  return FRefresh;
}

// Counts only successful authorization_code and refresh_token grants; client_credentials grants
// leave it unchanged.
int HmrcStandin::grantsIssued() const {
  std::lock_guard lock(FMutex);
  return FIssued;
}

// The header must begin with the exact, case-sensitive prefix "Bearer ", and the rest is the
// token. An application check looks in the list of issued application tokens. A user check needs
// the current FAccess, so an access token is refused as soon as a later grant replaces it, and an
// empty token never matches.
bool HmrcStandin::Authorised(const StandinRequest &ARequest, bool AApplication) const {
  const QString auth = ARequest.header(QStringLiteral("Authorization"));
  if (!auth.startsWith(QLatin1String("Bearer ")))
    return false;
  const QString token = auth.mid(7);
  std::lock_guard lock(FMutex);
  if (AApplication)
    return FApplicationTokens.contains(token);
  return !token.isEmpty() && token == FAccess;
}

// Checks the form encoding, then the client id and secret, then branches on grant_type while
// holding FMutex for the rest of the call.
StandinResponse HmrcStandin::Token(const StandinRequest &ARequest) {
  if (!ARequest.header(QStringLiteral("Content-Type")).startsWith(QLatin1String("application/x-www-form-urlencoded")))
    return OAuthError(400, "invalid_request", "parameters must be form-encoded");
  if (ARequest.formValue(QStringLiteral("client_id")) != clientId() ||
      ARequest.formValue(QStringLiteral("client_secret")) != clientSecret())
    return OAuthError(401, "invalid_client", "invalid client id or secret");

  const QString grant = ARequest.formValue(QStringLiteral("grant_type"));
  std::lock_guard lock(FMutex);
  if (grant == QLatin1String("client_credentials")) {
    // Application tokens are numbered from the list size, so the first is standin-application-1
    // and the second standin-application-2. The scope sent back is whatever the request asked for.
    const QString token = QStringLiteral("standin-application-%1").arg(FApplicationTokens.size() + 1);
    FApplicationTokens << token;
    nlohmann::json j = {{"access_token", token.toStdString()},
                        {"scope", ARequest.formValue(QStringLiteral("scope")).toStdString()},
                        {"expires_in", 14400},
                        {"token_type", "bearer"}};
    return StandinResponse::json(200, QByteArray::fromStdString(j.dump()));
  }
  if (grant == QLatin1String("authorization_code")) {
    if (ARequest.formValue(QStringLiteral("redirect_uri")) != QLatin1String("urn:ietf:wg:oauth:2.0:oob"))
      return OAuthError(400, "invalid_request", "redirect_uri is invalid");
    if (ARequest.formValue(QStringLiteral("code")) != authorisationCode())
      return OAuthError(400, "invalid_grant", "code is invalid");
  } else if (grant == QLatin1String("refresh_token")) {
    if (ARequest.formValue(QStringLiteral("refresh_token")) != FRefresh || FRefresh.isEmpty())
      return OAuthError(400, "invalid_grant", "refresh_token is invalid");
  } else {
    return OAuthError(400, "unsupported_grant_type", "grant_type is invalid");
  }
  // A successful user grant replaces both tokens, so the previous pair stops working at once.
  // After the third grant they are standin-access-3 and standin-refresh-3.
  ++FIssued;
  FAccess = QStringLiteral("standin-access-%1").arg(FIssued);
  FRefresh = QStringLiteral("standin-refresh-%1").arg(FIssued);
  // A refresh echoes the requested scope, which may be empty; a code exchange reports the fixed
  // read and write scope.
  const QString scope = grant == QLatin1String("refresh_token") ? ARequest.formValue(QStringLiteral("scope"))
                                                                : QStringLiteral("read:vat write:vat");
  nlohmann::json j = {{"access_token", FAccess.toStdString()},
                      {"refresh_token", FRefresh.toStdString()},
                      {"expires_in", 14400},
                      {"scope", scope.toStdString()},
                      {"token_type", "bearer"}};
  return StandinResponse::json(200, QByteArray::fromStdString(j.dump()));
}

// Two open and two fulfilled obligations, which the obligations route filters by status.
QByteArray HmrcStandin::obligationsAnswer() {
  return R"({"obligations":[)"
         R"({"start":"2017-04-01","end":"2017-06-30","due":"2017-08-07","status":"O","periodKey":"18A2"},)"
         R"({"start":"2017-01-01","end":"2017-03-31","due":"2017-05-07","status":"F","periodKey":"18A1","received":"2017-05-06"},)"
         R"({"start":"2017-07-01","end":"2017-09-30","due":"2017-11-07","status":"O","periodKey":"#003"},)"
         R"({"start":"2016-10-01","end":"2016-12-31","due":"2017-02-07","status":"F","periodKey":"17A4","received":"2017-02-01"}]})";
}

QByteArray HmrcStandin::liabilitiesAnswer() {
  return R"({"liabilities":[)"
         R"({"taxPeriod":{"from":"2018-04-06","to":"2018-07-06"},"type":"VAT Return Debit Charge","originalAmount":6000.3,"outstandingAmount":100.51,"due":"2018-07-06"},)"
         R"({"taxPeriod":{"from":"2018-01-01","to":"2018-03-31"},"type":"VAT Return Debit Charge","originalAmount":463872,"outstandingAmount":463872,"due":"2018-05-07"}]})";
}

QByteArray HmrcStandin::paymentsAnswer() {
  return R"({"payments":[{"amount":100.05,"received":"2018-04-06"},{"amount":50.5,"received":"2018-02-01"}]})";
}

QByteArray HmrcStandin::penaltiesAnswer() {
  return R"({"totalisations":{"lateSubmissionPenaltyTotalValue":400.00,"penalisedPrincipalTotal":2000.00,)"
         R"("latePaymentPenaltyPostedTotal":123.45,"latePaymentPenaltyEstimateTotal":54.32},)"
         R"("lateSubmissionPenalty":{"summary":{"activePenaltyPoints":4,"inactivePenaltyPoints":1,)"
         R"("periodOfComplianceAchievement":"2025-03-31","regimeThreshold":4,"penaltyChargeAmount":200.00},)"
         R"("details":[{"penaltyNumber":"123456789012","penaltyOrder":"01","penaltyCategory":"point",)"
         R"("penaltyStatus":"active","frequencyAdjustmentPointIndicator":"","penaltyCreationDate":"2023-05-08",)"
         R"("penaltyExpiryDate":"2025-05-31","expiryReason":"","communicationsDate":"2023-05-08",)"
         R"("lateSubmissions":[{"lateSubmissionID":"001","taxPeriodStartDate":"2023-01-01","taxPeriodEndDate":"2023-03-31",)"
         R"("taxPeriodDueDate":"2023-05-07","returnReceiptDate":"2023-05-12","taxReturnStatus":"Fulfilled"}],)"
         R"("chargeReference":"XM002610011594","chargeAmount":200.00,"chargeOutstandingAmount":200.00,)"
         R"("chargeDueDate":"2023-06-07","appealInformation":[{"appealStatus":"A","appealLevel":"01"}]}]},)"
         R"("latePaymentPenalty":{"details":[{"principalChargeReference":"XM002610011594","penaltyCategory":"LPP1",)"
         R"("penaltyStatus":"posted","penaltyAmountAccruing":0,"penaltyAmountPosted":123.45,"penaltyAmountPaid":23.45,)"
         R"("penaltyAmountOutstanding":100.00,"LPP1LRCalculationAmount":99.99,)"
         R"("latePaymentPenalty1LowerRateCalculationAmount":2000.00,"latePaymentPenalty1LowerRatePercentage":2.0,)"
         R"("latePaymentPenalty1HigherRateCalculationAmount":2000.00,"latePaymentPenalty1HigherRatePercentage":4.0,)"
         R"("latePaymentPenalty2Days":"31","latePaymentPenalty2Percentage":4.0,)"
         R"("penaltyChargeCreationDate":"2023-06-01","communicationsDate":"2023-06-01",)"
         R"("penaltyChargeReference":"XR00123456789","penaltyChargeDueDate":"2023-07-01",)"
         R"("principalChargeDocNumber":"DOC1","principalChargeBillingFrom":"2023-01-01",)"
         R"("principalChargeBillingTo":"2023-03-31","principalChargeDueDate":"2023-05-07",)"
         R"("principalChargeLatestClearing":"2023-06-10",)"
         R"("timeToPay":[{"timeToPayStartDate":"2023-06-15","timeToPayEndDate":"2023-09-15"}],)"
         R"("appealInformation":[{"appealStatus":"B","appealLevel":"02"}]}]}})";
}

QByteArray HmrcStandin::financialDetailsAnswer() {
  return R"({"totalisations":{"totalOverdue":100.10,"totalNotYetDue":200.20,"totalBalance":300.30,)"
         R"("totalCredit":0,"totalCleared":50.50,)"
         R"("additionalReceivableTotalisations":{"totalAccountPostedInterest":12.34,"totalAccountAccruingInterest":1.23}},)"
         R"("documentDetails":[{"postingDate":"2023-06-01","issueDate":"2023-06-02","documentTotalAmount":123.45,)"
         R"("documentClearedAmount":23.45,"documentOutstandingAmount":100.00,)"
         R"("documentInterestTotals":{"interestPostedAmount":3.21,"interestAccruingAmount":0.12},)"
         R"("lineItemDetails":[{"chargeDescription":"VAT Return","periodFromDate":"2023-01-01","periodToDate":"2023-03-31",)"
         R"("netDueDate":"2023-05-07","amount":123.45,)"
         R"("lineItemInterestDetails":{"interestStartDate":"2023-05-08","currentInterestRate":7.5,)"
         R"("interestPostedAmount":3.21,"interestAccruingAmount":0.12}}]}]})";
}

QByteArray HmrcStandin::viewReturnAnswer() {
  return R"({"periodKey":"A001","vatDueSales":105.5,"vatDueAcquisitions":-100.45,"totalVatDue":5.05,)"
         R"("vatReclaimedCurrPeriod":105.15,"netVatDue":100.1,"totalValueSalesExVAT":300,)"
         R"("totalValuePurchasesExVAT":300,"totalValueGoodsSuppliedExVAT":3000,"totalAcquisitionsExVAT":3000})";
}

QByteArray HmrcStandin::submitReturnAnswer() {
  return R"({"processingDate":"2018-01-16T08:20:27.895+0000","paymentIndicator":"BANK",)"
         R"("formBundleNumber":"256660290587","chargeRefNumber":"aCxFaNx0FZsCvyWF"})";
}

// Registers GET and POST handlers at the literal AResource. They forward the request to the https
// address named by AParameter, verify its certificate against ACaFile, and answer 200 with the
// target's outcome in a JSON envelope.
void installRelay(StandinServer &AServer, const QString &AResource, const QString &AParameter, const QString &ACaFile) {
  const auto forward = [AParameter, ACaFile](const StandinRequest &r) -> StandinResponse {
    // The relay parameter is in the query, or among the form fields of a form-encoded POST.
    QString target = r.queryValue(AParameter);
    // A form field overrides a query value of the same name. The form copy drops the parameter so
    // that it is not forwarded.
    StandinPairs form = r.form;
    for (qsizetype i = 0; i < form.size(); ++i)
      if (form[i].first == AParameter) {
        target = form[i].second;
        form.removeAt(i);
        break;
      }
    const QUrl url(target);
    // Anything other than an absolute https address with a host is refused with 400 before any
    // connection is made.
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty())
      return StandinResponse::json(400, R"({"error":"relay parameter is not an https address"})");

    // url.port(443) falls back to 443 when the address gives no port.
    httplib::SSLClient client(url.host().toStdString(), url.port(443));
    client.set_ca_cert_path(ACaFile.toStdString());
    client.enable_server_certificate_verification(true);
    httplib::Headers headers;
    for (const auto &[name, value] : r.headers) {
      const QString n = name.toLower();
      // cpp-httplib adds REMOTE_ADDR, REMOTE_PORT, LOCAL_ADDR and LOCAL_PORT to the headers of a
      // received request, so those are dropped here. Host and Content-Length are dropped because
      // the outgoing request sets its own, and Content-Type is passed to Post separately.
      if (n == QLatin1String("host") || n == QLatin1String("content-length") || n == QLatin1String("content-type") ||
          n == QLatin1String("remote_addr") || n == QLatin1String("remote_port") || n == QLatin1String("local_addr") ||
          n == QLatin1String("local_port"))
        continue;
      headers.emplace(name.toStdString(), value.toStdString());
    }
    // The relay's parameter holds the base address, "/" and the resource, which itself begins with
    // "/": the relay joins them back into one path.
    QString path = url.path(QUrl::FullyEncoded);
    while (path.startsWith(QLatin1String("//")))
      path.remove(0, 1);
    const std::string pathAndQuery =
        path.toStdString() + (url.hasQuery() ? "?" + url.query(QUrl::FullyEncoded).toStdString() : "");
    const auto send = [&]() -> httplib::Result {
      if (r.method == QLatin1String("GET"))
        return client.Get(pathAndQuery, headers);
      std::string body = r.body.toStdString();
      const std::string contentType = r.header(QStringLiteral("Content-Type")).toStdString();
      // A form-encoded POST is re-encoded from the form copy, without the relay parameter. Any
      // other body goes out as received, with its own Content-Type, and a GET sends no body.
      if (contentType.rfind("application/x-www-form-urlencoded", 0) == 0) {
        QByteArray encoded;
        for (const auto &[name, value] : form) {
          if (!encoded.isEmpty())
            encoded += '&';
          encoded += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
        }
        body = encoded.toStdString();
      }
      return client.Post(pathAndQuery, headers, body, contentType);
    };
    const httplib::Result res = send();
    // A failed connection, including a failed certificate check, answers 502 instead of an
    // envelope.
    if (!res)
      return StandinResponse::json(502, R"({"error":"the relay could not reach HMRC"})");
    // The keys keep the spelling shown. The target's status goes inside the envelope, so the relay
    // itself answers 200 even when the target sends a 4xx. A missing header gives an empty string.
    nlohmann::json envelope = {{"code", res->status},
                               {"status", res->reason},
                               {"response", res->body},
                               {"X-Correlationid", res->get_header_value("X-CorrelationId")},
                               {"Receipt-Id", res->get_header_value("Receipt-ID")},
                               {"Receipt-Timestamp", res->get_header_value("Receipt-Timestamp")}};
    return StandinResponse::json(200, QByteArray::fromStdString(envelope.dump()));
  };
  // Escaped so that AResource matches literally rather than as a pattern.
  AServer.on(QStringLiteral("GET"), QRegularExpression::escape(AResource), forward);
  AServer.on(QStringLiteral("POST"), QRegularExpression::escape(AResource), forward);
}

void HmrcStandin::writeConnectionSettings(const QString &ACaFile) const {
  const QList<QPair<QString, QString>> connection = {{QStringLiteral("ClientId"), clientId()},
                                                     {QStringLiteral("ClientSecret"), clientSecret()},
                                                     {QStringLiteral("ApiBaseURL"), baseUrl()},
                                                     {QStringLiteral("CACertificates"), ACaFile}};
  for (const auto &[key, value] : connection)
    IniWriteString(AppIniFile, QStringLiteral("Connection"), key, value, false);
}

// Points the shared DataFolder at AFolder while the inner block runs. The block adds a business
// with AName and AVrn, selects it by the file that BusinessAdd fills in, and stores the current
// user tokens for VAT. The block ends, destroying store, before DataFolder is cleared.
void HmrcStandin::writeConnectedBusiness(const QString &AFolder, const QString &AName, const QString &AVrn) const {
  QDir().mkpath(AFolder);
  DataFolder = AFolder;
  {
    TDataIO store;
    QString file;
    store.BusinessAdd(true, QString(), QString(), QString(), AName, QString(), AVrn, file);
    store.SetBusinessIndex(store.EntityIndex(TDataIO_Type::diotBusiness, file));
    store.OAuthTokensUpdate(TMTD_Type::mtdVAT, accessToken(), refreshToken());
  }
  DataFolder.clear();
}
