// "Connect with HMRC" as a real window against the HMRC stand-in: the sign-in address handed to
// the browser, the code that can only be pasted, the exchange of the code and the silent test of
// the new pair with the record's own VAT or National Insurance number.
#include "framework/CGuiUserInterface.h"
#include "framework/CShared_Window.h"
#include "online/CMTD.h"
#include "online/CMTD_OAuthDialog.h"
#include "online/CRESTClient.h"
#include "records/CDataIO.h"
#include "records/CGlobal.h"
#include "records/CShared_Global.h"
#include "records/CShared_INI.h"
#include "standins/HmrcStandin.h"
#include "support/ModalDriver.h"
#include "support/RestErrorRecorder.h"
#include "support/TestCertificates.h"
#include "support/TestEnv.h"
#include "support/UrlRecorder.h"

#include <QApplication>
#include <QClipboard>
#include <QDate>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QUrlQuery>

#include <memory>

namespace {
// The scope sent in the sign-in address and checked decoded and encoded there.
const QString KVatScope = QStringLiteral("read:vat write:vat");
// The business record's number; the business row expects it in the VAT obligations path of the
// test call.
const QString KVrn = QStringLiteral("123456789");
// The taxpayer record's number; the taxpayer row expects it in the crystallisation path of the
// test call.
const QString KNino = QStringLiteral("AA123456A");

void SetConnection(const QString &AKey, const QString &AValue) {
  IniWriteString(AppIniFile, QStringLiteral("Connection"), AKey, AValue, true);
}

// Lists the requests in received order as "METHOD path", for example "POST /oauth/token", so a
// whole exchange compares as one list.
QStringList Paths(const HmrcStandin &AServer) {
  QStringList paths;
  for (const StandinRequest &r : AServer.requests())
    paths << r.method + " " + r.path;
  return paths;
}
} // namespace

// init() and cleanup() build and tear down a fresh environment, certificate set and server for
// every test, so no Connection setting or token survives into the next one.
class TestMTD_OAuthDialog : public QObject {
  Q_OBJECT

  std::unique_ptr<TestEnv> FEnv;
  std::unique_ptr<TestCertificates> FCertificates;
  std::unique_ptr<HmrcStandin> FHmrc;

  // Opens the dialog, pastes ACode and clicks Connect; gives the dialog's result.
  int Connect(TMTD_OAuthDialog &ADialog, const QString &ACode) {
    ADialog.show();
    // The code reaches the dialog only through the paste button, which reads the clipboard; typing
    // into the edit is refused.
    QApplication::clipboard()->setText(ACode);
    QTest::mouseClick(ADialog.CodePaste, Qt::LeftButton);
    QTest::mouseClick(ADialog.Dialog1ButtonOk, Qt::LeftButton);
    // Events posted by the clicks are handled before visibility is read.
    QCoreApplication::processEvents();
    // -1 means the dialog is still open, as after a refused code; otherwise its result, 1 after a
    // successful connection and mrCancel after a failed test call.
    return ADialog.isVisible() ? -1 : ADialog.result();
  }

private slots:
  void init() {
    FEnv = std::make_unique<TestEnv>();
    QVERIFY(InitAppPaths(QString(), QStringLiteral("/Vornalk")));
    FCertificates = std::make_unique<TestCertificates>();
    FHmrc = std::make_unique<HmrcStandin>(*FCertificates);
    FHmrc->start();
    // Both bases point at the server, so either mode talks to it.
    SetConnection("ApiBaseURL", FHmrc->baseUrl());
    SetConnection("SandboxApiBaseURL", FHmrc->baseUrl());
    SetConnection("ClientId", HmrcStandin::clientId());
    SetConnection("ClientSecret", HmrcStandin::clientSecret());
    // The sandbox client id differs from the production one, so the sign-in address shows which
    // mode chose it. No sandbox secret is set.
    SetConnection("SandboxClientId", "sandbox-client-id");
    SetConnection("CACertificates", FCertificates->caFile());
    SandboxMode = false;
    RelayMode = false;
  }

  // Modes are reset, then the server is destroyed before the certificates it was built from, and
  // the environment last.
  void cleanup() {
    SandboxMode = false;
    RelayMode = false;
    FHmrc.reset();
    FCertificates.reset();
    FEnv.reset();
  }

  // Without a configured base, the sign-in page goes to HMRC's public host, a different host in
  // sandbox mode, and relay mode does not change it. With a configured base, the host and port are
  // the server's, even in sandbox plus relay. The client id follows the sandbox setting only.
  void signInPageOpensAtHmrc_data() {
    QTest::addColumn<bool>("sandbox");
    QTest::addColumn<bool>("relay");
    QTest::addColumn<bool>("configured");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("clientId");
    QTest::newRow("production") << false << false << false << "www.tax.service.gov.uk" << HmrcStandin::clientId();
    QTest::newRow("sandbox") << true << false << false << "test-www.tax.service.gov.uk"
                             << "sandbox-client-id";
    QTest::newRow("relay") << false << true << false << "www.tax.service.gov.uk" << HmrcStandin::clientId();
    QTest::newRow("configured API base") << false << false << true << "127.0.0.1" << HmrcStandin::clientId();
    QTest::newRow("configured sandbox API base, relay") << true << true << true << "127.0.0.1"
                                                        << "sandbox-client-id";
  }

  void signInPageOpensAtHmrc() {
    QFETCH(bool, sandbox);
    QFETCH(bool, relay);
    QFETCH(bool, configured);
    QFETCH(QString, host);
    QFETCH(QString, clientId);
    SandboxMode = sandbox;
    RelayMode = relay;
    if (!configured) {
      SetConnection("ApiBaseURL", QString());
      SetConnection("SandboxApiBaseURL", QString());
    }
    UrlRecorder browser;
    TMTD_OAuthDialog dialog(nullptr, TDataIO_Type::diotBusiness, KVatScope);
    dialog.show();
    // The address is handed over after show(), so the count is polled until it arrives.
    QTRY_COMPARE(browser.Opened.size(), 1);
    const QUrl url = browser.Opened[0];
    QCOMPARE(url.scheme(), QStringLiteral("https"));
    QCOMPARE(url.host(), host);
    if (configured)
      QCOMPARE(url.port(), FHmrc->port());
    QCOMPARE(url.path(), QStringLiteral("/oauth/authorize"));
    const QUrlQuery query(url);
    QCOMPARE(query.queryItemValue("response_type"), QStringLiteral("code"));
    QCOMPARE(query.queryItemValue("client_id"), clientId);
    QCOMPARE(query.queryItemValue("scope", QUrl::FullyDecoded), KVatScope);
    QCOMPARE(query.queryItemValue("redirect_uri", QUrl::FullyDecoded), QStringLiteral("urn:ietf:wg:oauth:2.0:oob"));
    // The encoded address must use %3A and %20 in the scope, not a plus sign.
    QVERIFY(url.toString(QUrl::FullyEncoded).contains("scope=read%3Avat%20write%3Avat"));
    // Opening the sign-in page sends nothing to the server itself.
    QCOMPARE(FHmrc->requestCount(), 0);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Connect with HMRC"));
    QCOMPARE(dialog.Dialog1ButtonOk->text(), QStringLiteral("Connect"));
  }

  // A test deployment end to end: the sign-in page opens on the configured base, its code is
  // copied with a line break, pasted, and exchanged for the pair.
  void wholeConnectFlowOnATestDeployment() {
    RestErrorRecorder ui;
    UrlRecorder browser;
    // An agent record with an empty number, so no test call follows the exchange.
    TMTD_OAuthDialog dialog(nullptr, TDataIO_Type::diotAgent, KVatScope, "Agent Smith", QString());
    dialog.show();
    QTRY_COMPARE(browser.Opened.size(), 1);
    const QString address = browser.Opened[0].toString(QUrl::FullyEncoded);
    QVERIFY2(address.startsWith(FHmrc->baseUrl() + "/oauth/authorize?"), qPrintable(address));

    // The "browser": the page at that address, over the same trust as the program.
    TRESTClient client;
    // The page is fetched as a browser would. Resource is the address with the base cut off,
    // leaving path and query, over the same CA file the program uses.
    TRESTResponse page;
    TRESTRequest get(client, page);
    client.BaseURL = FHmrc->baseUrl();
    client.CACertificates = FCertificates->caFile();
    get.Resource = address.mid(FHmrc->baseUrl().size());
    get.Execute();
    QCOMPARE(page.StatusCode, 200);
    // The code is taken from the page's element with id "code".
    const QRegularExpressionMatch code =
        QRegularExpression(QStringLiteral("<p id=\"code\">([^<]+)</p>")).match(page.Content);
    QVERIFY2(code.hasMatch(), qPrintable(page.Content));

    // The pasted text has blanks around the code and a second line; only the trimmed first line is
    // kept, so the exchange succeeds with result 1.
    QCOMPARE(Connect(dialog, " " + code.captured(1) + " \r\nselected by accident"), 1);
    // The code the server received equals its own, which proves the blanks and the second line
    // were dropped.
    QCOMPARE(FHmrc->lastRequest().formValue("code"), HmrcStandin::authorisationCode());
    QCOMPARE(dialog.FAccessToken, FHmrc->accessToken());
    QCOMPARE(dialog.FRefreshToken, FHmrc->refreshToken());
    QVERIFY(ui.errors.isEmpty());
  }

  // With no production client id, a message naming ClientId is shown, the dialog's panel explains
  // it, no page is opened, nothing is sent, and the caller's tokens stay as they were.
  void noClientIdSaysSoAndSendsNothing() {
    SetConnection("ClientId", QString());
    UrlRecorder browser;
    ModalDriver driver;
    QString told, behind;
    // Read while the box is open; the dialog behind it is found among the top-level widgets by its
    // object name.
    driver.Then("GenericInformationDialog", [&](QWidget *box) {
      told = box->findChild<QLabel *>("InformationLabel")->text();
      // What the dialog behind the message says meanwhile.
      for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("MTD_OAuthDialog"))
          behind = w->findChild<QLabel *>("Label1")->text();
    });
    // The box is then closed with its OK button, so ShowOAuthDialog can return.
    driver.Click("GenericInformationDialog", "OK");
    // Preset so the comparison at the end shows a failed connection writes neither token.
    QString access = "a", refresh = "r";
    QVERIFY(!ShowOAuthDialog(TDataIO_Type::diotBusiness, KVatScope, access, refresh, "Acme Ltd", KVrn));
    QVERIFY2(driver.Done(), qPrintable(driver.Failure()));
    QVERIFY2(told.contains("ClientId"), qPrintable(told));
    QCOMPARE(behind,
             QStringLiteral("The \"Allow your software to connect with HMRC\" page has not been opened: no HMRC "
                            "client id is configured."));
    QVERIFY(browser.Opened.isEmpty());
    QCOMPARE(FHmrc->requestCount(), 0);
    QCOMPARE(QStringList({access, refresh}), QStringList({"a", "r"}));
  }

  // The panel above the code tells what became of the sign-in page, and never claims more.
  void thePanelSaysWhatBecameOfThePage_data() {
    QTest::addColumn<QString>("apiBase");
    QTest::addColumn<QString>("expected");
    QTest::newRow("opened") << ""
                            << "The \"Allow your software to connect with HMRC\" page has been opened in your browser. "
                               "Please complete each stage and paste the final code in the box below.";
    // A file address for the base is not handed to the browser: nothing is opened and the panel
    // says the page could not be opened.
    QTest::newRow("an address no browser is given")
        << "file:///etc"
        << "The \"Allow your software to connect with HMRC\" page could not be opened in your browser.";
  }
  void thePanelSaysWhatBecameOfThePage() {
    QFETCH(QString, apiBase);
    QFETCH(QString, expected);
    if (!apiBase.isEmpty())
      SetConnection("ApiBaseURL", apiBase);
    UrlRecorder browser;
    TMTD_OAuthDialog dialog(nullptr, TDataIO_Type::diotBusiness, KVatScope, "Acme Ltd", KVrn);
    dialog.show();
    // The panel text is set after show(), so it is polled.
    QTRY_COMPARE(dialog.Label1->text(), expected);
    QCOMPARE(browser.Opened.size(), apiBase.isEmpty() ? 1 : 0);
    // The dialog stays open in both rows, waiting for a code.
    QVERIFY(dialog.isVisible());
  }

  // A paste keeps the first line of the clipboard, trimmed; if that leaves nothing, the edit ends
  // empty and Connect stays disabled.
  void theCodeIsOnlyPasted_data() {
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<bool>("connectEnabled");
    QTest::newRow("empty clipboard") << ""
                                     << "" << false;
    QTest::newRow("blanks only") << "   "
                                 << "" << false;
    QTest::newRow("code with blanks") << " abc123 "
                                      << "abc123" << true;
    QTest::newRow("code with a line break") << "abc123\r\n"
                                            << "abc123" << true;
    QTest::newRow("code and a second line") << "abc123\nSign out"
                                            << "abc123" << true;
  }

  // The edit gets focus on show and Connect starts disabled. After the paste, typing, Backspace,
  // Delete and Ctrl+X all leave the text unchanged.
  void theCodeIsOnlyPasted() {
    QFETCH(QString, clipboard);
    QFETCH(QString, pasted);
    QFETCH(bool, connectEnabled);
    UrlRecorder browser;
    TMTD_OAuthDialog dialog(nullptr, TDataIO_Type::diotBusiness, KVatScope);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    QVERIFY(!dialog.Dialog1ButtonOk->isEnabled());
    QCOMPARE(QApplication::focusWidget(), dialog.CodeEdit);
    // Set in code, so the checks show a paste replaces existing text even when it yields an empty
    // string.
    dialog.CodeEdit->setText("previous");
    QApplication::clipboard()->setText(clipboard);
    QTest::mouseClick(dialog.CodePaste, Qt::LeftButton);
    QCOMPARE(dialog.CodeEdit->text(), pasted);
    QCOMPARE(dialog.Dialog1ButtonOk->isEnabled(), connectEnabled);
    QTest::keyClicks(dialog.CodeEdit, "typed");
    QTest::keyClick(dialog.CodeEdit, Qt::Key_Backspace);
    QTest::keyClick(dialog.CodeEdit, Qt::Key_Delete);
    QTest::keyClick(dialog.CodeEdit, Qt::Key_X, Qt::ControlModifier);
    QCOMPARE(dialog.CodeEdit->text(), pasted);
  }

  // Business tests the new pair on VAT obligations with its number, taxpayer on the
  // crystallisation obligations with its number, and an agent, having no number, makes no test
  // call.
  void connectExchangesTheCodeAndTestsWithTheRecordsNumber_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("testPath");
    QTest::newRow("business") << int(TDataIO_Type::diotBusiness) << KVrn
                              << "GET /organisations/vat/" + KVrn + "/obligations";
    QTest::newRow("taxpayer") << int(TDataIO_Type::diotTaxPayer) << KNino
                              << "GET /obligations/details/" + KNino + "/crystallisation";
    QTest::newRow("agent") << int(TDataIO_Type::diotAgent) << ""
                           << "";
  }

  void connectExchangesTheCodeAndTestsWithTheRecordsNumber() {
    QFETCH(int, type);
    QFETCH(QString, number);
    QFETCH(QString, testPath);
    // Any single path segment matches, so the taxpayer's test call gets an empty obligation list
    // with 200 and succeeds.
    FHmrc->on("GET", "/obligations/details/[^/]+/crystallisation",
              [](const StandinRequest &) { return StandinResponse::json(200, R"({"obligations":[]})"); });
    RestErrorRecorder ui;
    UrlRecorder browser;
    TMTD_OAuthDialog dialog(nullptr, TDataIO_Type(type), KVatScope, "Acme Ltd", number);
    QCOMPARE(Connect(dialog, HmrcStandin::authorisationCode()), 1);
    QCOMPARE(dialog.FAccessToken, FHmrc->accessToken());
    QCOMPARE(dialog.FRefreshToken, FHmrc->refreshToken());
    const QList<StandinRequest> requests = FHmrc->requests();
    const StandinRequest grant = requests.first();
    QCOMPARE(grant.path, QStringLiteral("/oauth/token"));
    // The token request carries exactly these five form fields.
    QCOMPARE(grant.formNames(), QStringList({"client_id", "client_secret", "code", "grant_type", "redirect_uri"}));
    QCOMPARE(grant.formValue("code"), HmrcStandin::authorisationCode());
    if (testPath.isEmpty()) {
      QCOMPARE(requests.size(), 1);
    } else {
      QCOMPARE(requests.size(), 2);
      QCOMPARE(requests[1].method + " " + requests[1].path, testPath);
      QCOMPARE(requests[1].header("Authorization"), "Bearer " + FHmrc->accessToken());
      // The business test call asks for open obligations from six months before today up to seven
      // days before today.
      if (type == int(TDataIO_Type::diotBusiness)) {
        const QDate today = QDate::currentDate();
        QCOMPARE(requests[1].queryValue("from"), today.addMonths(-6).toString(Qt::ISODate));
        QCOMPARE(requests[1].queryValue("to"), today.addDays(-7).toString(Qt::ISODate));
        QCOMPARE(requests[1].queryValue("status"), QStringLiteral("O"));
      }
    }
    QVERIFY(ui.errors.isEmpty());
  }

  // HMRC refuses a wrong, used or expired code with "invalid_grant", and a code it cannot read with
  // "invalid_request" naming the code: both are the user's to mend with a new code, and say so. A
  // refusal of the deployment's own set-up (a redirect address HMRC does not know) is shown as it came.
  void refusedCodeNamesTheRecordAndKeepsTheDialogOpen_data() {
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    QTest::newRow("invalid_grant") << QByteArray() << "Jane Doe"
                                   << "HMRC did not accept the authorisation code for the taxpayer, Jane Doe.\n";
    QTest::newRow("invalid_request about the code")
        << QByteArray(R"({"error":"invalid_request","error_description":"code is invalid"})") << "J. Doe Jr."
        << "HMRC did not accept the authorisation code for the taxpayer, J. Doe Jr.\n";
    QTest::newRow("invalid_request about the redirect address")
        << QByteArray(R"({"error":"invalid_request","error_description":"redirect_uri is invalid"})") << "Jane Doe"
        << "";
  }
  void refusedCodeNamesTheRecordAndKeepsTheDialogOpen() {
    QFETCH(QByteArray, answer);
    QFETCH(QString, name);
    QFETCH(QString, expected);
    if (!answer.isEmpty())
      FHmrc->answerOnce("POST", "/oauth/token", StandinResponse::json(400, answer));
    RestErrorRecorder ui;
    UrlRecorder browser;
    ModalDriver driver;
    QString told;
    // A box is expected only for code refusals. Its title and text are joined with "|" so one
    // prefix check covers both.
    if (!expected.isEmpty()) {
      driver.Then("GenericInformationDialog", [&](QWidget *box) {
        told = box->windowTitle().trimmed() + "|" + box->findChild<QLabel *>("InformationLabel")->text();
      });
      driver.Click("GenericInformationDialog", "OK");
    }
    TMTD_OAuthDialog dialog(nullptr, TDataIO_Type::diotTaxPayer, "read:self-assessment write:self-assessment", name,
                            KNino);
    // HMRC knows no such code.
    QCOMPARE(Connect(dialog, QStringLiteral("stale-code-1234")), -1);
    QVERIFY2(driver.Done(), qPrintable(driver.Failure()));
    QCOMPARE(FHmrc->lastRequest().formValue("code"), QStringLiteral("stale-code-1234"));
    if (expected.isEmpty()) {
      QCOMPARE(ui.errors.size(), 1);
      QCOMPARE(ui.errors[0].origin, QStringLiteral("MTD Authenticate"));
      QVERIFY(ui.errors[0].content.contains("redirect_uri is invalid"));
    } else {
      QVERIFY2(told.startsWith("Not Connected with HMRC|" + expected), qPrintable(told));
      QVERIFY(ui.errors.isEmpty());
    }
    // Only the token request went out: no test call and no retry.
    QCOMPARE(Paths(*FHmrc), QStringList({"POST /oauth/token"}));
    QVERIFY(dialog.FAccessToken.isEmpty());
  }

  // Goes through ShowOAuthDialog as a whole. The test call is refused with 403, the failure box is
  // shown, the caller's tokens stay as they were, and the refusal is not reported as a REST error.
  void failedTestThrowsThePairAway() {
    FHmrc->answerOnce("GET", "/organisations/vat/[^/]+/obligations",
                      StandinResponse::json(403, R"({"code":"CLIENT_OR_AGENT_NOT_AUTHORISED","message":"no"})"));
    RestErrorRecorder ui;
    UrlRecorder browser;
    ModalDriver driver;
    QString title;
    // Set before the dialog opens, since the handler below pastes from it.
    QApplication::clipboard()->setText(HmrcStandin::authorisationCode());
    // Runs once the connect dialog is shown modally, pasting and clicking Connect inside it.
    driver.Then("MTD_OAuthDialog", [](QWidget *shown) {
      auto *dialog = static_cast<TMTD_OAuthDialog *>(shown);
      QTest::mouseClick(dialog->CodePaste, Qt::LeftButton);
      QTest::mouseClick(dialog->Dialog1ButtonOk, Qt::LeftButton);
    });
    driver.Then("GenericInformationDialog", [&](QWidget *box) { title = box->windowTitle().trimmed(); });
    driver.Click("GenericInformationDialog", "Ok");
    QString access = "a", refresh = "r";
    QVERIFY(!ShowOAuthDialog(TDataIO_Type::diotBusiness, KVatScope, access, refresh, "Acme Ltd", KVrn));
    QVERIFY2(driver.Done(), qPrintable(driver.Failure()));
    QCOMPARE(title, QStringLiteral("Connection With HMRC Failed"));
    QCOMPARE(QStringList({access, refresh}), QStringList({"a", "r"}));
    QVERIFY(ui.errors.isEmpty());
  }

  void refusedTestPairIsNotRenewedIntoTheSelectedRecord() {
    // Another business is selected and holds the pair HMRC honours. The new pair for the record
    // being connected is refused at once: that is a failed connection, and nothing is renewed
    // or stored, least of all into the selected business.
    DataFolder = FEnv->path(QStringLiteral("records"));
    QVERIFY(QDir().mkpath(DataFolder));
    DataIO = new TDataIO;
    QString selected;
    DataIO->BusinessAdd(true, QString(), QString(), QString(), "Selected Ltd", QString(), "222222222", selected);
    DataIO->SetBusinessIndex(DataIO->EntityIndex(TDataIO_Type::diotBusiness, selected));
    // The selected business holds the pair the server honours, the same one set on the server
    // below.
    DataIO->OAuthTokensUpdate(TMTD_Type::mtdVAT, "selected-access", "selected-refresh");
    FHmrc->setTokens("selected-access", "selected-refresh");
    // A byte snapshot of the selected record's file, compared at the end to prove nothing was
    // written to it.
    const QByteArray before = readFileBytes(selected);
    // The new pair's test call is refused once with 401. The expected request list then shows no
    // token renewal followed.
    FHmrc->answerOnce(
        "GET", "/organisations/vat/[^/]+/obligations",
        StandinResponse::json(
            401, R"({"code":"INVALID_CREDENTIALS","message":"Invalid Authentication information provided"})"));
    RestErrorRecorder ui;
    UrlRecorder browser;
    ModalDriver driver;
    QString title;
    driver.Then("GenericInformationDialog", [&](QWidget *box) { title = box->windowTitle().trimmed(); });
    driver.Click("GenericInformationDialog", "Ok");
    TMTD_OAuthDialog dialog(nullptr, TDataIO_Type::diotBusiness, KVatScope, "Acme Ltd", KVrn);
    const int result = Connect(dialog, HmrcStandin::authorisationCode());
    QVERIFY2(driver.Done(), qPrintable(driver.Failure()));
    // The global store is released before the comparisons; readFileBytes reads the file directly
    // and needs no DataIO.
    delete DataIO;
    DataIO = nullptr;
    DataFolder.clear();
    // The dialog closed with mrCancel, not left open as after a refused code.
    QCOMPARE(result, int(mrCancel));
    QCOMPARE(title, QStringLiteral("Connection With HMRC Failed"));
    // Only the exchange and the one refused test call: no second token request and no retry.
    QCOMPARE(Paths(*FHmrc), QStringList({"POST /oauth/token", "GET /organisations/vat/" + KVrn + "/obligations"}));
    QCOMPARE(readFileBytes(selected), before);
    QVERIFY(dialog.FAccessToken.isEmpty());
  }

  void screenshot() {
    // Runs only when VORNALK_SCREENSHOT_DIR names a folder; otherwise the test is skipped.
    const QString dir = qEnvironmentVariable("VORNALK_SCREENSHOT_DIR");
    if (dir.isEmpty())
      QSKIP("VORNALK_SCREENSHOT_DIR not set");
    QDir().mkpath(dir);
    UrlRecorder browser;
    TMTD_OAuthDialog dialog(nullptr, TDataIO_Type::diotBusiness, KVatScope, "Acme Ltd", KVrn);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QApplication::clipboard()->setText("c0d3-from-hmrc");
    QTest::mouseClick(dialog.CodePaste, Qt::LeftButton);
    // grab() renders the dialog as shown, with a pasted code and Connect enabled, into the image
    // that is saved.
    QVERIFY(dialog.grab().save(dir + QStringLiteral("/connect-with-hmrc-dialog.png")));
  }
};

// A full GUI application is needed for real windows, focus and the clipboard.
QTEST_MAIN(TestMTD_OAuthDialog)
#include "TestMTD_OAuthDialog.moc"
