// The Income Tax and test-user requests against the HMRC stand-in over real HTTPS: what the
// stand-in received (path, query and its order, Accept, scenario header), 404 as an empty success,
// silence, the taxpayer's token refresh, and the test users' details. The program finds the
// stand-in only through App.ini's Connection section, as a deployment would configure it.
#include "online/CMTD.h"
#include "online/CMTD_IT.h"

#include "records/CDataIO.h"
#include "records/CGlobal.h"
#include "records/CJson_TaxPayer.h"
#include "records/CObscuredStrings.h"
#include "records/CShared_Global.h"
#include "records/CShared_INI.h"
#include "records/CShared_Json.h"
#include "records/CUserInterface.h"
#include "standins/HmrcStandin.h"
#include "standins/HmrcStandin_IT.h"
#include "support/TestCertificates.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QTest>

namespace {

// Used both for the taxpayer record and as the first argument of every request; each expected path
// is built from it.
const QString Nino = QStringLiteral("TC663795B");

// Turns REST errors and not-connected notices into strings in Reports so tests compare them as a
// list; message boxes are dropped.
class TRecordingUI : public IUserInterface {
public:
  QStringList Reports; // "rest error <status>" or "not connected <name>"
  void ShowMessageDialog(TGenericInformationDialog_Type, const QString &) override {}
  void BeginBusy() override {}
  void EndBusy() override {}
  void ShowUnhandledRESTError(int AStatusCode, const QString &, const QString &, const QString &AOrigin) override {
    // For example, status 400 from origin "MTD IT IC List Tax Calculations" becomes "rest error
    // 400 MTD IT IC List Tax Calculations".
    Reports << QStringLiteral("rest error %1 %2").arg(AStatusCode).arg(AOrigin);
  }
  void ShowNotConnectedWithHMRC(TMTD_Type, const QString &AName) override {
    Reports << QStringLiteral("not connected ") + AName;
  }
};

// One Income Tax request with the stand-in's current pair.
enum TRequest { rqBusinesses, rqFinalDeclarations, rqQuarters, rqCalculations };

} // namespace

// One server, certificate set and taxpayer record serve every test; init() puts the per-test state
// back before each one.
class TestMTD_IT : public QObject {
  Q_OBJECT

  TestEnv FEnv;
  // Declared before FHmrc and FIT, so it is destroyed after them; both are built from it directly
  // or through FHmrc.
  TestCertificates FCerts;
  std::unique_ptr<HmrcStandin> FHmrc;
  std::unique_ptr<HmrcIncomeTax> FIT;
  TRecordingUI FUI;
  // Filled by TaxPayerAdd with the record's file, which expiredTokenIsRenewedForTheTaxpayer
  // reloads to see the stored pair.
  QString FTaxPayerFile;

  void SetConnection(const QString &AKey, const QString &AValue) {
    IniWriteString(AppIniFile, QStringLiteral("Connection"), AKey, AValue, false);
  }

  // Dispatches one request with the pair the server currently honours, so no token refresh is
  // triggered. Missing positions in AArguments read as empty strings through QStringList::value,
  // and ASilent only reaches the final-declaration call.
  bool Send(TRequest ARequest, const QStringList &AArguments, QString &AResponse, int &AStatus, bool ASilent = false) {
    const QString a = FHmrc->accessToken(), r = FHmrc->refreshToken();
    switch (ARequest) {
    case rqBusinesses:
      return MTD_IT_ListAllBusinesses(a, r, AArguments.value(0), AResponse, AStatus);
    case rqFinalDeclarations:
      return MTD_IT_ObligationsFinalDeclaration(a, r, AArguments.value(0), AArguments.value(1), AArguments.value(2),
                                                AResponse, AStatus, ASilent);
    case rqQuarters:
      return MTD_IT_ObligationsIncomeExpenditure(a, r, AArguments.value(0), AArguments.value(1), AArguments.value(2),
                                                 AArguments.value(3), AArguments.value(4), AArguments.value(5),
                                                 AResponse, AStatus);
    case rqCalculations:
      return MTD_IT_ListTaxCalculations(a, r, AArguments.value(0), AArguments.value(1), AArguments.value(2), AResponse,
                                        AStatus);
    }
    // Reached only for an int that matches none of the four requests.
    return false;
  }

private slots:
  void initTestCase() {
    QVERIFY(InitAppPaths(QString(), QStringLiteral("/Vornalk")));
    FHmrc = std::make_unique<HmrcStandin>(FCerts);
    // The Income Tax handlers are attached to the server before it starts serving.
    FIT = std::make_unique<HmrcIncomeTax>(*FHmrc);
    FHmrc->start();
    // Production and sandbox settings name the same client and the same base, so each row works in
    // either mode.
    SetConnection(QStringLiteral("ClientId"), HmrcStandin::clientId());
    SetConnection(QStringLiteral("ClientSecret"), HmrcStandin::clientSecret());
    SetConnection(QStringLiteral("SandboxClientId"), HmrcStandin::clientId());
    SetConnection(QStringLiteral("SandboxClientSecret"), HmrcStandin::clientSecret());
    SetConnection(QStringLiteral("ApiBaseURL"), FHmrc->baseUrl());
    SetConnection(QStringLiteral("SandboxApiBaseURL"), FHmrc->baseUrl());
    // Lets the program trust the test certificate authority for HTTPS to the server.
    SetConnection(QStringLiteral("CACertificates"), FCerts.caFile());

    // A taxpayer record is created and selected so a renewed pair has a record to be written into.
    DataFolder = FEnv.path(QStringLiteral("data"));
    QVERIFY(QDir().mkpath(DataFolder));
    DataIO = new TDataIO;
    DataIO->TaxPayerAdd(true, QString(), QString(), QStringLiteral("Hannah Bennett"), Nino, QString(), FTaxPayerFile);
    DataIO->SetTaxPayerIndex(DataIO->EntityIndex(TDataIO_Type::diotTaxPayer, FTaxPayerFile));
    QVERIFY(DataIO->TaxPayer());
    SetUserInterface(&FUI);
  }

  void cleanupTestCase() {
    // The recorder is detached before the record store is deleted.
    SetUserInterface(nullptr);
    delete DataIO;
    DataIO = nullptr;
  }

  // Each test starts in production, not relaying, with the same pair on the server and in the
  // taxpayer record, default answers, an empty request log and no reports, so changes one test
  // makes do not reach the next.
  void init() {
    SandboxMode = false;
    RelayMode = false;
    FHmrc->setTokens(QStringLiteral("access-A"), QStringLiteral("refresh-A"));
    DataIO->OAuthTokensUpdate(TMTD_Type::mtdIT, QStringLiteral("access-A"), QStringLiteral("refresh-A"));
    FIT->setBusinesses(HmrcIncomeTax::defaultBusinesses());
    FIT->setFinalDeclarations(HmrcIncomeTax::defaultFinalDeclarations());
    FIT->setQuarterlyObligations(HmrcIncomeTax::defaultQuarterlyObligations());
    FIT->setCalculations(HmrcIncomeTax::defaultCalculations());
    FHmrc->clearRequests();
    FUI.Reports.clear();
  }

  // Every row is added twice, the second time with " (sandbox)" appended to its name; the test
  // reads sandbox mode back from that suffix rather than from a column.
  void everyIncomeTaxRequestAsReceived_data() {
    QTest::addColumn<int>("request");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QStringList>("query"); // name=value, in the order received
    QTest::addColumn<int>("acceptEntry");
    QTest::addColumn<QString>("scenario"); // sent in sandbox mode only
    const QString bd = "/individuals/business/details/" + Nino + "/list";
    const QString fd = "/obligations/details/" + Nino + "/crystallisation";
    const QString ie = "/obligations/details/" + Nino + "/income-and-expenditure";
    const QString ic = "/individuals/calculations/" + Nino + "/self-assessment/";
    for (const bool sandbox : {false, true}) {
      // newRow returns a reference, so its address is taken and dereferenced at each use to stream
      // the row's values.
      const auto row = [sandbox](const char *AName) {
        return &QTest::newRow(qPrintable(QString::fromLatin1(AName) + (sandbox ? " (sandbox)" : "")));
      };
      // Empty in production, which the test reads as "the header must be absent".
      const auto scenario = [sandbox](const char *AName) { return sandbox ? QString::fromLatin1(AName) : QString(); };
      *row("business list") << int(rqBusinesses) << QStringList{Nino} << bd << QStringList{} << 3
                            << scenario("BUSINESS_AND_PROPERTY");
      *row("final declarations, year and status")
          << int(rqFinalDeclarations) << QStringList{Nino, "2025-26", "fulfilled"} << fd
          << QStringList{"taxYear=2025-26", "status=fulfilled"} << 4 << scenario("MULTIPLE");
      *row("final declarations, nothing") << int(rqFinalDeclarations) << QStringList{Nino, "", ""} << fd
                                          << QStringList{} << 4 << scenario("MULTIPLE");
      *row("final declarations, status only") << int(rqFinalDeclarations) << QStringList{Nino, "", "open"} << fd
                                              << QStringList{"status=open"} << 4 << scenario("MULTIPLE");
      *row("quarters, everything")
          << int(rqQuarters)
          << QStringList{Nino, "self-employment", "XAIS12345678910", "2026-04-06", "2027-04-05", "open"} << ie
          << QStringList{"typeOfBusiness=self-employment", "businessId=XAIS12345678910", "fromDate=2026-04-06",
                         "toDate=2027-04-05", "status=open"}
          << 4 << QString();
      *row("quarters, empty business id") << int(rqQuarters) << QStringList{Nino, "", "", "", "", ""} << ie
                                          << QStringList{"businessId="} << 4 << QString();
      *row("calculations") << int(rqCalculations) << QStringList{Nino, "2026-27", "in-year"} << ic + "2026-27"
                           << QStringList{"calculationType=in-year"} << 7 << QString();
    }
  }
  void everyIncomeTaxRequestAsReceived() {
    QFETCH(int, request);
    QFETCH(QStringList, arguments);
    QFETCH(QString, path);
    QFETCH(QStringList, query);
    QFETCH(int, acceptEntry);
    QFETCH(QString, scenario);
    // For example, the tag "business list (sandbox)" sets SandboxMode, and "business list" clears
    // it.
    SandboxMode = QString::fromLatin1(QTest::currentDataTag()).endsWith(QLatin1String("(sandbox)"));
    QString response;
    int status = 0;
    const bool ok = Send(TRequest(request), arguments, response, status);
    QVERIFY2(ok, qPrintable(response));
    QCOMPARE(status, 200);
    QVERIFY(FUI.Reports.isEmpty());

    // Exactly one request shows no token exchange happened, because Send used the server's current
    // access token.
    QCOMPARE(FHmrc->requestCount(), 1);
    const StandinRequest r = FHmrc->lastRequest();
    QCOMPARE(r.method, "GET");
    QCOMPARE(r.path, path);
    QStringList received;
    // Rebuilt as name=value in received order, so order matters. In the quarters row the
    // parameters come as typeOfBusiness, businessId, fromDate, toDate, status. Empty values are
    // left out, except businessId, which is sent even empty.
    for (const auto &p : r.query)
      received << p.first + "=" + p.second;
    QCOMPARE(received, query);
    // With no parameters the target must carry no bare question mark.
    if (query.isEmpty())
      QVERIFY(!r.target.contains('?'));
    // The expected Accept value is the ObscuredStrings entry numbered by acceptEntry, revealed at
    // run time.
    QCOMPARE(r.header("Accept"), ObscuredStrings->Reveal(acceptEntry));
    QCOMPARE(r.header("Authorization"), "Bearer access-A");
    // Present only in sandbox rows that name a scenario; the quarters and calculations rows name
    // none, even in sandbox.
    QCOMPARE(r.hasHeader("Gov-Test-Scenario"), !scenario.isEmpty());
    if (!scenario.isEmpty())
      QCOMPARE(r.header("Gov-Test-Scenario"), scenario);
    QVERIFY(r.hasHeader("Gov-Client-Connection-Method"));
  }

  // Path values come from the user's records: they are sent as one path segment each, so they can
  // never reach another resource.
  void pathValuesAreEncoded() {
    QString response;
    int status = 0;
    // Each path value is percent-encoded as one segment: "TC66/../1 B" becomes "TC66%2F..%2F1%20B"
    // and "2026-27?x=1" becomes "2026-27%3Fx%3D1". The server answers 400, so Send fails and one
    // error is reported.
    QVERIFY(!Send(rqCalculations, {"TC66/../1 B", "2026-27?x=1", "in-year"}, response, status));
    QCOMPARE(status, 400);
    QCOMPARE(FHmrc->lastRequest().path, "/individuals/calculations/TC66%2F..%2F1%20B/self-assessment/2026-27%3Fx%3D1");
    QCOMPARE(FUI.Reports, QStringList{"rest error 400 MTD IT IC List Tax Calculations"});
  }

  // HMRC answers 404 when it has nothing: an empty success, not an error.
  void notFoundIsAnEmptySuccess_data() {
    QTest::addColumn<int>("request");
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("business list") << int(rqBusinesses) << QStringList{Nino};
    QTest::newRow("final declarations") << int(rqFinalDeclarations) << QStringList{Nino, "", "open"};
    QTest::newRow("quarters") << int(rqQuarters) << QStringList{Nino, "", "XAIS0", "", "", ""};
    QTest::newRow("calculations") << int(rqCalculations) << QStringList{Nino, "2026-27", "in-year"};
  }
  void notFoundIsAnEmptySuccess() {
    QFETCH(int, request);
    QFETCH(QStringList, arguments);
    // Emptying these lists makes the server answer 404 NOT_FOUND. The quarterly obligations keep
    // their defaults, so that row's 404 comes from the business id it asks for.
    FIT->setBusinesses(R"({"listOfBusinesses":[]})");
    FIT->setFinalDeclarations(R"({"obligations":[]})");
    FIT->setCalculations(R"({"calculations":[]})");
    QString response;
    int status = 0;
    // Send reports success for a 404: the status stays 404, the body keeps its NOT_FOUND code, and
    // nothing is reported.
    QVERIFY(Send(TRequest(request), arguments, response, status));
    QCOMPARE(status, 404);
    QCOMPARE(JsonValueText(response, "code"), "NOT_FOUND");
    QVERIFY(FUI.Reports.isEmpty());
  }

  void finalDeclarationFailureIsReportedUnlessSilent() {
    QString response;
    int status = 0;
    // A tax year of "2025" is refused with 400. The silent call comes first, so empty Reports
    // proves silence before the loud call adds its one report.
    QVERIFY(!Send(rqFinalDeclarations, {Nino, "2025", "open"}, response, status, true));
    QCOMPARE(status, 400);
    QVERIFY(FUI.Reports.isEmpty());
    QVERIFY(!Send(rqFinalDeclarations, {Nino, "2025", "open"}, response, status, false));
    QCOMPARE(FUI.Reports, QStringList{"rest error 400 MTD IT Got Obligations Final Declaration"});
  }

  // An expired access token is renewed with the taxpayer's scope, the new pair lands in the
  // taxpayer's file, and the request is repeated with it.
  void expiredTokenIsRenewedForTheTaxpayer() {
    // The server now honours only "access-B" with refresh "refresh-A", so the request below made
    // with "access-A" is refused once.
    FHmrc->setTokens(QStringLiteral("access-B"), QStringLiteral("refresh-A"));
    QString response;
    int status = 0;
    QVERIFY(MTD_IT_ListAllBusinesses(QStringLiteral("access-A"), QStringLiteral("refresh-A"), Nino, response, status));
    QCOMPARE(status, 200);
    const QList<StandinRequest> sent = FHmrc->requests();
    // The refused call, the token exchange at /oauth/token, and the repeat with the new access
    // token.
    QCOMPARE(sent.size(), 3);
    QCOMPARE(sent[1].path, "/oauth/token");
    QCOMPARE(sent[1].formValue("scope"), "read:self-assessment write:self-assessment");
    QCOMPARE(sent[2].header("Authorization"), "Bearer " + FHmrc->accessToken());
    // Loaded from the record's file, so matching tokens show the new pair was written there, not
    // only held in memory.
    auto stored = DataIO->TaxPayerLoad(FTaxPayerFile);
    QCOMPARE(stored->AccessToken(), FHmrc->accessToken());
    QCOMPARE(stored->RefreshToken(), FHmrc->refreshToken());
  }

  void testUsersAreCreated() {
    // Test users are created here in sandbox mode, with the application's own bearer token rather
    // than the taxpayer's pair.
    SandboxMode = true;
    QString nino, fullName, line1, line2, postcode, userId, password;
    QVERIFY(MTD_IT_CreateTestUser(nino, fullName, line1, line2, postcode, userId, password));
    QCOMPARE((QStringList{nino, fullName, line1, line2, postcode, userId, password}),
             (QStringList{"PE938808A", "Hannah Bennett", "221B Baker Street", "Marylebone", "NW1 6XE", "945350439195",
                          "bLohysg8utsa"}));
    StandinRequest r = FHmrc->lastRequest();
    QCOMPARE(r.method, "POST");
    QCOMPARE(r.path, "/create-test-user/individuals");
    QVERIFY(r.header("Authorization").startsWith("Bearer standin-application-"));
    QCOMPARE(r.header("Accept"), "application/vnd.hmrc.1.0+json");
    QVERIFY(r.header("Content-Type").startsWith("application/json"));
    QCOMPARE(r.body, R"({"serviceNames":["mtd-income-tax"]})");
    // No scenario header even in sandbox mode.
    QVERIFY(!r.hasHeader("Gov-Test-Scenario"));

    QString vrn, name, line3;
    // Reuses the address, user id and password outputs of the call above; each is overwritten by
    // the VAT test user's values.
    QVERIFY(MTD_VAT_CreateTestUser(vrn, name, line1, line2, line3, postcode, userId, password));
    QCOMPARE((QStringList{vrn, name, line1, line2, line3, postcode, userId, password}),
             (QStringList{"666119668", "Company ABF123", "1 Abbey Road", "Aberdeen", "Grampian", "TS1 1PA",
                          "085603622877", "nyezgdfrlsmc"}));
    r = FHmrc->lastRequest();
    QCOMPARE(r.path, "/create-test-user/organisations");
    QCOMPARE(r.body, R"({"serviceNames":["mtd-vat"]})");
    QVERIFY(FUI.Reports.isEmpty());
  }

  // Only 201 creates a user: a 200 is a failure, reported, and leaves the outputs alone.
  void testUserAnsweredWith200IsAFailure() {
    // Overrides only the next POST to that path; the body is a valid user, yet the status 200
    // alone makes it a failure.
    FHmrc->answerOnce("POST", "/create-test-user/individuals",
                      StandinResponse::json(200, HmrcIncomeTax::individualTestUser()));
    // Preset so the comparison can show the outputs are not written on failure.
    QString nino = "kept", fullName, line1, line2, postcode, userId, password;
    QVERIFY(!MTD_IT_CreateTestUser(nino, fullName, line1, line2, postcode, userId, password));
    QCOMPARE(nino, "kept");
    QCOMPARE(FUI.Reports, QStringList{"rest error 200 MTD Create IT Test User"});
  }
};

// No widgets are needed: the recorder shows nothing, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestMTD_IT)
#include "TestMTD_IT.moc"
