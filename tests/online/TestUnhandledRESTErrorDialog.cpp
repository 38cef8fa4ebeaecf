// The "Unhandled REST Error" dialog as a real window on the offscreen platform: its tabs and texts,
// the error report it sends to a stand-in of the vendor's service, and how it closes.
#include "framework/CGuiUserInterface.h"
#include "online/CMTD.h"
#include "online/CUnhandledRESTErrorDialog.h"
#include "records/CShared_Global.h"
#include "records/CShared_INI.h"
#include "records/CUserInterface.h"
#include "standins/HmrcStandin.h"
#include "standins/VendorStandin.h"
#include "support/ModalDriver.h"
#include "support/TestCertificates.h"
#include "support/TestEnv.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace {
// Looks up a descendant widget by object name and type, and aborts the whole test run with qFatal
// instead of returning null, so every caller may dereference the result at once.
template <class T> T *Child(QWidget *AParent, const char *AName) {
  T *child = AParent->findChild<T *>(QString::fromLatin1(AName));
  if (!child)
    qFatal("no child %s", AName);
  return child;
}

// Builds the exact text ErrorMemo must hold for the given origin, code, status text and content;
// passing AText and AContent in one arg call substitutes %3 and %4 together, so percent signs
// inside the content are not reread as placeholders.
QString MemoText(const QString &AOrigin, int ACode, const QString &AText, const QString &AContent) {
  return QStringLiteral("\nAn unhandled REST error has occurred. If necessary click the Report Tab above to forward "
                        "this error to Tharben.\n\nError Origin: %1\n\nHTTP Status Code: %2\nHTTP Status Text: %3\n\n"
                        "Error Content\n---------------------------\n%4")
      .arg(AOrigin)
      .arg(ACode)
      .arg(AText, AContent);
}
} // namespace

// A Qt Test class: each private slot other than init and cleanup is a test function, run with init
// before and cleanup after it, and a slot ending in _data supplies the rows for the test of the
// same name.
class TestUnhandledRESTErrorDialog : public QObject {
  Q_OBJECT

  std::unique_ptr<TestEnv> FEnv;
  std::unique_ptr<TestCertificates> FCertificates;
  std::unique_ptr<VendorStandin> FVendor;
  // Made the current user interface in init; FPrevious keeps the one installed before it so
  // cleanup can put it back.
  TGuiUserInterface FUserInterface;
  IUserInterface *FPrevious = nullptr;

private slots:
  // Each test gets a fresh environment, certificate set and running vendor service, and the INI's
  // Connection section is pointed at that service's base URL and CA file, so any report a dialog
  // sends reaches FVendor.
  void init() {
    FEnv = std::make_unique<TestEnv>();
    QVERIFY(InitAppPaths(QString(), QStringLiteral("/Vornalk")));
    FCertificates = std::make_unique<TestCertificates>();
    FVendor = std::make_unique<VendorStandin>(*FCertificates);
    FVendor->start();
    IniWriteString(AppIniFile, "Connection", "VendorBaseURL", FVendor->baseUrl(), true);
    IniWriteString(AppIniFile, "Connection", "CACertificates", FCertificates->caFile(), true);
    FPrevious = SetUserInterface(&FUserInterface);
  }

  // Releases in the reverse order of init: the earlier user interface comes back first, and
  // FVendor, built from *FCertificates, is destroyed before the certificates and the environment.
  void cleanup() {
    SetUserInterface(FPrevious);
    FVendor.reset();
    FCertificates.reset();
    FEnv.reset();
  }

  // The message holds 4000 'x' characters, far more than one line can show, so the Report tab's
  // ErrorContent label has to elide it.
  void showsTheFailureWholeAndCutsLongLinesOnTheReportTab() {
    const QString content = QStringLiteral("{\"code\":\"SERVER_ERROR\",\"message\":\"%1\"}").arg(QString(4000, 'x'));
    TUnhandledRESTErrorDialog dialog(503, "Service Unavailable", content, "MTD Obligations");
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Unhandled REST Error"));
    QCOMPARE(dialog.size(), QSize(524, 419));
    auto *pages = Child<QTabWidget>(&dialog, "ErrorPageControl");
    QCOMPARE(pages->count(), 2);
    QCOMPARE(pages->tabText(0), QStringLiteral("   Error   "));
    QCOMPARE(pages->tabText(1), QStringLiteral("   Report   "));
    // The dialog opens on the Error tab, whose memo shows the whole content.
    QCOMPARE(pages->currentWidget()->objectName(), QStringLiteral("ErrorTabSheet"));
    QCOMPARE(Child<QPlainTextEdit>(&dialog, "ErrorMemo")->toPlainText(),
             MemoText("MTD Obligations", 503, "Service Unavailable", content));

    // Choosing the Report tab must move keyboard focus into AdditionalInfo.
    pages->setCurrentIndex(1);
    QCOMPARE(QApplication::focusWidget(), Child<QLineEdit>(&dialog, "AdditionalInfo"));
    QCOMPARE(Child<QLabel>(&dialog, "ErrorOrigin")->text(), QStringLiteral("MTD Obligations"));
    QCOMPARE(Child<QLabel>(&dialog, "HTTPStatusCode")->text(), QStringLiteral("503"));
    QCOMPARE(Child<QLabel>(&dialog, "HTTPStatusText")->text(), QStringLiteral("Service Unavailable"));
    // The label's text() keeps the full content while DisplayedText() is what fits: it must end in
    // an ellipsis (U+2026), be under 200 characters, and stay inside the tab widget's width.
    auto *shown = Child<TElidedLabel>(&dialog, "ErrorContent");
    QCOMPARE(shown->text(), content);
    QVERIFY(shown->DisplayedText().endsWith(QChar(0x2026)));
    QVERIFY(shown->DisplayedText().size() < 200);
    QVERIFY(shown->geometry().right() < pages->width());
    QVERIFY(!Child<QLabel>(&dialog, "Version")->text().isEmpty());
    QVERIFY(!Child<QLabel>(&dialog, "WindowsEdition")->text().isEmpty());
    // The system facts are named in this platform's words, not after another platform's.
    QCOMPARE(Child<QLabel>(&dialog, "WindowsEditionLabel")->text(), QStringLiteral("Operating System: "));
    QCOMPARE(Child<QLabel>(&dialog, "WindowsBuildLabel")->text(), QStringLiteral("Operating System Version: "));
    // Every label in the dialog is checked, and a failure prints the offending text, even though
    // the object names still say Windows.
    for (QLabel *label : dialog.findChildren<QLabel *>())
      QVERIFY2(!label->text().contains(QStringLiteral("Windows")), qPrintable(label->text()));
    // The user's extra note is limited to 200 characters.
    QCOMPARE(Child<QLineEdit>(&dialog, "AdditionalInfo")->maxLength(), 200);
  }

  void sendsTheReportOnceAndTellsTheUser() {
    const QString content(3000, QLatin1Char('y'));
    TUnhandledRESTErrorDialog dialog(500, "Internal Server Error", content, "www Server Urls");
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    Child<QTabWidget>(&dialog, "ErrorPageControl")->setCurrentIndex(1);
    QTest::keyClicks(Child<QLineEdit>(&dialog, "AdditionalInfo"), "Happened at start-up");
    QString told;
    // The steps are queued before the click that opens the information box: Then records its
    // trimmed title and InformationLabel text, and Click then presses its OK.
    ModalDriver driver;
    driver.Then("GenericInformationDialog", [&](QWidget *box) {
      told = box->windowTitle().trimmed() + "|" + box->findChild<QLabel *>("InformationLabel")->text();
    });
    driver.Click("GenericInformationDialog", "OK");
    auto *send = Child<QPushButton>(&dialog, "ButtonSendReport");
    QTest::mouseClick(send, Qt::LeftButton);
    QVERIFY2(driver.Done(), qPrintable(driver.Failure()));
    QCOMPARE(told, QStringLiteral("Error Report Sent|The error report has been successfully sent to Tharben.\nAn "
                                  "associated support ticket has also been created and will be replied to shortly."));
    // After one successful send, Send and AdditionalInfo are both disabled, so the same report
    // cannot go out twice.
    QVERIFY(!send->isEnabled());
    QVERIFY(!Child<QLineEdit>(&dialog, "AdditionalInfo")->isEnabled());

    // The report arrives as form fields in this fixed order; ecm carries the full 3000-character
    // content rather than the elided text, and ev, we and wb must equal the labels shown on the
    // Report tab.
    const StandinRequest report = FVendor->lastRequest();
    QCOMPARE(report.formNames(), QStringList({"eo", "hsc", "hsm", "ecm", "ev", "we", "wb", "ai"}));
    QCOMPARE(report.formValue("eo"), QStringLiteral("www Server Urls"));
    QCOMPARE(report.formValue("hsc"), QStringLiteral("500"));
    QCOMPARE(report.formValue("hsm"), QStringLiteral("Internal Server Error"));
    QCOMPARE(report.formValue("ecm"), content);
    QCOMPARE(report.formValue("ev"), Child<QLabel>(&dialog, "Version")->text());
    QCOMPARE(report.formValue("we"), Child<QLabel>(&dialog, "WindowsEdition")->text());
    QCOMPARE(report.formValue("wb"), Child<QLabel>(&dialog, "WindowsBuild")->text());
    QCOMPARE(report.formValue("ai"), QStringLiteral("Happened at start-up"));
  }

  // Each row pairs raw content with its masked form: token and secret values become eight
  // asterisks in JSON (with blanks around the colon, escaped inside a JSON string, or in any
  // letter case), in form fields and in an Authorization header, while expires_in, scope,
  // client_id and plain words such as "token expired" stay as they are.
  void secretsAreMasked_data() {
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("masked");
    QTest::newRow("token answer") << R"({"access_token":"QGbWG8Kc","refresh_token":"unJkSs5c","expires_in":14400})"
                                  << R"({"access_token":"********","refresh_token":"********","expires_in":14400})";
    QTest::newRow("blanks around the colon") << R"({ "refresh_token" : "unJkSs5c" })"
                                             << R"({ "refresh_token" : "********" })";
    QTest::newRow("relay envelope, JSON in a string")
        << "{\"response\":\"{\\\"access_token\\\":\\\"QGbWG8Kc\\\",\\\"scope\\\":\\\"read:vat\\\"}\"}"
        << "{\"response\":\"{\\\"access_token\\\":\\\"********\\\",\\\"scope\\\":\\\"read:vat\\\"}\"}";
    QTest::newRow("form fields") << "client_id=abc&client_secret=s3cr3t&refresh_token=unJk&scope=read%3Avat"
                                 << "client_id=abc&client_secret=********&refresh_token=********&scope=read%3Avat";
    QTest::newRow("header line") << "Authorization: Bearer QGbWG8Kc\nAccept: application/json"
                                 << "Authorization: ********\nAccept: application/json";
    QTest::newRow("letter case") << R"({"Access_Token":"QGbWG8Kc"})"
                                 << R"({"Access_Token":"********"})";
    QTest::newRow("nothing secret") << R"({"code":"INVALID_CREDENTIALS","message":"token expired"})"
                                    << R"({"code":"INVALID_CREDENTIALS","message":"token expired"})";
  }

  // MaskSecrets is checked directly, then the dialog must use the masked text in both ErrorMemo
  // and ErrorContent; it is never shown, since the constructor alone fills both.
  void secretsAreMasked() {
    QFETCH(QString, content);
    QFETCH(QString, masked);
    QCOMPARE(MaskSecrets(content), masked);
    TUnhandledRESTErrorDialog dialog(200, "OK", content, "MTD Authenticate");
    QCOMPARE(Child<QPlainTextEdit>(&dialog, "ErrorMemo")->toPlainText(),
             MemoText("MTD Authenticate", 200, "OK", masked));
    QCOMPARE(Child<QLabel>(&dialog, "ErrorContent")->text(), masked);
  }

  // A token answer that lacks the access token is a failed request: shown with its secrets masked,
  // and a report of it carries none of them to the vendor.
  void tokenAnswerWithoutTokenIsReportedWithoutSecrets() {
    // A second local service answers the token request once with status 200 and a refresh token
    // but no access token; writeConnectionSettings points the connection at it.
    HmrcStandin hmrc(*FCertificates);
    hmrc.start();
    hmrc.writeConnectionSettings(FCertificates->caFile());
    hmrc.answerOnce("POST", "/oauth/token",
                    StandinResponse::json(200, R"({"refresh_token":"refresh-SECRET-71","token_type":"bearer"})"));
    QString shown;
    ModalDriver driver;
    // Inside the error dialog the memo is copied, the Report tab chosen and Send clicked through a
    // queued call, so the click runs after this callback returns; the driver then presses OK on
    // the information box and Close on the error dialog.
    driver.Then("UnhandledRESTErrorDialog", [&](QWidget *AWindow) {
      shown = Child<QPlainTextEdit>(AWindow, "ErrorMemo")->toPlainText();
      Child<QTabWidget>(AWindow, "ErrorPageControl")->setCurrentIndex(1);
      QMetaObject::invokeMethod(Child<QPushButton>(AWindow, "ButtonSendReport"), "click", Qt::QueuedConnection);
    });
    driver.Click("GenericInformationDialog", "OK");
    driver.Click("UnhandledRESTErrorDialog", "ButtonClose");
    // Both outputs are prefilled so the test can show that a failed authentication leaves them
    // untouched.
    QString access = QStringLiteral("kept-access"), refresh = QStringLiteral("kept-refresh");
    QVERIFY(!MTD_Authenticate(HmrcStandin::authorisationCode(), access, refresh));
    QVERIFY2(driver.Done(), qPrintable(driver.Failure()));
    QCOMPARE(access, QStringLiteral("kept-access"));
    QCOMPARE(refresh, QStringLiteral("kept-refresh"));
    QVERIFY(shown.contains(QLatin1String("Error Origin: MTD Authenticate")));
    QVERIFY(shown.contains(QLatin1String(R"("refresh_token":"********")")));
    QVERIFY(!shown.contains(QLatin1String("refresh-SECRET-71")));

    // The report reaches the error-report resource with status 200 as sent; ecm still names the
    // refresh_token key, yet the raw body holds neither the refresh value nor the client secret.
    const StandinRequest report = FVendor->lastRequest();
    QCOMPARE(report.path, VendorStandin::errorReportResource());
    QCOMPARE(report.formValue("eo"), QStringLiteral("MTD Authenticate"));
    QCOMPARE(report.formValue("hsc"), QStringLiteral("200"));
    QVERIFY(report.formValue("ecm").contains(QLatin1String("refresh_token")));
    QVERIFY(!report.body.contains("refresh-SECRET-71"));
    QVERIFY(!report.body.contains(HmrcStandin::clientSecret().toUtf8()));
  }

  // The path is escaped because answerOnce takes a regular expression; the vendor's one 502 answer
  // makes sending fail.
  void aRefusedReportOpensASecondDialogAndLeavesSendingOpen() {
    FVendor->answerOnce("POST", QRegularExpression::escape(VendorStandin::errorReportResource()),
                        StandinResponse::text(502, "Bad Gateway"));
    // The failed send opens a second error dialog whose origin is "www Submit Error Report";
    // Escape closes it, and Send and AdditionalInfo stay enabled so the user can try again.
    TUnhandledRESTErrorDialog dialog(500, "Internal Server Error", "{}", "www Server Date");
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QString secondOrigin;
    ModalDriver driver;
    driver.Then("UnhandledRESTErrorDialog",
                [&](QWidget *second) { secondOrigin = Child<QLabel>(second, "ErrorOrigin")->text(); });
    driver.Key("UnhandledRESTErrorDialog", Qt::Key_Escape);
    auto *send = Child<QPushButton>(&dialog, "ButtonSendReport");
    QTest::mouseClick(send, Qt::LeftButton);
    QVERIFY2(driver.Done(), qPrintable(driver.Failure()));
    QCOMPARE(secondOrigin, QStringLiteral("www Submit Error Report"));
    QVERIFY(send->isEnabled());
    QVERIFY(Child<QLineEdit>(&dialog, "AdditionalInfo")->isEnabled());
  }

  void closesWithCancel_data() {
    QTest::addColumn<bool>("escape");
    QTest::newRow("Close button") << false;
    QTest::newRow("Escape") << true;
  }

  // The Close button and Escape must both end exec with the same result, 2, and closing sends the
  // vendor nothing.
  void closesWithCancel() {
    QFETCH(bool, escape);
    TUnhandledRESTErrorDialog dialog(404, "Not Found", "{}", "MTD View Return");
    ModalDriver driver;
    if (escape)
      driver.Key("UnhandledRESTErrorDialog", Qt::Key_Escape);
    else
      driver.Click("UnhandledRESTErrorDialog", "ButtonClose");
    QCOMPARE(dialog.exec(), 2);
    QVERIFY2(driver.Done(), qPrintable(driver.Failure()));
    QCOMPARE(FVendor->requestCount(), 0);
  }

  // Runs only when VORNALK_SCREENSHOT_DIR is set: it creates that directory and saves one image of
  // each tab, with a content 272 characters longer than the JSON so the Report tab shows an elided
  // line.
  void screenshots() {
    const QString dir = qEnvironmentVariable("VORNALK_SCREENSHOT_DIR");
    if (dir.isEmpty())
      QSKIP("VORNALK_SCREENSHOT_DIR not set");
    QDir().mkpath(dir);
    TUnhandledRESTErrorDialog dialog(
        403, "Forbidden",
        R"({"code":"CLIENT_OR_AGENT_NOT_AUTHORISED","message":"The client and/or agent is not authorised"})" +
            QString(" and a long tail of further detail").repeated(8),
        "MTD VAT Open Obligations");
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QVERIFY(dialog.grab().save(dir + QStringLiteral("/rest-error-dialog-error.png")));
    Child<QTabWidget>(&dialog, "ErrorPageControl")->setCurrentIndex(1);
    QVERIFY(dialog.grab().save(dir + QStringLiteral("/rest-error-dialog-report.png")));
  }
};

// QTEST_MAIN supplies main and the QApplication the dialogs need; the moc include provides the
// meta-object code for the Q_OBJECT class declared in this file.
QTEST_MAIN(TestUnhandledRESTErrorDialog)
#include "TestUnhandledRESTErrorDialog.moc"
