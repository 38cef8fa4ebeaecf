/*
 * Registers HMRC's Income Tax and test-user routes on an HmrcStandin through on(). Each route is a
 * lambda that checks the request and answers from JSON text held in a shared Data block. Every
 * data route holds a share of Data, so a setter, which replaces the stored text under Data's
 * mutex, changes what later requests see, and the routes keep working after the HmrcIncomeTax
 * object is gone. Each Income Tax route is wrapped by income, which rejects a bad bearer, Accept
 * header or NINO before the route's own validation and filtering run. The stored text is parsed
 * afresh on each request.
 */
#include "standins/HmrcStandin_IT.h"

#include <QRegularExpression>
#include <QUrl>

#include <mutex>
#include <nlohmann/json.hpp>

using nlohmann::json;

// Holds each answer as raw JSON text that a route parses on every request; json::parse throws on
// text that is not JSON, so a setter's text must be valid by the time a request reaches that
// route.
struct HmrcIncomeTax::Data {
  std::mutex mutex;
  QByteArray businesses = defaultBusinesses();
  QByteArray finalDeclarations = defaultFinalDeclarations();
  QByteArray quarters = defaultQuarterlyObligations();
  QByteArray calculations = defaultCalculations();

  // Copies the member out under the lock, so a route works on its own snapshot while a test thread
  // calls a setter; AMember picks which of the four answers, e.g. &Data::quarters.
  QByteArray get(QByteArray Data::*AMember) {
    std::lock_guard lock(mutex);
    return this->*AMember;
  }
  void set(QByteArray Data::*AMember, const QByteArray &AValue) {
    std::lock_guard lock(mutex);
    this->*AMember = AValue;
  }
};

namespace {

// Builds HMRC's error body {"code","message"} with the given status. Error and Answer both add the
// correlation id HmrcStandin reports for receipts, so the Income Tax routes share that one value.
StandinResponse Error(int AStatus, const char *ACode, const char *AMessage) {
  return StandinResponse::json(AStatus, QByteArray::fromStdString(json{{"code", ACode}, {"message", AMessage}}.dump()))
      .withHeader("X-CorrelationId", HmrcStandin::correlationId());
}

StandinResponse Answer(const json &AJson) {
  return StandinResponse::json(200, QByteArray::fromStdString(AJson.dump()))
      .withHeader("X-CorrelationId", HmrcStandin::correlationId());
}

// The answer when a list is empty or nothing survives filtering: a 404 rather than an empty array.
StandinResponse NotFound() {
  return Error(404, "NOT_FOUND", "The remote endpoint has indicated that no data can be found");
}

// The path segment AIndex (counted after the leading "/"), decoded.
QString Segment(const StandinRequest &ARequest, int AIndex) {
  // Splitting "/obligations/details/TC663795B/crystallisation" on "/" gives an empty first
  // element, hence AIndex + 1, and index 2 yields the NINO. A missing segment yields an empty
  // string, which ValidNino then rejects.
  return QUrl::fromPercentEncoding(ARequest.path.split(QLatin1Char('/')).value(AIndex + 1).toUtf8());
}

bool ValidNino(const QString &ANino) {
  // Two capital letters, six digits and a suffix from A to D, e.g. TC663795B; lower case fails.
  static const QRegularExpression nino(QStringLiteral("^[A-Z]{2}[0-9]{6}[A-D]$"));
  return nino.match(ANino).hasMatch();
}

bool ValidTaxYear(const QString &ATaxYear) {
  static const QRegularExpression year(QStringLiteral("^(\\d{4})-(\\d{2})$"));
  const auto m = year.match(ATaxYear);
  // The second part must be the first year plus one, modulo 100: "2025-26" passes (2026 % 100 =
  // 26), "2025-27" fails, and "2099-00" passes because 2100 % 100 = 0.
  return m.hasMatch() && (m.captured(1).toInt() + 1) % 100 == m.captured(2).toInt();
}

// "2025-26" of a period that starts on 6 April 2025.
std::string TaxYearOf(const std::string &APeriodStart) {
  // Only the first four characters are read, so "2025-04-06" and "2025-01-01" both give "2025-26";
  // the month of the start is not consulted.
  const int year = QString::fromStdString(APeriodStart.substr(0, 4)).toInt();
  return QStringLiteral("%1-%2").arg(year, 4, 10, QLatin1Char('0')).arg((year + 1) % 100, 2, 10, QLatin1Char('0')).toStdString();
}

bool Matches(const json &AItem, const char *AMember, const QString &AWanted) {
  // An empty AWanted means the query did not ask, so every item matches; otherwise the member must
  // exist and equal the string exactly.
  return AWanted.isEmpty() || (AItem.contains(AMember) && AItem[AMember] == AWanted.toStdString());
}

} // namespace

// Installs six routes on AServer: four data routes wrapped by income that read the shared Data,
// and two test-user routes.
HmrcIncomeTax::HmrcIncomeTax(HmrcStandin &AServer) : d(std::make_shared<Data>()) {
  // The routes keep this pointer and call accessToken() at each request, so they honour the token
  // that is current then, not the one current at installation.
  HmrcStandin *server = &AServer;
  // Bearer, Accept and NINO, in the order HMRC's platform and the API check them.
  const auto income = [server](const QString &AAccept, int ANinoSegment, auto AAnswer) {
    // Returns the handler itself. AAnswer runs only after all three checks pass, so a request with
    // a stale token gets 401 even when its NINO is also bad.
    return [server, AAccept, ANinoSegment, AAnswer](const StandinRequest &r) -> StandinResponse {
      if (r.header(QStringLiteral("Authorization")) != QLatin1String("Bearer ") + server->accessToken())
        return Error(401, "INVALID_CREDENTIALS", "Invalid Authentication information provided");
      // An exact match, so each API takes only its own version: the obligations route called with
      // the business-details Accept answers 406.
      if (r.header(QStringLiteral("Accept")) != AAccept)
        return Error(406, "ACCEPT_HEADER_INVALID", "The accept header is missing or invalid");
      if (!ValidNino(Segment(r, ANinoSegment)))
        return Error(400, "FORMAT_NINO", "The provided NINO is invalid");
      return AAnswer(r);
    };
  };

  // Each route captures a copy of this shared pointer, which keeps Data alive after this object
  // goes.
  std::shared_ptr<Data> data = d;
  AServer.on(QStringLiteral("GET"), QStringLiteral("/individuals/business/details/[^/]+/list"),
             income(businessDetailsAccept(), 3, [data](const StandinRequest &) {
               const json all = json::parse(data->get(&Data::businesses).toStdString());
               // A stored list with no businesses answers 404, as HMRC does, instead of an empty
               // list.
               if (all["listOfBusinesses"].empty())
                 return NotFound();
               return Answer(all);
             }));

  AServer.on(QStringLiteral("GET"), QStringLiteral("/obligations/details/[^/]+/crystallisation"),
             income(obligationsAccept(), 2, [data](const StandinRequest &r) {
               const QString status = r.queryValue(QStringLiteral("status"));
               const QString taxYear = r.queryValue(QStringLiteral("taxYear"));
               // An absent status means both kinds. Any other value is refused with 400 before the
               // data is read.
               if (!status.isEmpty() && status != QLatin1String("open") && status != QLatin1String("fulfilled"))
                 return Error(400, "FORMAT_STATUS", "The provided status is invalid");
               // The check runs before any data is read, e.g. taxYear=2025-27 gets 400 even when
               // no obligations are stored.
               if (!taxYear.isEmpty() && !ValidTaxYear(taxYear))
                 return Error(400, "FORMAT_TAX_YEAR", "The provided tax year is invalid");
               const json all = json::parse(data->get(&Data::finalDeclarations).toStdString());
               json kept = json::array();
               // The stored order is kept. With the defaults, taxYear=2025-26 keeps only the third
               // entry (start 2025-04-06), and status=open keeps only the second.
               for (const json &o : all["obligations"])
                 if (Matches(o, "status", status) &&
                     (taxYear.isEmpty() || TaxYearOf(o["periodStartDate"]) == taxYear.toStdString()))
                   kept.push_back(o);
               if (kept.empty())
                 return NotFound();
               // The answer is rebuilt from the kept items alone, so any other top-level members
               // of the stored JSON are dropped.
               return Answer(json{{"obligations", kept}});
             }));

  AServer.on(QStringLiteral("GET"), QStringLiteral("/obligations/details/[^/]+/income-and-expenditure"),
             income(obligationsAccept(), 2, [data](const StandinRequest &r) {
               const QString type = r.queryValue(QStringLiteral("typeOfBusiness"));
               const QString id = r.queryValue(QStringLiteral("businessId"));
               const QString status = r.queryValue(QStringLiteral("status"));
               // Only the YYYY-MM-DD shape is checked, not whether the date exists; fromDate and
               // toDate are validated and do not take part in the filtering below.
               static const QRegularExpression date(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
               for (const char *name : {"fromDate", "toDate"}) {
                 const QString value = r.queryValue(QString::fromLatin1(name));
                 if (!value.isEmpty() && !date.match(value).hasMatch())
                   return Error(400, name[0] == 'f' ? "FORMAT_FROM_DATE" : "FORMAT_TO_DATE", "The date is invalid");
               }
               const json all = json::parse(data->get(&Data::quarters).toStdString());
               json kept = json::array();
               // business is taken by value, so its obligationDetails can be replaced without
               // touching the parsed all.
               for (json business : all["obligations"]) {
                 if (!Matches(business, "typeOfBusiness", type) || !Matches(business, "businessId", id))
                   continue;
                 json details = json::array();
                 for (const json &q : business["obligationDetails"])
                   if (Matches(q, "status", status))
                     details.push_back(q);
                 // A business with no detail left after the status filter is dropped whole: with
                 // the defaults, status=fulfilled keeps the self-employment with its two fulfilled
                 // details and drops uk-property.
                 if (details.empty())
                   continue;
                 business["obligationDetails"] = details;
                 kept.push_back(business);
               }
               if (kept.empty())
                 return NotFound();
               return Answer(json{{"obligations", kept}});
             }));

  AServer.on(QStringLiteral("GET"), QStringLiteral("/individuals/calculations/[^/]+/self-assessment/[^/]+"),
             income(calculationsAccept(), 2, [data](const StandinRequest &r) {
               // Segment 4 is the tax year after self-assessment. It is checked only after the
               // wrapper has accepted the NINO in segment 2.
               if (!ValidTaxYear(Segment(r, 4)))
                 return Error(400, "FORMAT_TAX_YEAR", "The provided tax year is invalid");
               // calculationType is required: a missing one fails with 400 just as an unknown one
               // does.
               const QString type = r.queryValue(QStringLiteral("calculationType"));
               if (type != QLatin1String("in-year") && type != QLatin1String("intent-to-finalise") &&
                   type != QLatin1String("intent-to-amend"))
                 return Error(400, "FORMAT_CALCULATION_TYPE", "The provided calculation type is invalid");
               const json all = json::parse(data->get(&Data::calculations).toStdString());
               // Neither the tax year in the path nor calculationType filters the stored list;
               // they only have to be valid.
               if (all["calculations"].empty())
                 return NotFound();
               return Answer(all);
             }));

  // The test-user service takes an application token (client credentials grant).
  const auto testUser = [](const char *AService, const QByteArray &AUser) {
    // Only the "Bearer standin-application-" prefix is checked, so a user token such as
    // standin-access-0 is refused here.
    return [AService, AUser](const StandinRequest &r) -> StandinResponse {
      if (!r.header(QStringLiteral("Authorization")).startsWith(QLatin1String("Bearer standin-application-")))
        return Error(401, "INVALID_CREDENTIALS", "Invalid Authentication information provided");
      // Parsed without exceptions (third argument false): a body that is not JSON becomes a
      // discarded value, which is_object rejects, so the answer is 400.
      const json body = json::parse(r.body.toStdString(), nullptr, false);
      // serviceNames must be exactly the one-element array holding AService;
      // ["mtd-income-tax","mtd-vat"] fails, as does a missing application/json Content-Type.
      if (!r.header(QStringLiteral("Content-Type")).startsWith(QLatin1String("application/json")) ||
          !body.is_object() || body["serviceNames"] != json::array({AService}))
        return Error(400, "INVALID_REQUEST", "Invalid request");
      // Answers 201 with the fixed user and, unlike the Income Tax routes, without the correlation
      // header; every successful call returns the same user.
      return StandinResponse::json(201, AUser);
    };
  };
  AServer.on(QStringLiteral("POST"), QStringLiteral("/create-test-user/individuals"),
             testUser("mtd-income-tax", individualTestUser()));
  AServer.on(QStringLiteral("POST"), QStringLiteral("/create-test-user/organisations"),
             testUser("mtd-vat", organisationTestUser()));
}

// Each setter replaces the stored text whole. The text is not parsed until a route runs, so the
// next request to that route answers from it.
void HmrcIncomeTax::setBusinesses(const QByteArray &AJson) { d->set(&Data::businesses, AJson); }
void HmrcIncomeTax::setFinalDeclarations(const QByteArray &AJson) { d->set(&Data::finalDeclarations, AJson); }
void HmrcIncomeTax::setQuarterlyObligations(const QByteArray &AJson) { d->set(&Data::quarters, AJson); }
void HmrcIncomeTax::setCalculations(const QByteArray &AJson) { d->set(&Data::calculations, AJson); }

// Two businesses, whose ids the default quarterly obligations reuse.
QByteArray HmrcIncomeTax::defaultBusinesses() {
  return R"({"listOfBusinesses":[
    {"typeOfBusiness":"self-employment","businessId":"XAIS12345678910","tradingName":"Ashworth Joinery",
     "links":[{"href":"/individuals/business/details/TC663795B/XAIS12345678910","method":"GET","rel":"retrieve-business-details"}]},
    {"typeOfBusiness":"uk-property","businessId":"XPIS12345678901",
     "links":[{"href":"/individuals/business/details/TC663795B/XPIS12345678901","method":"GET","rel":"retrieve-business-details"}]}],
   "links":[{"href":"/individuals/business/details/TC663795B/list","method":"GET","rel":"self"}]})";
}

// One obligation for each tax year from 2024-25 to 2026-27, stored out of date order; the route
// answers in this stored order.
QByteArray HmrcIncomeTax::defaultFinalDeclarations() {
  return R"({"obligations":[
    {"periodStartDate":"2024-04-06","periodEndDate":"2025-04-05","dueDate":"2026-01-31","status":"fulfilled","receivedDate":"2026-01-12"},
    {"periodStartDate":"2026-04-06","periodEndDate":"2027-04-05","dueDate":"2028-01-31","status":"open"},
    {"periodStartDate":"2025-04-06","periodEndDate":"2026-04-05","dueDate":"2027-01-31","status":"fulfilled","receivedDate":"2026-11-30"}]})";
}

// The self-employment details are not in period order either, and the uk-property business has
// only an open detail, so a status=fulfilled query drops that business.
QByteArray HmrcIncomeTax::defaultQuarterlyObligations() {
  return R"({"obligations":[
    {"typeOfBusiness":"self-employment","businessId":"XAIS12345678910","obligationDetails":[
      {"periodStartDate":"2026-04-06","periodEndDate":"2026-10-05","dueDate":"2026-11-07","status":"fulfilled","receivedDate":"2026-11-01"},
      {"periodStartDate":"2026-04-06","periodEndDate":"2026-07-05","dueDate":"2026-08-07","status":"fulfilled","receivedDate":"2026-08-01"},
      {"periodStartDate":"2026-04-06","periodEndDate":"2027-04-05","dueDate":"2027-05-07","status":"open"},
      {"periodStartDate":"2026-04-06","periodEndDate":"2027-01-05","dueDate":"2027-02-07","status":"open"}]},
    {"typeOfBusiness":"uk-property","businessId":"XPIS12345678901","obligationDetails":[
      {"periodStartDate":"2026-04-06","periodEndDate":"2026-07-05","dueDate":"2026-08-07","status":"open"}]}]})";
}

// Two in-year calculations for the same period, with the later timestamp first.
QByteArray HmrcIncomeTax::defaultCalculations() {
  return R"({"calculations":[
    {"calculationId":"f2fb30e5-4ab6-4a29-b3c1-c7264259ff1c","calculationTimestamp":"2026-11-15T09:35:15.094Z",
     "calculationType":"in-year","requestedBy":"customer","fromDate":"2026-04-06","toDate":"2027-04-05",
     "calculationTrigger":"attended","calculationOutcome":"PROCESSED","liabilityAmount":3210.45},
    {"calculationId":"c8a7e0b4-11f3-4f0f-9d7a-54a1d0d1e7aa","calculationTimestamp":"2026-08-10T14:02:44.120Z",
     "calculationType":"in-year","requestedBy":"customer","fromDate":"2026-04-06","toDate":"2027-04-05",
     "calculationTrigger":"attended","calculationOutcome":"PROCESSED","liabilityAmount":1024.1}]})";
}

// The fixed body the individuals route returns with 201, whatever the request carries beyond the
// checked members.
QByteArray HmrcIncomeTax::individualTestUser() {
  return R"({"userId":"945350439195","password":"bLohysg8utsa","userFullName":"Hannah Bennett",
    "emailAddress":"hannah.bennett@example.com","individualDetails":{"firstName":"Hannah","lastName":"Bennett",
    "dateOfBirth":"1984-04-12","address":{"line1":"221B Baker Street","line2":"Marylebone","postcode":"NW1 6XE"}},
    "saUtr":"1000057161","nino":"PE938808A","mtdItId":"XJIT00000328268","groupIdentifier":"g-1"})";
}

// The fixed body the organisations route returns with 201; it carries a vrn where the individual
// user carries NINO and tax ids.
QByteArray HmrcIncomeTax::organisationTestUser() {
  return R"({"userId":"085603622877","password":"nyezgdfrlsmc","userFullName":"Ida Newton",
    "emailAddress":"ida.newton@example.com","organisationDetails":{"name":"Company ABF123",
    "address":{"line1":"1 Abbey Road","line2":"Aberdeen","line3":"Grampian","postcode":"TS1 1PA"}},
    "vrn":"666119668","groupIdentifier":"g-2"})";
}
