// The HMRC request routine and the VAT requests, against the HMRC stand-in (and the relay in front
// of it) over real HTTPS. The program finds the stand-ins only through App.ini's Connection
// section, as a deployment would configure it.
#include "online/CMTD.h"
#include "online/CMTD_VAT.h"
#include "online/CProxySettings.h"

#include "records/CDataIO.h"
#include "records/CGlobal.h"
#include "records/CObscuredStrings.h"
#include "records/CShared_Global.h"
#include "records/CShared_INI.h"
#include "records/CShared_Json.h"
#include "records/CUserInterface.h"
#include "standins/HmrcStandin.h"
#include "standins/ProxyStandin.h"
#include "standins/RawTlsServer.h"
#include "support/TestCertificates.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QTest>

namespace {

// The VAT number of the business created in initTestCase; every request path below embeds it.
const QString Vrn = QStringLiteral("123456789");

// One captured report. Kind tells which of the two report calls made it; Status holds the HTTP
// status for REST errors, and 1 for VAT or 2 for any other MTD type for not-connected reports.
struct TReport {
  QString Kind; // "not connected" or "rest error"
  int Status = 0;
  QString Text; // the record's name, or the origin
  QString Content;
};

// Records what the request code would show the user instead of showing it, so slots can count
// reports and check that busy calls pair up.
class TRecordingUI : public IUserInterface {
public:
  QList<TReport> Reports;
  // Busy is the current depth of BeginBusy calls not yet ended, and MaxBusy the deepest depth ever
  // reached; init resets neither.
  int Busy = 0;
  int MaxBusy = 0;
  QStringList Messages;
  void ShowMessageDialog(TGenericInformationDialog_Type, const QString &AText) override { Messages << AText; }
  void BeginBusy() override { MaxBusy = std::max(MaxBusy, ++Busy); }
  void EndBusy() override { --Busy; }
  // The status, content and origin are kept, with the origin stored in Text; the third argument is
  // not used.
  void ShowUnhandledRESTError(int AStatusCode, const QString &, const QString &AContent,
                              const QString &AOrigin) override {
    Reports << TReport{QStringLiteral("rest error"), AStatusCode, AOrigin, AContent};
  }
  // The name, such as the selected business's, is stored in Text.
  void ShowNotConnectedWithHMRC(TMTD_Type AMTDType, const QString &AName) override {
    Reports << TReport{QStringLiteral("not connected"), AMTDType == TMTD_Type::mtdVAT ? 1 : 2, AName, QString()};
  }
};

TDateTime Day(int AYear, int AMonth, int ADay) { return EncodeDate(AYear, AMonth, ADay); }

} // namespace

// initTestCase starts the servers and creates the data once, and init resets modes, tokens and
// logs before each slot; Connection settings that a slot rewrites must be written back by that
// slot itself.
class TestMTD : public QObject {
  Q_OBJECT

  TestEnv FEnv;
  // The servers present certificates from this object, and its CA file goes into the settings so
  // the client accepts them.
  TestCertificates FCerts;
  std::unique_ptr<HmrcStandin> FHmrc;
  std::unique_ptr<StandinServer> FRelay;
  TRecordingUI FUI;
  // These are filled in by BusinessAdd and AgentAdd in initTestCase and name the entity files used
  // throughout.
  QString FBusinessFile;
  QString FAgentFile;

  // init does not restore Connection keys, so any slot that changes one writes the original back
  // before it ends.
  void SetConnection(const QString &AKey, const QString &AValue) {
    IniWriteString(AppIniFile, QStringLiteral("Connection"), AKey, AValue, false);
  }

  // The selected business's tokens as its file holds them now.
  QPair<QString, QString> StoredTokens(const QString &AFile) {
    // The file must be JSON holding both accessToken and refreshToken, because the optional and
    // both found members are used directly.
    const std::optional<TJsonValue> root = JsonObjectFromString(ReadEntityFile(AFile));
    return {root->Find(u"accessToken")->AsString(), root->Find(u"refreshToken")->AsString()};
  }

  void SelectBusiness(const QString &AFile) {
    // Selecting by index reads the business again from its file, which is how slots drop changes
    // held only in memory.
    DataIO->SetBusinessIndex(DataIO->EntityIndex(TDataIO_Type::diotBusiness, AFile));
  }

  // The slot sets FTokenFile before sending, and HmrcStandin's handler, which runs while the
  // request is in flight, reads it to store the tokens on disk in FOnDiskAtRepeat at the moment of
  // the repeat.
  QString FTokenFile;
  QPair<QString, QString> FOnDiskAtRepeat;

private slots:
  void initTestCase() {
    // App paths must be set up first, because SetConnection writes to AppIniFile.
    QVERIFY(InitAppPaths(QString(), QStringLiteral("/Vornalk")));
    FHmrc = std::make_unique<HmrcStandin>(FCerts);
    FHmrc->start();
    FRelay = std::make_unique<StandinServer>(FCerts);
    // The relay gets its path and parameter name from ObscuredStrings, along with the CA file, so
    // that it can forward requests to HmrcStandin over HTTPS.
    installRelay(*FRelay, ObscuredStrings->Reveal(15), ObscuredStrings->Reveal(14), FCerts.caFile());
    FRelay->start();
    SetConnection(QStringLiteral("ClientId"), HmrcStandin::clientId());
    SetConnection(QStringLiteral("ClientSecret"), HmrcStandin::clientSecret());
    // Live and sandbox use the same credentials, so slots can switch SandboxMode without touching
    // the settings.
    SetConnection(QStringLiteral("SandboxClientId"), HmrcStandin::clientId());
    SetConnection(QStringLiteral("SandboxClientSecret"), HmrcStandin::clientSecret());
    SetConnection(QStringLiteral("ApiBaseURL"), FHmrc->baseUrl());
    SetConnection(QStringLiteral("SandboxApiBaseURL"), FHmrc->baseUrl() + QStringLiteral("/"));
    // Requests in relay mode go to this URL.
    SetConnection(QStringLiteral("VendorBaseURL"), FRelay->baseUrl());
    SetConnection(QStringLiteral("CACertificates"), FCerts.caFile());

    // The data folder lies inside the test environment and is created before TDataIO is
    // constructed on it.
    DataFolder = FEnv.path(QStringLiteral("data"));
    QVERIFY(QDir().mkpath(DataFolder));
    DataIO = new TDataIO;
    // One agent and one business serve all slots; their file names come back through the last
    // argument.
    DataIO->AgentAdd(true, true, false, QString(), QStringLiteral("Agent Smith"), QString(),
                     QStringLiteral("987654321"), FAgentFile);
    DataIO->BusinessAdd(true, QString(), QString(), QString(), QStringLiteral("Acme Ltd"), QString(), Vrn,
                        FBusinessFile);
    SelectBusiness(FBusinessFile);
    // From here on every report and message goes to FUI, so slots can check what the user would
    // have seen.
    SetUserInterface(&FUI);
  }

  // FUI is unhooked before DataIO is freed.
  void cleanupTestCase() {
    SetUserInterface(nullptr);
    delete DataIO;
    DataIO = nullptr;
  }

  // Resets what slots change: live mode without the relay, HmrcStandin accepting access-A and
  // refresh-A, those tokens stored for the business, and empty request and report logs, so one
  // slot's refresh or mode switch does not reach the next.
  void init() {
    SandboxMode = false;
    RelayMode = false;
    FHmrc->setTokens(QStringLiteral("access-A"), QStringLiteral("refresh-A"));
    SelectBusiness(FBusinessFile);
    // The tokens are written wherever the selected business keeps them, so the business is
    // selected first.
    DataIO->OAuthTokensUpdate(TMTD_Type::mtdVAT, QStringLiteral("access-A"), QStringLiteral("refresh-A"));
    FHmrc->clearRequests();
    FRelay->clearRequests();
    FUI.Reports.clear();
    FUI.Messages.clear();
  }

  // ---- what goes on the wire, request kind by request kind ----

  void everyVatRequestAsSent_data() {
    // Each request kind appears twice, live and sandbox; scenario is the Gov-Test-Scenario value
    // the sandbox must send, empty where none is sent.
    QTest::addColumn<int>("request");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<bool>("sandbox");
    // In the view return target below, %23 is the percent-encoded "#" of the period key "#001".
    const QString o = QStringLiteral("/organisations/vat/123456789");
    for (const bool sandbox : {false, true}) {
      // A lambda's deduced return type drops references, so this one returns the new row's address
      // and each call dereferences it.
      const auto row = [sandbox](const char *AName) {
        return &QTest::newRow(qPrintable(
            QStringLiteral("%1%2").arg(QLatin1String(AName), sandbox ? QStringLiteral(" (sandbox)") : QString())));
      };
      *row("view return") << 0 << "GET" << o + "/returns/%23001"
                          << "" << sandbox;
      *row("financial details") << 1 << "GET" << o + "/financial-details/XM002610011594"
                                << "DEFAULT" << sandbox;
      *row("fulfilled obligations") << 2 << "GET" << o + "/obligations?from=2024-01-01&to=2024-12-31&status=F"
                                    << "" << sandbox;
      *row("open obligations") << 3 << "GET" << o + "/obligations?from=2024-01-01&to=2024-12-31&status=O"
                               << "" << sandbox;
      *row("liabilities") << 4 << "GET" << o + "/liabilities?from=2024-01-01&to=2024-12-31"
                          << "MULTIPLE_LIABILITIES" << sandbox;
      *row("payments") << 5 << "GET" << o + "/payments?from=2024-01-01&to=2024-12-31"
                       << "MULTIPLE_PAYMENTS" << sandbox;
      *row("penalties") << 6 << "GET" << o + "/penalties"
                        << "MULTIPLE_PENALTIES" << sandbox;
      *row("submit return") << 7 << "POST" << o + "/returns"
                            << "" << sandbox;
    }
  }

  // Sends one request of the row's kind with tokens HmrcStandin accepts, then checks the single
  // request it received.
  void everyVatRequestAsSent() {
    QFETCH(int, request);
    QFETCH(QString, method);
    QFETCH(QString, target);
    QFETCH(QString, scenario);
    QFETCH(bool, sandbox);
    SandboxMode = sandbox;
    const QString a = QStringLiteral("access-A"), r = QStringLiteral("refresh-A");
    // These outputs are filled only by the submit call; the other kinds write to response and
    // status.
    QString response, receiptId, receiptTimestamp, processingDate, indicator, bundle, chargeRef;
    int status = 0;
    bool ok = false;
    const TDateTime from = Day(2024, 1, 1), to = Day(2024, 12, 31);
    switch (request) {
    case 0:
      ok = MTD_VAT_ViewReturn(a, r, Vrn, QStringLiteral("#001"), response);
      break;
    case 1:
      ok = MTD_VAT_FinancialDetails(a, r, Vrn, QStringLiteral("XM002610011594"), response, status);
      break;
    case 2:
      ok = MTD_VAT_FulfilledObligations(a, r, Vrn, from, to, response, status);
      break;
    case 3:
      ok = MTD_VAT_OpenObligations(a, r, Vrn, from, to, response, status, false);
      break;
    case 4:
      ok = MTD_VAT_Liabilities(a, r, Vrn, from, to, response, status);
      break;
    case 5:
      ok = MTD_VAT_Payments(a, r, Vrn, from, to, response, status);
      break;
    case 6:
      ok = MTD_VAT_Penalties(a, r, Vrn, response, status);
      break;
    case 7:
      // Amounts go in as display text with pound signs and thousands commas; the body check below
      // shows them sent as plain numbers, such as "£1,234.56" as 1234.56 and "-£12.00" as -12.00.
      ok = MTD_VAT_SubmitReturn(a, r, Vrn, QStringLiteral("#001"), QStringLiteral("£1,234.56"),
                                QStringLiteral("-£12.00"), QStringLiteral("£1,222.56"), QStringLiteral("£0.00"),
                                QStringLiteral("£1,222.56"), QStringLiteral("£5,000"), QStringLiteral("£100"),
                                QStringLiteral("£0"), QStringLiteral("£0"), receiptId, receiptTimestamp, processingDate,
                                indicator, bundle, chargeRef);
      break;
    }
    // On failure the response is printed, which shows the error text HMRC sent back.
    QVERIFY2(ok, qPrintable(response));
    QVERIFY(FUI.Reports.isEmpty());
    // Every BeginBusy must have been matched by an EndBusy.
    QCOMPARE(FUI.Busy, 0);
    QCOMPARE(FHmrc->requestCount(), 1);
    const StandinRequest got = FHmrc->lastRequest();
    QCOMPARE(got.method, method);
    QCOMPARE(got.target, target);
    QCOMPARE(got.header(QStringLiteral("Accept")), QStringLiteral("application/vnd.hmrc.1.0+json"));
    QCOMPARE(got.header(QStringLiteral("Authorization")), QStringLiteral("Bearer access-A"));
    // Gov-Test-Scenario is sent only in sandbox mode, and only for kinds that have a scenario.
    QCOMPARE(got.hasHeader(QStringLiteral("Gov-Test-Scenario")), sandbox && !scenario.isEmpty());
    if (sandbox && !scenario.isEmpty())
      QCOMPARE(got.header(QStringLiteral("Gov-Test-Scenario")), scenario);
    if (request == 7) {
      QCOMPARE(got.header(QStringLiteral("Content-Type")), QStringLiteral("application/json"));
      // The literal is split after \x23 because the escape would otherwise take in the hex digits
      // that follow; the body keeps the decimals as typed and ends with finalised true.
      QCOMPARE(got.body, QByteArray("{\"periodKey\": \"\x23"
                                    "001\",\"vatDueSales\": 1234.56,"
                                    "\"vatDueAcquisitions\": -12.00,\"totalVatDue\": 1222.56,"
                                    "\"vatReclaimedCurrPeriod\": 0.00,\"netVatDue\": 1222.56,"
                                    "\"totalValueSalesExVAT\": 5000,\"totalValuePurchasesExVAT\": 100,"
                                    "\"totalValueGoodsSuppliedExVAT\": 0,\"totalAcquisitionsExVAT\": 0,"
                                    "\"finalised\": true}"));
      QCOMPARE(receiptId, QString::fromLatin1(HmrcStandin::receiptId()));
      QCOMPARE(receiptTimestamp, QString::fromLatin1(HmrcStandin::receiptTimestamp()));
      // These receipt fields come from HmrcStandin's answer to the submit.
      QCOMPARE(processingDate, QStringLiteral("2018-01-16T08:20:27.895+0000"));
      QCOMPARE(indicator, QStringLiteral("BANK"));
      QCOMPARE(bundle, QStringLiteral("256660290587"));
      QCOMPARE(chargeRef, QStringLiteral("aCxFaNx0FZsCvyWF"));
      // Right after the submit, the receipt is held in memory on the business.
      const auto &receipts = DataIO->Business()->SubmissionReceipts();
      QCOMPARE(receipts.size(), size_t(1));
      SelectBusiness(FBusinessFile); // read again: the receipt was not saved, the submit window saves
    } else {
      // The other requests carry no body.
      QVERIFY(got.body.isEmpty());
    }
  }

  // The liabilities and payments window that the pages compute from their year-to date (the day
  // after the same date a year back, up to the year-to), made one that HMRC accepts.
  void accountWindowHmrcAccepts_data() {
    // Rows give a page's year-to date and the from and to dates the window must become.
    QTest::addColumn<QDate>("yearTo");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    // "Today" is 12 December 2026 for these rows.
    QTest::newRow("to 28 Feb 2025: from 29 Feb becomes 1 Mar")
        << QDate(2025, 2, 28) << QDate(2024, 3, 1) << QDate(2025, 2, 28);
    // Compare with the row above: 28 Feb 2025 back twelve months and one day on is 29 Feb 2024,
    // which becomes 1 Mar 2024; here 29 Feb 2024 back twelve months is 28 Feb 2023, one day on is
    // 1 Mar 2023, and nothing changes.
    QTest::newRow("to 29 Feb 2024") << QDate(2024, 2, 29) << QDate(2023, 3, 1) << QDate(2024, 2, 29);
    // 1 Mar 2024 back twelve months is 1 Mar 2023, so from is the next day, 2 Mar 2023.
    QTest::newRow("to 1 Mar 2024") << QDate(2024, 3, 1) << QDate(2023, 3, 2) << QDate(2024, 3, 1);
    // A to date after today is cut to today, while from stays the day after the same date a year
    // back.
    QTest::newRow("to in the future becomes today") << QDate(2027, 3, 31) << QDate(2026, 4, 1) << QDate(2026, 12, 12);
    QTest::newRow("to in 2016: from not before 6 Apr 2016")
        << QDate(2016, 9, 30) << QDate(2016, 4, 6) << QDate(2016, 9, 30);
  }

  // Corrects the page's window against a fixed today, then sends the page's own uncorrected window
  // through both requests, which HmrcStandin must still accept.
  void accountWindowHmrcAccepts() {
    QFETCH(QDate, yearTo);
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QDate gotFrom = yearTo.addMonths(-12).addDays(1), gotTo = yearTo;
    // Both dates are corrected in place, measured against the today given as the third argument.
    MTD_VAT_AccountWindow(gotFrom, gotTo, QDate(2026, 12, 12));
    QCOMPARE(gotFrom, from);
    QCOMPARE(gotTo, to);

    // The stand-in applies HMRC's rules against the real today: both requests pass them.
    const TDateTime pageFrom = DateTimeFromQDate(yearTo.addMonths(-12).addDays(1));
    const TDateTime pageTo = DateTimeFromQDate(yearTo);
    QString response;
    int status = 0;
    QVERIFY2(MTD_VAT_Liabilities(QStringLiteral("access-A"), QStringLiteral("refresh-A"), Vrn, pageFrom, pageTo,
                                 response, status),
             qPrintable(response));
    QVERIFY2(MTD_VAT_Payments(QStringLiteral("access-A"), QStringLiteral("refresh-A"), Vrn, pageFrom, pageTo, response,
                              status),
             qPrintable(response));
    QVERIFY(FUI.Reports.isEmpty());
    // The second request went out on the first one's connection.
    const QList<StandinRequest> sent = FHmrc->requests();
    QCOMPARE(sent.size(), 2);
    QCOMPARE(sent[1].connection, sent[0].connection);
  }

  // A window HMRC refuses comes back as its 400 with the request named, and nothing else happens.
  void refusedWindowIsReportedByName() {
    // answerOnce applies to the first matching liabilities request only; later ones get the normal
    // answer.
    FHmrc->answerOnce(
        QStringLiteral("GET"), QStringLiteral("/organisations/vat/[^/]+/liabilities"),
        StandinResponse::json(400, R"({"code":"RULE_DATE_RANGE_INVALID","message":"The date range is too long"})"));
    QString response;
    int status = 0;
    // A 400 that is not about tokens leads to no refresh, so the stored tokens stay as they were.
    QVERIFY(!MTD_VAT_Liabilities(QStringLiteral("access-A"), QStringLiteral("refresh-A"), Vrn, Day(2024, 1, 1),
                                 Day(2024, 12, 31), response, status));
    QCOMPARE(status, 400);
    QCOMPARE(FUI.Reports.size(), 1);
    // The report's origin is the request's record name.
    QCOMPARE(FUI.Reports[0].Text, QStringLiteral("MTD VAT Liabilities"));
    QVERIFY(FUI.Reports[0].Content.contains(QLatin1String("RULE_DATE_RANGE_INVALID")));
    QCOMPARE(StoredTokens(FBusinessFile),
             (QPair<QString, QString>{QStringLiteral("access-A"), QStringLiteral("refresh-A")}));
  }

  // Checks the two token grants as sent, first the authorisation code exchange and then the
  // application token, and finally a refused code.
  void tokenGrantsAsSent() {
    // Sandbox mode here also shows that token requests never carry Gov-Test-Scenario.
    SandboxMode = true;
    QString access = QStringLiteral("stale"), refresh = QStringLiteral("old");
    // On success the access and refresh arguments are overwritten with the granted tokens.
    QVERIFY(MTD_Authenticate(HmrcStandin::authorisationCode(), access, refresh));
    QCOMPARE(access, FHmrc->accessToken());
    QCOMPARE(refresh, FHmrc->refreshToken());
    StandinRequest got = FHmrc->lastRequest();
    QCOMPARE(got.target, QStringLiteral("/oauth/token"));
    // The form holds exactly these five fields, with no scope and no refresh token.
    QCOMPARE(got.formNames(), (QStringList{"client_id", "client_secret", "code", "grant_type", "redirect_uri"}));
    QCOMPARE(got.formValue(QStringLiteral("grant_type")), QStringLiteral("authorization_code"));
    QCOMPARE(got.formValue(QStringLiteral("redirect_uri")), QStringLiteral("urn:ietf:wg:oauth:2.0:oob"));
    // The token request still carries the caller's current access token as Bearer.
    QCOMPARE(got.header(QStringLiteral("Authorization")), QStringLiteral("Bearer stale"));
    QCOMPARE(got.header(QStringLiteral("Accept")), QStringLiteral("application/vnd.hmrc.1.0+json"));
    QVERIFY(!got.hasHeader(QStringLiteral("Gov-Test-Scenario")));

    QString token;
    // This form has a scope and no code or refresh token.
    MTD_ApplicationToken(token);
    QVERIFY(token.startsWith(QLatin1String("standin-application-")));
    got = FHmrc->lastRequest();
    QCOMPARE(got.formNames(), (QStringList{"client_id", "client_secret", "grant_type", "scope"}));
    QCOMPARE(got.formValue(QStringLiteral("scope")), QStringLiteral("read:vat write:vat"));
    // "Bearer " with its empty token (the stand-in's HTTP library trims the trailing blank).
    QCOMPARE(got.header(QStringLiteral("Authorization")), QStringLiteral("Bearer"));

    // A refused code names the current business once.
    QString a2, r2;
    // HmrcStandin refuses this code; the report names the selected business rather than the
    // request.
    QVERIFY(!MTD_Authenticate(QStringLiteral("wrong-code"), a2, r2));
    QCOMPARE(FUI.Reports.size(), 1);
    QCOMPARE(FUI.Reports[0].Kind, QStringLiteral("not connected"));
    QCOMPARE(FUI.Reports[0].Text, QStringLiteral("Acme Ltd"));
  }

  // The verified check first fetches an application token, then looks up the target VRN with the
  // requester's VRN added to the path.
  void vatNumberChecksUseAnApplicationToken() {
    QString name, l1, l2, l3, postcode, country, consultation, date;
    bool notFound = false;
    QVERIFY(MTD_VAT_CheckVrnVerified(QStringLiteral("553557881"), Vrn, name, l1, l2, l3, postcode, country,
                                     consultation, date, notFound, false));
    QCOMPARE(name, QStringLiteral("Credite Sberger Donal Inc."));
    QCOMPARE(postcode, QStringLiteral("SW4D 8GH"));
    QCOMPARE(consultation, QStringLiteral("333-333-333"));
    const QList<StandinRequest> sent = FHmrc->requests();
    QCOMPARE(sent.size(), 2);
    QCOMPARE(sent[0].target, QStringLiteral("/oauth/token"));
    QCOMPARE(sent[1].target, QStringLiteral("/organisations/vat/check-vat-number/lookup/553557881/123456789"));
    QCOMPARE(sent[1].header(QStringLiteral("Accept")), ObscuredStrings->Reveal(3));
    QVERIFY(sent[1].header(QStringLiteral("Authorization")).startsWith(QLatin1String("Bearer standin-application-")));

    // Set beforehand so that a failed lookup can be seen to leave the outputs unchanged.
    name = QStringLiteral("kept");
    QVERIFY(!MTD_VAT_CheckVrnVerified(HmrcStandin::unknownVrn(), Vrn, name, l1, l2, l3, postcode, country, consultation,
                                      date, notFound, false));
    QVERIFY(notFound);
    QCOMPARE(name, QStringLiteral("kept"));
    QCOMPARE(FUI.Reports.size(), 1); // 404 not counted as success: the error dialog
    FUI.Reports.clear();
    // With its last argument true, the simple check of the same unknown VRN returns true and
    // reports nothing.
    QVERIFY(MTD_VAT_CheckVrnSimple(HmrcStandin::unknownVrn(), name, l1, l2, l3, postcode, country, date, true));
    QVERIFY(FUI.Reports.isEmpty());

    // No application token: no lookup at all, outputs untouched.
    SetConnection(QStringLiteral("ClientSecret"), QStringLiteral("wrong"));
    FHmrc->clearRequests();
    notFound = false;
    const bool ok = MTD_VAT_CheckVrnVerified(QStringLiteral("553557881"), Vrn, name, l1, l2, l3, postcode, country,
                                             consultation, date, notFound, false);
    SetConnection(QStringLiteral("ClientSecret"), HmrcStandin::clientSecret());
    QVERIFY(!ok);
    QVERIFY(!notFound);
    // Only the refused token request went out.
    QCOMPARE(FHmrc->requestCount(), 1);
  }

  // ---- refresh and repeat ----

  // A refresh answered without a new refresh token keeps the old one in use, as OAuth 2.0 allows.
  void expiredTokenIsRefreshedStoredAndTheRequestRepeated_data() {
    // Rows vary whose file holds the tokens, the letter case of the code that marks an expired
    // token, and whether the refresh answer brings a new refresh token.
    QTest::addColumn<bool>("linkedToAgent");
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("newRefreshToken");
    QTest::newRow("own tokens") << false << "INVALID_CREDENTIALS" << true;
    // invalid_credentials in lower case is also recognised as an expired token.
    QTest::newRow("agent's tokens, code in lower case") << true << "invalid_credentials" << true;
    QTest::newRow("own tokens, no new refresh token") << false << "INVALID_CREDENTIALS" << false;
    QTest::newRow("agent's tokens, no new refresh token") << true << "INVALID_CREDENTIALS" << false;
  }

  // A 401 with the expiry code makes the routine refresh, store the new tokens and repeat the
  // request with them; the repeat's handler records what is on disk when it arrives.
  void expiredTokenIsRefreshedStoredAndTheRequestRepeated() {
    QFETCH(bool, linkedToAgent);
    QFETCH(QString, code);
    QFETCH(bool, newRefreshToken);
    // A business linked to an agent keeps its tokens in the agent's file, so that file is where
    // the new pair must be stored.
    FTokenFile = linkedToAgent ? FAgentFile : FBusinessFile;
    if (linkedToAgent) {
      // Links the business to the agent on disk, selects it again so the link is read, then stores
      // the starting tokens, which now go to the agent's file.
      auto business = DataIO->BusinessLoad(FBusinessFile);
      business->SetAgentGUID(DataIO->AgentGUID(DataIO->EntityIndex(TDataIO_Type::diotAgent, FAgentFile)));
      DataIO->BusinessSave(*business, FBusinessFile);
      SelectBusiness(FBusinessFile);
      DataIO->OAuthTokensUpdate(TMTD_Type::mtdVAT, QStringLiteral("access-A"), QStringLiteral("refresh-A"));
    }
    // The repeat checks what is on disk at the moment it arrives.
    FOnDiskAtRepeat = {};
    FHmrc->answerOnce(
        QStringLiteral("GET"), QStringLiteral(".*/liabilities"),
        StandinResponse::json(401, QStringLiteral(R"({"code":"%1","message":"expired"})").arg(code).toUtf8()));
    // Without a new refresh token, HmrcStandin's usual token answer is replaced by one that has no
    // refresh_token member.
    if (!newRefreshToken)
      FHmrc->answerOnce(QStringLiteral("POST"), QStringLiteral("/oauth/token"),
                        StandinResponse::json(200, R"({"access_token":"access-B","token_type":"bearer",)"
                                                   R"("expires_in":14400,"scope":"read:vat write:vat"})"));
    // This is the pair expected when the answer has no refresh token: the new access token beside
    // the old refresh token. It is unused otherwise.
    const QPair<QString, QString> renewed = newRefreshToken
                                                ? QPair<QString, QString>()
                                                : qMakePair(QStringLiteral("access-B"), QStringLiteral("refresh-A"));
    // answerOnce's 401 takes the first liabilities request, and this handler answers the repeat;
    // it stays installed until the end of the slot puts the plain one back.
    FHmrc->on(QStringLiteral("GET"), QStringLiteral(".*/liabilities"), [this](const StandinRequest &) {
      FOnDiskAtRepeat = StoredTokens(FTokenFile);
      return StandinResponse::json(200, HmrcStandin::liabilitiesAnswer()).withHeader("X-CorrelationId", "corr-9");
    });

    QString response;
    int status = 0;
    QVERIFY(MTD_VAT_Liabilities(QStringLiteral("access-A"), QStringLiteral("refresh-A"), Vrn, Day(2024, 1, 1),
                                Day(2024, 12, 31), response, status));
    QCOMPARE(status, 200);
    QCOMPARE(response, QString::fromUtf8(HmrcStandin::liabilitiesAnswer()));
    QVERIFY(FUI.Reports.isEmpty());
    QCOMPARE(FUI.Busy, 0);

    const QList<StandinRequest> sent = FHmrc->requests();
    // Three requests: the refused liabilities request, the refresh, and the repeat.
    QCOMPARE(sent.size(), 3);
    QCOMPARE(sent[0].header(QStringLiteral("Authorization")), QStringLiteral("Bearer access-A"));
    QCOMPARE(sent[1].target, QStringLiteral("/oauth/token"));
    QCOMPARE(sent[1].formNames(), (QStringList{"client_id", "client_secret", "grant_type", "refresh_token", "scope"}));
    QCOMPARE(sent[1].formValue(QStringLiteral("refresh_token")), QStringLiteral("refresh-A"));
    // The refresh carries the expired access token as Bearer.
    QCOMPARE(sent[1].header(QStringLiteral("Authorization")), QStringLiteral("Bearer access-A"));
    // An agent enrolled for Income Tax lends its own scope.
    QCOMPARE(sent[1].formValue(QStringLiteral("scope")),
             linkedToAgent ? QStringLiteral("read:self-assessment write:self-assessment")
                           : QStringLiteral("read:vat write:vat"));
    // With a new refresh token, the expected pair is whatever HmrcStandin issued last.
    const QPair<QString, QString> stored =
        newRefreshToken ? qMakePair(FHmrc->accessToken(), FHmrc->refreshToken()) : renewed;
    QCOMPARE(sent[2].header(QStringLiteral("Authorization")), QStringLiteral("Bearer ") + stored.first);
    // The new tokens were on disk before the repeat was sent, not only after the routine returned.
    QCOMPARE(FOnDiskAtRepeat, stored);
    QCOMPARE(StoredTokens(FTokenFile), stored);
    if (linkedToAgent) {
      // The business's own file keeps the old pair while the agent's file takes the new one.
      QCOMPARE(StoredTokens(FBusinessFile), qMakePair(QStringLiteral("access-A"), QStringLiteral("refresh-A")));
      // Unlinks the agent so that later slots use the business's own file again.
      auto business = DataIO->BusinessLoad(FBusinessFile);
      business->SetAgentGUID(QString());
      DataIO->BusinessSave(*business, FBusinessFile);
    }
    // Puts back a liabilities handler that no longer reads token files.
    FHmrc->on(QStringLiteral("GET"), QStringLiteral(".*/liabilities"),
              [](const StandinRequest &) { return StandinResponse::json(200, HmrcStandin::liabilitiesAnswer()); });
  }

  void refreshOutcomesAreReportedOnceOnTheFinalState_data() {
    // refreshToken is what the routine refreshes with, and HmrcStandin refuses "revoked"; silent
    // suppresses the report; stored says whether new tokens reach the business file.
    QTest::addColumn<QString>("refreshToken");
    QTest::addColumn<QByteArray>("repeatAnswer"); // empty: the stand-in's own answer
    QTest::addColumn<bool>("silent");
    QTest::addColumn<QString>("report");
    QTest::addColumn<bool>("stored");
    // A refused refresh is reported once as not connected, naming the business, and the request is
    // not repeated.
    QTest::newRow("refused refresh") << "revoked" << QByteArray() << false << "not connected" << false;
    QTest::newRow("refused refresh, silent") << "revoked" << QByteArray() << true << "" << false;
    // A good refresh is stored even when the repeat then fails, and the report concerns the
    // repeat's 500, not the first 401.
    QTest::newRow("repeat fails after a good refresh")
        << "refresh-A" << QByteArray("500") << false << "rest error" << true;
    // A grant without an access token is no grant: nothing stored, nothing repeated.
    QTest::newRow("token answer without a token")
        << "refresh-A" << QByteArray("no token") << false << "rest error" << false;
  }

  // Every row starts with an expired-token 401 on open obligations, and only the routine's final
  // outcome is reported, once.
  void refreshOutcomesAreReportedOnceOnTheFinalState() {
    QFETCH(QString, refreshToken);
    QFETCH(QByteArray, repeatAnswer);
    QFETCH(bool, silent);
    QFETCH(QString, report);
    QFETCH(bool, stored);
    FHmrc->answerOnce(QStringLiteral("GET"), QStringLiteral(".*/obligations"),
                      StandinResponse::json(401, R"({"code":"INVALID_CREDENTIALS","message":"expired"})"));
    if (repeatAnswer == "500")
      FHmrc->answerOnce(QStringLiteral("GET"), QStringLiteral(".*/obligations"),
                        StandinResponse::text(500, "<html>Internal Server Error</html>"));
    if (repeatAnswer == "no token")
      FHmrc->answerOnce(QStringLiteral("POST"), QStringLiteral("/oauth/token"),
                        StandinResponse::json(200, R"({"token_type":"bearer","expires_in":14400})"));
    // Only the 500 row repeats the request, which makes three requests; the other rows make two.
    const bool repeated = repeatAnswer == "500";
    QString response;
    int status = 0;
    QVERIFY(!MTD_VAT_OpenObligations(QStringLiteral("access-A"), refreshToken, Vrn, Day(2024, 1, 1), Day(2024, 12, 31),
                                     response, status, silent));
    QCOMPARE(FHmrc->requestCount(), repeated ? 3 : 2);
    if (report.isEmpty()) {
      QVERIFY(FUI.Reports.isEmpty());
    } else {
      QCOMPARE(FUI.Reports.size(), 1);
      QCOMPARE(FUI.Reports[0].Kind, report);
      if (report == QLatin1String("not connected")) {
        QCOMPARE(FUI.Reports[0].Text, QStringLiteral("Acme Ltd"));
        // status holds the refresh's 400, not the 401 of the original request.
        QCOMPARE(status, 400);
      } else {
        // When the grant has no token, the report is the original 401 together with its body.
        QCOMPARE(FUI.Reports[0].Status, repeated ? 500 : 401);
        QCOMPARE(FUI.Reports[0].Text, QStringLiteral("MTD VAT Open Obligations"));
        if (repeated)
          QCOMPARE(FUI.Reports[0].Content, QStringLiteral("<html>Internal Server Error</html>"));
        else
          QVERIFY(FUI.Reports[0].Content.contains(QLatin1String("INVALID_CREDENTIALS")));
      }
    }
    const QPair<QString, QString> onDisk = StoredTokens(FBusinessFile);
    // The stored access token differs from access-A exactly when new tokens were stored.
    QCOMPARE(onDisk.first != QLatin1String("access-A"), stored);
    if (stored)
      QCOMPARE(onDisk, qMakePair(FHmrc->accessToken(), FHmrc->refreshToken()));
  }

  void statusesAndTheirReports_data() {
    // notFoundIsSuccess lets a 404 count as success; with allowRefresh false, not even a 500 is
    // reported; report is the expected report kind, empty for none.
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("notFoundIsSuccess");
    QTest::addColumn<bool>("allowRefresh");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QString>("report");
    QTest::newRow("404 as success") << 404 << QByteArray(R"({"code":"NOT_FOUND"})") << true << true << true << "";
    QTest::newRow("404 as failure") << 404 << QByteArray(R"({"code":"NOT_FOUND"})") << false << true << false
                                    << "rest error";
    QTest::newRow("401 of another kind") << 401 << QByteArray(R"({"code":"MISSING_CREDENTIALS"})") << false << true
                                         << false << "rest error";
    // The code matches in any letter case, so the lower-case client_or_agent_not_authorised still
    // means not connected.
    QTest::newRow("403 not authorised") << 403 << QByteArray(R"({"code":"client_or_agent_not_authorised"})") << false
                                        << true << false << "not connected";
    QTest::newRow("403 of another kind") << 403 << QByteArray(R"({"code":"TAX_PERIOD_NOT_ENDED"})") << false << true
                                         << false << "rest error";
    // INVALID_GRANT in the error member with status 400 means the user must sign in again.
    QTest::newRow("400 invalid_grant") << 400 << QByteArray(R"({"error":"INVALID_GRANT"})") << false << true << false
                                       << "not connected";
    // invalid_request counts as a refused grant only when error_description names the refresh
    // token.
    QTest::newRow("400 invalid_request naming the refresh token")
        << 400 << QByteArray(R"({"error":"invalid_request","error_description":"refresh_token is invalid"})") << false
        << true << false << "not connected";
    // Only HMRC's refusal of the grant itself means signing in again; anything else is reported.
    QTest::newRow("invalid_grant with another status")
        << 401 << QByteArray(R"({"error":"invalid_grant"})") << false << true << false << "rest error";
    QTest::newRow("400 invalid_request about the code verifier")
        << 400 << QByteArray(R"({"error":"invalid_request","error_description":"code_verifier is invalid"})") << false
        << true << false << "rest error";
    // A different error that names the refresh token is only reported.
    QTest::newRow("400 unauthorized_client naming the refresh token")
        << 400
        << QByteArray(R"({"error":"unauthorized_client","error_description":"refresh_token grant is not allowed"})")
        << false << true << false << "rest error";
    QTest::newRow("500, no JSON") << 500 << QByteArray("<html>oops</html>") << false << true << false << "rest error";
    // This body is JSON but not an object, so its codes are not read.
    QTest::newRow("JSON that is no object")
        << 403 << QByteArray(R"(["CLIENT_OR_AGENT_NOT_AUTHORISED"])") << false << true << false << "rest error";
    QTest::newRow("nothing reported without refresh") << 500 << QByteArray("oops") << false << false << false << "";
  }

  // Calls MTD_Execute directly with a path template whose %s takes the VRN, the status counted as
  // success, and the record's name, which the report shows with "MTD " in front.
  void statusesAndTheirReports() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, notFoundIsSuccess);
    QFETCH(bool, allowRefresh);
    QFETCH(bool, result);
    QFETCH(QString, report);
    FHmrc->answerOnce(QStringLiteral("GET"), QStringLiteral(".*/penalties"), StandinResponse::json(status, body));
    QString access = QStringLiteral("access-A"), refresh = QStringLiteral("refresh-A"), response, headers;
    int got = 0;
    QCOMPARE(MTD_Execute(TMTD_Type::mtdVAT, TMTD_RequestKind::mtdrkVATPenalties,
                         {QStringLiteral("/organisations/vat/%s/penalties"), QStringLiteral("200"),
                          QStringLiteral("VAT Penalties"), Vrn},
                         access, refresh, response, headers, got, notFoundIsSuccess, false, allowRefresh),
             result);
    QCOMPARE(got, status);
    QCOMPARE(response, QString::fromUtf8(body));
    // Three response headers come back as name=value pairs joined by commas, each empty here
    // because the answer set none of them.
    QCOMPARE(headers, QStringLiteral("X-Correlationid=,Receipt-Id=,Receipt-Timestamp="));
    // None of these statuses leads to a refresh.
    QCOMPARE(FHmrc->requestCount(), 1);
    QCOMPARE(FUI.Reports.size(), report.isEmpty() ? 0 : 1);
    if (!report.isEmpty()) {
      QCOMPARE(FUI.Reports[0].Kind, report);
      if (report == QLatin1String("rest error")) {
        QCOMPARE(FUI.Reports[0].Status, status);
        QCOMPARE(FUI.Reports[0].Text, QStringLiteral("MTD VAT Penalties"));
        QCOMPARE(FUI.Reports[0].Content, QString::fromUtf8(body));
      }
    }
  }

  // ---- the relay route ----

  void relayCarriesTheRequestAndItsEnvelopeIsUnpacked() {
    // In relay mode the request goes to the relay, which carries the HMRC URL in a query parameter
    // and answers with an envelope that the routine unpacks.
    RelayMode = true;
    QString response;
    int status = 0;
    QVERIFY(MTD_VAT_OpenObligations(QStringLiteral("access-A"), QStringLiteral("refresh-A"), Vrn, Day(2024, 1, 1),
                                    Day(2024, 12, 31), response, status, false));
    QCOMPARE(status, 200);
    QVERIFY(response.contains(QLatin1String("\"18A2\"")));
    StandinRequest atRelay = FRelay->lastRequest();
    QCOMPARE(atRelay.path, ObscuredStrings->Reveal(15));
    QCOMPARE(atRelay.queryNames(), QStringList{ObscuredStrings->Reveal(14)});
    QCOMPARE(atRelay.queryValue(ObscuredStrings->Reveal(14)),
             FHmrc->baseUrl() +
                 QStringLiteral("//organisations/vat/123456789/obligations?from=2024-01-01&to=2024-12-31&status=O"));
    // The bearer token reaches both the relay and HmrcStandin unchanged.
    QCOMPARE(atRelay.header(QStringLiteral("Authorization")), QStringLiteral("Bearer access-A"));
    QCOMPARE(FHmrc->lastRequest().header(QStringLiteral("Authorization")), QStringLiteral("Bearer access-A"));

    // A POST with a body: the relay parameter travels in the query, receipts come from the envelope.
    QString receiptId, receiptTimestamp, processingDate, indicator, bundle, chargeRef;
    QVERIFY(MTD_VAT_SubmitReturn(QStringLiteral("access-A"), QStringLiteral("refresh-A"), Vrn, QStringLiteral("18A2"),
                                 QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("0"),
                                 QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"),
                                 QStringLiteral("0"), receiptId, receiptTimestamp, processingDate, indicator, bundle,
                                 chargeRef));
    atRelay = FRelay->lastRequest();
    QCOMPARE(atRelay.method, QStringLiteral("POST"));
    QCOMPARE(atRelay.queryValue(ObscuredStrings->Reveal(14)),
             FHmrc->baseUrl() + QStringLiteral("//organisations/vat/123456789/returns"));
    QVERIFY(atRelay.body.startsWith(R"({"periodKey": "18A2")"));
    QCOMPARE(receiptId, QString::fromLatin1(HmrcStandin::receiptId()));
    QCOMPARE(receiptTimestamp, QString::fromLatin1(HmrcStandin::receiptTimestamp()));
    QCOMPARE(bundle, QStringLiteral("256660290587"));
    // Selecting the business again drops the receipt held in memory after the submit.
    SelectBusiness(FBusinessFile);

    // HMRC's refusal inside a 200 envelope is judged by HMRC's status; the token request goes
    // through the relay too, with the relay parameter among its form fields.
    FHmrc->answerOnce(QStringLiteral("GET"), QStringLiteral(".*/penalties"),
                      StandinResponse::json(401, R"({"code":"INVALID_CREDENTIALS"})"));
    // The call succeeds because the enveloped 401 led to a refresh through the relay and a repeat;
    // status is the repeat's 200.
    QVERIFY(MTD_VAT_Penalties(QStringLiteral("access-A"), QStringLiteral("refresh-A"), Vrn, response, status));
    QCOMPARE(status, 200);
    const QList<StandinRequest> relayed = FRelay->requests();
    // Five relayed requests: obligations, the return, the refused penalties request, the refresh,
    // and the repeat, so index 3 is the refresh.
    QCOMPARE(relayed.size(), 5);
    QCOMPARE(relayed[3].formValue(ObscuredStrings->Reveal(14)), FHmrc->baseUrl() + QStringLiteral("//oauth/token"));
    QCOMPARE(relayed[3].formValue(QStringLiteral("grant_type")), QStringLiteral("refresh_token"));
    QCOMPARE(StoredTokens(FBusinessFile), qMakePair(FHmrc->accessToken(), FHmrc->refreshToken()));
    QVERIFY(FUI.Reports.isEmpty());

    // A relay answer other than 200 is used unchanged.
    FRelay->answerOnce(QStringLiteral("GET"), QStringLiteral(".*"), StandinResponse::text(502, "Bad Gateway"));
    // The business's tokens were refreshed above, so HmrcStandin's current pair is passed here.
    QVERIFY(!MTD_VAT_Penalties(FHmrc->accessToken(), FHmrc->refreshToken(), Vrn, response, status));
    QCOMPARE(status, 502);
    QCOMPARE(response, QStringLiteral("Bad Gateway"));
    // The relay's own 502 is reported once, and the call returns false.
    QCOMPARE(FUI.Reports.size(), 1);
  }

  // ---- safe forms and failures ----

  void outsideValuesCannotChangeTheRequest() {
    // Outside values are percent-encoded as single path segments, so ".." and slashes cannot move
    // the request to another path.
    QString response;
    int status = 0;
    QVERIFY(MTD_VAT_FinancialDetails(QStringLiteral("access-A"), QStringLiteral("refresh-A"), QStringLiteral(".."),
                                     QStringLiteral("a/../../oauth/token?x=1"), response, status));
    QCOMPARE(FHmrc->lastRequest().target,
             QStringLiteral("/organisations/vat/%2E%2E/financial-details/a%2F..%2F..%2Foauth%2Ftoken%3Fx%3D1"));

    // A period key with a quote stays inside its JSON string; an amount that is no number sends nothing.
    QVERIFY(MTD_VAT_ReturnBody(QStringLiteral("A\",\"finalised\": false, \"x\":\""), QStringLiteral("1"),
                               QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("5"),
                               QStringLiteral("6"), QStringLiteral("7"), QStringLiteral("8"), QStringLiteral("9"))
                .startsWith(QStringLiteral(
                    "{\"periodKey\": \"A\\\",\\\"finalised\\\": false, \\\"x\\\":\\\"\",\"vatDueSales\": 1,")));
    // The log is cleared so that the count below covers only the refused attempts.
    FHmrc->clearRequests();
    // An empty amount, a lone pound sign, a minus between digits, two dots, and spaces with a
    // trailing comma and minus each raise before anything is sent.
    for (const QString &amount : {QString(), QStringLiteral("£"), QStringLiteral("1-2"), QStringLiteral("1.2.3"),
                                  QStringLiteral("12 000, -")}) {
      QString receipt[6];
      QVERIFY_THROWS_EXCEPTION(
          EVornalkError, MTD_VAT_SubmitReturn(QStringLiteral("access-A"), QStringLiteral("refresh-A"), Vrn,
                                              QStringLiteral("18A2"), QStringLiteral("1"), QStringLiteral("0"),
                                              QStringLiteral("1"), amount, QStringLiteral("1"), QStringLiteral("0"),
                                              QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"), receipt[0],
                                              receipt[1], receipt[2], receipt[3], receipt[4], receipt[5]));
    }
    // A token holding a line break would add a header of its own: refused before sending.
    QVERIFY_THROWS_EXCEPTION(EVornalkError, MTD_VAT_Penalties(QStringLiteral("access-A\r\nX-Evil: 1"),
                                                              QStringLiteral("refresh-A"), Vrn, response, status));
    // None of the refused inputs reached HmrcStandin.
    QCOMPARE(FHmrc->requestCount(), 0);
    // Raising before sending still leaves no busy state open.
    QCOMPARE(FUI.Busy, 0);
  }

  void noAnswerRaisesAndKeepsTheArguments() {
    // The live base URL is pointed at a port where no answer comes back.
    SetConnection(QStringLiteral("ApiBaseURL"), QStringLiteral("https://127.0.0.1:1"));
    QString access = QStringLiteral("access-A"), refresh = QStringLiteral("refresh-A");
    QString response = QStringLiteral("before"), headers = QStringLiteral("before");
    int status = 42;
    // A missing answer is raised to the caller as ERESTClientError instead of being reported.
    QVERIFY_THROWS_EXCEPTION(ERESTClientError,
                             MTD_Execute(TMTD_Type::mtdVAT, TMTD_RequestKind::mtdrkVATPenalties,
                                         {QStringLiteral("/organisations/vat/%s/penalties"), QStringLiteral("200"),
                                          QStringLiteral("VAT Penalties"), Vrn},
                                         access, refresh, response, headers, status, false, false, true));
    // The setting is put back before the checks, any of which could end the slot early.
    SetConnection(QStringLiteral("ApiBaseURL"), FHmrc->baseUrl());
    QCOMPARE(response, QStringLiteral("before"));
    QCOMPARE(headers, QStringLiteral("before"));
    QCOMPARE(status, 42);
    // Busy is back at zero even though the call raised.
    QCOMPARE(FUI.Busy, 0);
    QVERIFY(FUI.MaxBusy > 0);
    QVERIFY(FUI.Reports.isEmpty());
  }

  // A return whose connection dies once it was sent (here one that a GET left open) is sent once
  // and is no answer: raised as a time-out is, with the receipt untouched and nothing reported, so
  // the user is never shown HMRC's refusal of a second copy. The failure says whether the return
  // itself went out unanswered: not when it was refused for an expired token and the refresh's
  // answer was the one lost.
  void aReturnWhoseConnectionDiesIsSentOnceAndIsNoAnswer_data() {
    // Rows choose whether the lost answer is the return's own or that of the refresh its 401 set
    // off.
    QTest::addColumn<bool>("tokenExpired");
    QTest::newRow("the return's answer lost") << false;
    QTest::newRow("the refresh's answer lost") << true;
  }

  // RawTlsServer answers with one fixed status and body: 401 with the expiry code when the token
  // is expired, otherwise 200 with an empty object.
  void aReturnWhoseConnectionDiesIsSentOnceAndIsNoAnswer() {
    QFETCH(bool, tokenExpired);
    // Closes connections left open by earlier slots, so the return can only reuse one opened to
    // RawTlsServer below.
    RESTCloseConnections();
    RawTlsServer hmrc(FCerts, tokenExpired ? 401 : 200, tokenExpired ? R"({"code":"INVALID_CREDENTIALS"})" : "{}");
    // The predicate picks the requests whose answer is lost: every POST when the return's answer
    // is lost, and only the token POST when the refresh's is, so in that case the return itself
    // gets its 401.
    hmrc.keepConnections([tokenExpired](const RawRequest &ARequest) {
      return ARequest.requestLine.startsWith(tokenExpired ? "POST /oauth/token " : "POST ");
    });
    SetConnection(QStringLiteral("ApiBaseURL"), hmrc.baseUrl());
    QString response;
    int status = 0;
    // A connection kept for the return (with an expired token, the refused return leaves one).
    const bool asked = tokenExpired || MTD_VAT_Penalties(QStringLiteral("access-A"), QStringLiteral("refresh-A"), Vrn,
                                                         response, status);
    QString receipt[6] = {"r0", "r1", "r2", "r3", "r4", "r5"};
    QString failure;
    bool sent = false;
    try {
      MTD_VAT_SubmitReturn(QStringLiteral("access-A"), QStringLiteral("refresh-A"), Vrn, QStringLiteral("18A1"),
                           QStringLiteral("100.00"), QStringLiteral("0.00"), QStringLiteral("100.00"),
                           QStringLiteral("0.00"), QStringLiteral("100.00"), QStringLiteral("500"), QStringLiteral("0"),
                           QStringLiteral("0"), QStringLiteral("0"), receipt[0], receipt[1], receipt[2], receipt[3],
                           receipt[4], receipt[5]);
    } catch (const ERESTClientError &e) {
      failure = e.message();
      // Sent() tells whether the return itself went out without an answer.
      sent = e.Sent();
    }
    SetConnection(QStringLiteral("ApiBaseURL"), FHmrc->baseUrl());
    QVERIFY(asked);
    // With an expired token the return was answered with 401 and only the refresh went unanswered,
    // so Sent() is false.
    QCOMPARE(sent, !tokenExpired);
    QVERIFY(failure.startsWith(QStringLiteral("The request to %1 failed: ").arg(hmrc.baseUrl())));
    int posts = 0;
    // Counting POSTs to the returns path shows the return was never sent a second time.
    for (const RawRequest &r : hmrc.requests())
      posts += r.requestLine.startsWith("POST /organisations/vat/123456789/returns ") ? 1 : 0;
    QCOMPARE(posts, 1);
    // The receipt outputs keep their preset values.
    QCOMPARE(QStringList(std::begin(receipt), std::end(receipt)), QStringList({"r0", "r1", "r2", "r3", "r4", "r5"}));
    QVERIFY(FUI.Reports.isEmpty());
    QCOMPARE(FUI.Busy, 0);
  }

  void requestsGoThroughTheStoredProxy() {
    // Requests pass through the proxy stored in the settings, using its user and password; a wrong
    // password makes the tunnel fail.
    ProxyStandin proxy(QStringLiteral("proxy user"), QStringLiteral("pa:ss"));
    proxy.start();
    // The password contains a colon, and the first request still authenticates with it.
    WriteProxySettings(QStringLiteral("proxy user"), QStringLiteral("pa:ss"), QStringLiteral("127.0.0.1"),
                       QString::number(proxy.port()));
    QString response;
    int status = 0;
    const bool ok = MTD_VAT_Penalties(QStringLiteral("access-A"), QStringLiteral("refresh-A"), Vrn, response, status);
    WriteProxySettings(QStringLiteral("proxy user"), QStringLiteral("wrong"), QStringLiteral("127.0.0.1"),
                       QString::number(proxy.port()));
    bool refused = false;
    try {
      MTD_VAT_Penalties(QStringLiteral("access-A"), QStringLiteral("refresh-A"), Vrn, response, status);
    } catch (const ERESTClientError &) {
      refused = true;
    }
    // The stored proxy is cleared before the checks, any of which could end the slot early.
    IniWriteString(AppIniFile, QStringLiteral("Application"), QStringLiteral("MTDProxy"), QString(), false);
    QVERIFY(ok);
    // Exactly one tunnel was opened, for the first request, and HmrcStandin saw only that request.
    QCOMPARE(proxy.tunnels(), 1);
    QCOMPARE(FHmrc->requestCount(), 1);
    // A proxy that refuses the tunnel gives no answer at all: the request raises, nothing reported.
    QVERIFY(refused);
    QCOMPARE(proxy.refusals(), 1);
    QCOMPARE(FHmrc->requestCount(), 1);
    QVERIFY(FUI.Reports.isEmpty());
  }

  void settingsThatCannotBeUsedSendNothing() {
    // Settings that cannot be used raise EVornalkError before any request leaves.
    SetConnection(QStringLiteral("ClientId"), QString());
    QString access, refresh;
    try {
      MTD_Authenticate(HmrcStandin::authorisationCode(), access, refresh);
      QFAIL("no exception");
    } catch (const EVornalkError &e) {
      // The message names the setting that is missing.
      QVERIFY(e.message().contains(QLatin1String("ClientId")));
    }
    SetConnection(QStringLiteral("ClientId"), HmrcStandin::clientId());

    // A stored proxy that does not read back abandons the request rather than going without it.
    IniWriteString(AppIniFile, QStringLiteral("Application"), QStringLiteral("MTDProxy"),
                   ObscureText(QStringLiteral("user|password")), false);
    QString response;
    int status = 0;
    QVERIFY_THROWS_EXCEPTION(EVornalkError, MTD_VAT_Penalties(QStringLiteral("access-A"), QStringLiteral("refresh-A"),
                                                              Vrn, response, status));
    IniWriteString(AppIniFile, QStringLiteral("Application"), QStringLiteral("MTDProxy"), QString(), false);
    // Neither attempt reached HmrcStandin.
    QCOMPARE(FHmrc->requestCount(), 0);
    QCOMPARE(FUI.Busy, 0);
  }

  void switchesAndSmallRoutines() {
    // The switch names come from ObscuredStrings; each call to MTD_Initialise sets both modes
    // afresh from its arguments.
    const QString relay = ObscuredStrings->Reveal(1), sandbox = ObscuredStrings->Reveal(2);
    // The first element is taken as the program name; "/" in front of the sandbox switch turns
    // sandbox on, while "--" in front of the relay switch does not turn relay on.
    MTD_Initialise({QStringLiteral("vornalk"), QLatin1Char('/') + sandbox, QStringLiteral("--") + relay});
    QVERIFY(SandboxMode);
    QVERIFY(!RelayMode);
    // The first element is skipped as the program name, a switch without a prefix is ignored, and
    // matching is case-sensitive, so both modes end up off.
    MTD_Initialise({QLatin1Char('-') + relay, relay, QLatin1Char('-') + relay.toUpper()});
    QVERIFY(!SandboxMode);
    QVERIFY(!RelayMode);
    MTD_Initialise({QStringLiteral("vornalk"), QLatin1Char('-') + relay});
    QVERIFY(RelayMode);
    // In relay mode ordinary requests use the relay's URL; with true the result is HmrcStandin's
    // own.
    QCOMPARE(MTD_BaseURL(false), FRelay->baseUrl());
    QCOMPARE(MTD_BaseURL(true), FHmrc->baseUrl());
    // Sandbox on and relay off, so the sandbox URL setting is used.
    MTD_Initialise({QStringLiteral("vornalk"), QLatin1Char('-') + sandbox});
    QCOMPARE(MTD_BaseURL(false), FHmrc->baseUrl()); // the trailing "/" of the setting is dropped

    // Characters here other than letters, digits, ".", "_" and "-" become %XX of their UTF-8
    // bytes, so "é" becomes %C3%A9.
    QCOMPARE(PercentEncode(QStringLiteral("a b%c@d.e_f-g:é")), QStringLiteral("a%20b%25c%40d.e_f-g%3A%C3%A9"));
    QCOMPARE(MTD_DateToISO(Day(2024, 4, 5)), QStringLiteral("2024-04-05"));
    // A comma inside a value survives the join: MTD_CommaTextValue reads "r,2" back whole.
    const QString headers = MTD_JoinCommaText({QStringLiteral("X-Correlationid=c 1"), QStringLiteral("Receipt-Id=r,2"),
                                               QStringLiteral("Receipt-Timestamp=")});
    QCOMPARE(MTD_CommaTextValue(headers, QStringLiteral("receipt-id")), QStringLiteral("r,2"));
    // Header names are looked up in any letter case, and a missing name gives empty text.
    QCOMPARE(MTD_CommaTextValue(headers, QStringLiteral("X-CORRELATIONID")), QStringLiteral("c 1"));
    QCOMPARE(MTD_CommaTextValue(headers, QStringLiteral("Missing")), QString());
    // A null member reads as empty, names match in any letter case, a number comes back as its
    // text, and a top level that is not an object gives empty.
    QCOMPARE(MTD_JsonMember(QStringLiteral(R"({"code":null,"a":5})"), QStringLiteral("code")), QString());
    QCOMPARE(MTD_JsonMember(QStringLiteral(R"({"code":null,"a":5})"), QStringLiteral("A")), QStringLiteral("5"));
    QCOMPARE(MTD_JsonMember(QStringLiteral(R"([{"code":1}])"), QStringLiteral("code")), QString());

    // Nine or twelve digits are valid and other lengths are not; with the second argument true, no
    // message is shown.
    for (const auto &[vrn, valid] : {std::pair{QStringLiteral("123456789"), true},
                                     {QStringLiteral("1234567890"), false},
                                     {QStringLiteral("123456789012"), true},
                                     {QStringLiteral("12345678"), false}})
      QCOMPARE(MTD_ValidVrn(vrn, true), valid);
    QVERIFY(FUI.Messages.isEmpty());
    // With false, an invalid number also shows the dialog text checked below.
    QVERIFY(!MTD_ValidVrn(QStringLiteral("1"), false));
    QCOMPARE(FUI.Messages, QStringList{QStringLiteral(
                               "The VAT registration number is invalid. It must be 9 or 12 digits in length.")});
  }
};

QTEST_GUILESS_MAIN(TestMTD)
#include "TestMTD.moc"
