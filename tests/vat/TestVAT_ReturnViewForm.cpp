// test-option: locale
// The return view window on the offscreen platform, fed over real HTTPS by the HMRC stand-in: the
// return fetched by its period key, the stored receipt or the missing-receipt card, the copy text,
// and the page printed to a real PDF through the print dialog (checked with pdfinfo and pdftotext).
// With VORNALK_SCREENSHOT_DIR set, the window and the printed page are saved there as PNG.
#include "vat/CVAT_ReturnViewForm.h"

#include "framework/CCombo.h"
#include "framework/CGuiUserInterface.h"
#include "framework/CImage.h"
#include "framework/CPanel.h"
#include "framework/CWebLinks.h"
#include "records/CDataIO.h"
#include "records/CGlobal.h"
#include "records/CJson_Business.h"
#include "records/CPreferences.h"
#include "records/CShared_Global.h"
#include "records/CShared_INI.h"
#include "standins/HmrcStandin.h"
#include "support/ModalDriver.h"
#include "support/TestCertificates.h"
#include "support/TestEnv.h"
#include "support/UrlRecorder.h"
#include "vat/CFrame_VAT100.h"

#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QProcess>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

namespace {
// The business's number, stored in initTestCase. Every request path carries it, as in
// /organisations/vat/123456789/returns/%23001.
const QString KVrn = QStringLiteral("123456789");
// A name holding a placeholder: it must come through the copy text as it stands.
const QString KName = QStringLiteral("Smith %s & Sons");
// The left information label, the copy text's Business line and the PDF title all join name and
// number with " | ". Here that gives "Smith %s & Sons | 123456789".
const QString KNameVrn = KName + QStringLiteral(" | ") + KVrn;

// The boxes of HmrcStandin::viewReturnAnswer as the window shows them.
const QStringList KShownBoxes = {"£105.50", "-£100.45", "£5.05",  "£105.15", "£100.10",
                                 "£300",    "£300",     "£3,000", "£3,000"};

// Returns the program's standard output. If the program cannot start, exceeds 30 seconds or exits
// non-zero, it returns a "<program failed: stderr>" marker instead. The marker never holds the
// expected text, so the contains checks fail and print the error.
QString Run(const QString &AProgram, const QStringList &AArguments) {
  QProcess process;
  process.start(AProgram, AArguments);
  if (!process.waitForFinished(30000) || process.exitCode() != 0)
    return QStringLiteral("<%1 failed: %2>").arg(AProgram, QString::fromUtf8(process.readAllStandardError()));
  return QString::fromUtf8(process.readAllStandardOutput());
}

// Empty means no screenshots; every saving step checks this first.
QString ScreenshotDir() { return qEnvironmentVariable("VORNALK_SCREENSHOT_DIR"); }
} // namespace

class TestVAT_ReturnViewForm : public QObject {
  Q_OBJECT

  TestEnv FEnv;
  TestCertificates FCerts;
  // Built in initTestCase from FCerts and started there; it lives for the whole run.
  std::unique_ptr<HmrcStandin> FHmrc;
  // Installed as the user interface in initTestCase and removed in cleanupTestCase before DataIO
  // is deleted.
  TGuiUserInterface FGui;
  // Parent of every form, sized 1000 by 900 and shown so the windows and modal dialogs have a
  // visible owner.
  QWidget FOwner;
  // Passed to BusinessAdd, then used to load, save and select the business.
  QString FBusinessFile;

  // A view window for the period April to June 2019, shown and with its answer handled.
  std::unique_ptr<TVAT_ReturnViewForm> Open(const QString &APeriodKey) {
    // Every window covers 01/04/2019 to 30/06/2019; only the period key differs.
    auto form = std::make_unique<TVAT_ReturnViewForm>(&FOwner, QStringLiteral("01/04/2019"),
                                                      QStringLiteral("30/06/2019"), APeriodKey);
    form->show();
    // Open waits for the receipt card panel to leave BlankCard, which marks the answer as handled,
    // whether it succeeded or failed. If that never happens it only warns and still returns the
    // form, so the caller's own checks report what went wrong.
    if (!QTest::qWaitFor([&] { return form->ReceiptCardPanel->currentWidget() != form->BlankCard; }))
      qWarning("the window never finished loading");
    return form;
  }

  // Returns an empty string when the dialog was met and handled, otherwise the driver's failure
  // text.
  QString PrintThroughDialog(TVAT_ReturnViewForm &AForm, const QString &AFile) {
    ModalDriver driver;
    // The handler is registered before the click so it is ready when the modal PrintDialog opens.
    // The loop does not break, so the last printer whose name holds "PDF" is chosen. A missing
    // combo or filename field skips that step, but the dialog is still accepted.
    driver.Then(QStringLiteral("PrintDialog"), [AFile](QWidget *w) {
      if (auto *printers = w->findChild<QComboBox *>(QStringLiteral("printers")))
        for (int i = 0; i < printers->count(); ++i)
          if (printers->itemText(i).contains(QLatin1String("PDF")))
            printers->setCurrentIndex(i);
      if (auto *file = w->findChild<QLineEdit *>(QStringLiteral("filename")))
        file->setText(AFile);
      static_cast<QDialog *>(w)->accept();
    });
    AForm.ButtonPrint->click();
    // Done reports whether the expected dialog appeared and was handled during the click.
    return driver.Done() ? QString() : driver.Failure();
  }

private slots:
  void initTestCase() {
    QVERIFY(InitAppPaths(QString(), QStringLiteral("/Vornalk")));
    FHmrc = std::make_unique<HmrcStandin>(FCerts);
    FHmrc->start();
    FHmrc->writeConnectionSettings(FCerts.caFile());
    SetUserInterface(&FGui);

    // Business data lives in the test environment's own folder, created here.
    DataFolder = FEnv.path(QStringLiteral("data"));
    QVERIFY(QDir().mkpath(DataFolder));
    DataIO = new TDataIO;
    // The address is one quoted comma-separated string; the printed page shows it as "1 High
    // Street, Leeds, LS1 1AA".
    DataIO->BusinessAdd(true, QStringLiteral(R"("1 High Street",Leeds,"LS1 1AA")"), QString(), QString(), KName,
                        QString(), KVrn, FBusinessFile);
    auto business = DataIO->BusinessLoad(FBusinessFile);
    // Judged by the receipt values shown for "#001", the arguments run: charge reference, form
    // bundle number, payment indicator, period key, processing date, receipt ID, receipt
    // timestamp. The "#001" receipt has ISO times.
    business->AddSubmissionReceipt(
        QStringLiteral("XM002610011594"), QStringLiteral("256660290587"), QStringLiteral("BANK"),
        QStringLiteral("#001"), QStringLiteral("2019-05-07T09:30:27.895Z"),
        QStringLiteral("2dd537bc-4244-4ebf-bac9-96321be13cdc"), QStringLiteral("2019-05-07T09:30:15Z"));
    // The "Q2" receipt's processing date, "7th May 2019", is not ISO. printsOneA4Page uses it to
    // check that no Submitted line is printed.
    business->AddSubmissionReceipt(QStringLiteral("XM002610011595"), QStringLiteral("256660290588"),
                                   QStringLiteral("DD"), QStringLiteral("Q2"), QStringLiteral("7th May 2019"),
                                   QStringLiteral("receipt-q2"), QStringLiteral("2019-05-07T09:31:00Z"));
    // Saved before the index is set, so the business the window loads holds both receipts.
    DataIO->BusinessSave(*business, FBusinessFile);
    // Selects this business as current; window titles and labels take its name and number from it.
    DataIO->SetBusinessIndex(DataIO->EntityIndex(TDataIO_Type::diotBusiness, FBusinessFile));
    DataIO->OAuthTokensUpdate(TMTD_Type::mtdVAT, FHmrc->accessToken(), FHmrc->refreshToken());
    FOwner.resize(1000, 900);
    FOwner.show();
    if (!ScreenshotDir().isEmpty())
      QDir().mkpath(ScreenshotDir());
  }

  // The user interface is removed before DataIO is deleted, and the pointer is cleared so nothing
  // later sees a deleted object.
  void cleanupTestCase() {
    SetUserInterface(nullptr);
    delete DataIO;
    DataIO = nullptr;
  }

  // Clearing here makes requestCount() count only the current test's requests.
  void init() { FHmrc->clearRequests(); }

  // Each key is percent-encoded as one path segment: "#001" becomes %23001 and "A/1" becomes
  // A%2F1. Only "#001" has a stored receipt.
  void fetchesTheReturnByItsEncodedKeyWithTheStoredReceipt_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("receipt");
    QTest::newRow("stored receipt") << "#001"
                                    << "/organisations/vat/123456789/returns/%23001" << true;
    QTest::newRow("no receipt") << "A/1"
                                << "/organisations/vat/123456789/returns/A%2F1" << false;
  }
  void fetchesTheReturnByItsEncodedKeyWithTheStoredReceipt() {
    QFETCH(QString, key);
    QFETCH(QString, path);
    QFETCH(bool, receipt);
    // EnsureCreated builds the widgets without showing the window, so the state before any request
    // can be checked. The fetch starts on show below.
    TVAT_ReturnViewForm form(&FOwner, QStringLiteral("01/04/2019"), QStringLiteral("30/06/2019"), key);
    form.EnsureCreated();
    // Before the answer: no figures, nothing to print or copy, no receipt card yet.
    QCOMPARE(form.ReceiptCardPanel->currentWidget(), form.BlankCard);
    QVERIFY(!form.ButtonPrint->isEnabled() && !form.ButtonCopy->isEnabled());
    QCOMPARE(form.windowTitle(), QStringLiteral("View VAT Return for ") + KName);
    QCOMPARE(form.Form1LabelInformationLeft->text(), KNameVrn);
    QCOMPARE(form.Form1LabelInformationRight->text(), QStringLiteral("Period: 01/04/2019 to 30/06/2019"));
    QVERIFY(form.Form1ButtonOk->isHidden());
    QVERIFY(form.Form1ButtonClose->isDefault());
    // The view shows box figures only; box 1's sheet stays hidden.
    QVERIFY(form.Frame_VAT100->Box(1).Sheet->isHidden());

    form.show();
    QTRY_VERIFY(form.ReceiptCardPanel->currentWidget() != form.BlankCard);
    // Exactly one fetch per window, at the encoded path.
    QCOMPARE(FHmrc->requestCount(), 1);
    QCOMPARE(FHmrc->lastRequest().path, path);
    QStringList shown;
    for (int box = 1; box <= 9; ++box)
      shown << form.Frame_VAT100->Box(box).Amount->text();
    QCOMPARE(shown, KShownBoxes);
    // The answer shows Reclaim beside box 5, matching the copy text's "Box 5: £100.10 Reclaim".
    QCOMPARE(form.Frame_VAT100->LabelPayReclaim->text(), QStringLiteral("Reclaim"));
    QVERIFY(form.ButtonPrint->isEnabled() && form.ButtonCopy->isEnabled());

    // Label order is receipt ID, receipt timestamp, processing date, payment indicator, form
    // bundle number, charge reference.
    const QStringList values = {form.ReceiptIDLabelValue->text(),        form.ReceiptTimestampLabelValue->text(),
                                form.ProcessingDateLabelValue->text(),   form.PaymentIndicatorLabelValue->text(),
                                form.FormBundleNumberLabelValue->text(), form.ChargeRefNumberLabelValue->text()};
    if (receipt) {
      QCOMPARE(form.ReceiptCardPanel->currentWidget(), form.ReceiptCard);
      // As stored, not reformatted.
      QCOMPARE(values, (QStringList{"2dd537bc-4244-4ebf-bac9-96321be13cdc", "2019-05-07T09:30:15Z",
                                    "2019-05-07T09:30:27.895Z", "BANK", "256660290587", "XM002610011594"}));
    } else {
      QCOMPARE(form.ReceiptCardPanel->currentWidget(), form.ReceiptMissingCard);
      // QStringList(6) is six empty strings: the missing-receipt card leaves every value label
      // empty.
      QCOMPARE(values, QStringList(6));
    }
    // The screenshot file name depends on which card is shown.
    if (!ScreenshotDir().isEmpty())
      form.grab().save(ScreenshotDir() + (receipt ? QStringLiteral("/VATReturnView.png")
                                                  : QStringLiteral("/VATReturnView_NoReceipt.png")));
  }

  // The whole copy text of a return without a stored receipt, with this platform's line ends (the
  // template has CR LF).
  void copiesTheReturnAsText() {
    // "A/1" has no stored receipt, so the six receipt lines end in ": " with nothing after.
    auto form = Open(QStringLiteral("A/1"));
    form->ButtonCopy->click();
    const QString expected = QStringLiteral("VAT Return Submission\n"
                                            "\n"
                                            "Business: Smith %s & Sons | 123456789\n"
                                            "Period: 01/04/2019 to 30/06/2019\n"
                                            "\n"
                                            "VAT Return\n"
                                            "------------------\n"
                                            "Box 1: £105.50\n"
                                            "VAT due in the period on sales and other outputs.\n"
                                            "\n"
                                            "Box 2: -£100.45\n"
                                            "VAT due in the period on acquisitions of goods made in\n"
                                            "Northern Ireland from EU member states.\n"
                                            "\n"
                                            "Box 3: £5.05\n"
                                            "Total VAT due (the sum of boxes 1 and 2).\n"
                                            "\n"
                                            "Box 4: £105.15\n"
                                            "VAT reclaimed in the period on purchases and\n"
                                            "other inputs (including acquisitions from the EU).\n"
                                            "\n"
                                            "Box 5: £100.10 Reclaim\n"
                                            "Net VAT to pay to HMRC or reclaim\n"
                                            "(the difference between boxes 3 and 4).\n"
                                            "\n"
                                            "Box 6: £300\n"
                                            "Total value of sales and all other outputs excluding any VAT.\n"
                                            "Include your box 8 figure.\n"
                                            "\n"
                                            "Box 7: £300\n"
                                            "Total value of purchases and all other inputs excluding any VAT.\n"
                                            "Include your box 9 figure.\n"
                                            "\n"
                                            "Box 8: £3,000\n"
                                            "Total value of all supplies of goods and related costs,\n"
                                            "excluding any VAT, from Northern Ireland to EU Member States.\n"
                                            "\n"
                                            "Box 9: £3,000\n"
                                            "Total value of all acquisitions of goods and related costs,\n"
                                            "excluding any VAT, from EU Member States to Northern Ireland.\n"
                                            "\n"
                                            "HMRC Submission Receipt\n"
                                            "-------------------------------\n"
                                            "Receipt-ID: \n"
                                            "Receipt-Timestamp: \n"
                                            "Processing Date: \n"
                                            "Payment Indicator: \n"
                                            "Form Bundle Number: \n"
                                            "Charge Reference Number: \n"
                                            "\n"
                                            "\n");
    // The name's %s comes through unchanged; the text is not treated as a format string.
    QCOMPARE(QGuiApplication::clipboard()->text(), expected);
    // The template's CR LF ends must be converted to this platform's line end.
    QVERIFY(!QGuiApplication::clipboard()->text().contains(QLatin1Char('\r')));

    // With a receipt its values fill the last six lines.
    auto withReceipt = Open(QStringLiteral("#001"));
    // The clipboard is replaced by this second copy, so endsWith checks only the "#001" text.
    withReceipt->ButtonCopy->click();
    QVERIFY(QGuiApplication::clipboard()->text().endsWith(
        QStringLiteral("Receipt-ID: 2dd537bc-4244-4ebf-bac9-96321be13cdc\n"
                       "Receipt-Timestamp: 2019-05-07T09:30:15Z\n"
                       "Processing Date: 2019-05-07T09:30:27.895Z\n"
                       "Payment Indicator: BANK\n"
                       "Form Bundle Number: 256660290587\n"
                       "Charge Reference Number: XM002610011594\n\n\n")));
  }

  // A failed request is told by the request layer; the window keeps empty boxes, offers no print
  // or copy and still shows the stored receipt.
  void failedRequestLeavesTheBoxesEmpty() {
    // answerOnce changes only the next matching request, so later tests get the normal answer
    // again.
    FHmrc->answerOnce(QStringLiteral("GET"), QStringLiteral("/organisations/vat/[^/]+/returns/.*"),
                      StandinResponse::json(404, R"({"code":"NOT_FOUND","message":"The remote endpoint has )"
                                                 R"(indicated that no data can be found"})"));
    // The REST error dialog is modal and opens during Open, so the driver must be armed before it.
    ModalDriver driver;
    driver.Click(QStringLiteral("UnhandledRESTErrorDialog"), QStringLiteral("ButtonClose"));
    auto form = Open(QStringLiteral("#001"));
    QVERIFY2(driver.Done(), qPrintable(driver.Failure()));
    // The receipt comes from the stored business, not from the failed request, so it still
    // appears.
    QCOMPARE(form->ReceiptCardPanel->currentWidget(), form->ReceiptCard);
    QCOMPARE(form->ReceiptIDLabelValue->text(), QStringLiteral("2dd537bc-4244-4ebf-bac9-96321be13cdc"));
    for (int box = 1; box <= 9; ++box)
      QCOMPARE(form->Frame_VAT100->Box(box).Amount->text(), QString());
    QVERIFY(!form->ButtonPrint->isEnabled() && !form->ButtonCopy->isEnabled());
  }

  // An answer whose box is no number cannot be shown: the error is reported and nothing can be
  // printed or copied.
  void answerWithABoxThatIsNoNumber() {
    // netVatDue 100.1 is what box 5 normally shows as "£100.10". Replacing it with the string
    // "n/a" makes the answer unreadable as a number.
    FHmrc->answerOnce(
        QStringLiteral("GET"), QStringLiteral("/organisations/vat/[^/]+/returns/.*"),
        StandinResponse::json(
            200, QByteArray(HmrcStandin::viewReturnAnswer()).replace(R"("netVatDue":100.1)", R"("netVatDue":"n/a")")));
    QString reported;
    ModalDriver driver;
    // All label texts are gathered before OK is clicked, so the report can be searched for the bad
    // value.
    driver.Then(QStringLiteral("MessageDialog"), [&reported](QWidget *w) {
      for (const QLabel *label : w->findChildren<QLabel *>())
        reported += label->text();
      FindButton(w, QStringLiteral("OK"))->click();
    });
    TVAT_ReturnViewForm form(&FOwner, QStringLiteral("01/04/2019"), QStringLiteral("30/06/2019"),
                             QStringLiteral("#001"));
    form.show();
    // Waits until the message dialog has appeared and been dismissed.
    QTRY_VERIFY(driver.Done());
    QVERIFY2(reported.contains(QStringLiteral("n/a")), qPrintable(reported));
    QVERIFY(!form.ButtonPrint->isEnabled() && !form.ButtonCopy->isEnabled());
    for (int box = 1; box <= 9; ++box)
      QCOMPARE(form.Frame_VAT100->Box(box).Amount->text(), QString());
  }

  // For "#001" the ISO processing date 2019-05-07T09:30:27.895Z prints as "Submitted: 07/05/2019".
  // For "Q2" the date "7th May 2019" is not ISO, so no Submitted line is expected.
  void printsOneA4Page_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("submitted");
    QTest::newRow("ISO processing date") << "#001"
                                         << "Submitted: 07/05/2019";
    QTest::newRow("other processing date") << "Q2" << QString();
  }
  void printsOneA4Page() {
    QFETCH(QString, key);
    QFETCH(QString, submitted);
    auto form = Open(key);
    QVERIFY(form->ButtonPrint->isEnabled());
    // Spaces in the row name become dashes, as in "return-ISO-processing-date.pdf".
    const QString pdf = FEnv.path(QStringLiteral("return-%1.pdf").arg(QTest::currentDataTag()).replace(' ', '-'));
    const QString failure = PrintThroughDialog(*form, pdf);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QVERIFY(QFile::exists(pdf));

    const QString info = Run(QStringLiteral("pdfinfo"), {pdf});
    // The return must fit on exactly one page.
    QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n"))), qPrintable(info));
    // 595 by 842 points is A4 as pdfinfo reports it.
    QVERIFY2(info.contains(QStringLiteral("Page size:       595 x 842 pts (A4)")), qPrintable(info));
    // The document title joins "VAT Return Submission. " with name and number.
    QVERIFY2(info.contains(QStringLiteral("VAT Return Submission. ") + KNameVrn), qPrintable(info));

    // -layout keeps each printed line together, and "-" sends the text to standard output.
    const QString text = Run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    QStringList expected = {QStringLiteral("01 April 2019 to 30 June 2019"), KNameVrn,
                            QStringLiteral("1 High Street, Leeds, LS1 1AA"), QStringLiteral("Reclaim")};
    expected << KShownBoxes;
    // Without a Submitted line, the "Q2" receipt's own ID and raw date must still appear.
    if (submitted.isEmpty()) {
      QVERIFY2(!text.contains(QStringLiteral("Submitted:")), qPrintable(text));
      expected << QStringLiteral("receipt-q2") << QStringLiteral("7th May 2019");
    } else {
      expected << submitted << QStringLiteral("2dd537bc-4244-4ebf-bac9-96321be13cdc")
               << QStringLiteral("2019-05-07T09:30:15Z") << QStringLiteral("256660290587")
               << QStringLiteral("XM002610011594");
    }
    for (const QString &t : expected)
      QVERIFY2(text.contains(t), qPrintable(t + QStringLiteral(" missing from:\n") + text));

    // Only the ISO row's page is saved as a sample.
    if (!ScreenshotDir().isEmpty() && !submitted.isEmpty()) {
      // QFile::copy does not overwrite, so an earlier copy is removed first.
      QFile::remove(ScreenshotDir() + QStringLiteral("/VATReturnPrinted.pdf"));
      QFile::copy(pdf, ScreenshotDir() + QStringLiteral("/VATReturnPrinted.pdf"));
      // -singlefile writes one VATReturnPrinted.png at 100 dpi beside the PDF.
      Run(QStringLiteral("pdftoppm"),
          {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("100"), QStringLiteral("-singlefile"), pdf,
           ScreenshotDir() + QStringLiteral("/VATReturnPrinted")});
    }
  }

  void guidanceAndHelpOpenTheirPages() {
    // Link keys 16 and 17 are mapped to test URLs; the clicks should open exactly these two, in
    // this order.
    ServerUrls = QStringLiteral("{\"%1\": \"https://help.example.com/guidance\", "
                                "\"%2\": \"https://help.example.com/help\"}")
                     .arg(WebLinkKey(16), WebLinkKey(17));
    // With confirmation off, a click opens the page directly, with no dialog for the test to
    // answer.
    Preferences.WebPageConfirm = false;
    // Records each URL the window asks to open instead of starting a browser.
    UrlRecorder browser;
    auto form = Open(QStringLiteral("#001"));
    QTest::mouseClick(form->Form1LabelTitleGuidance, Qt::LeftButton);
    QTest::mouseClick(form->Form1LabelTitleHelp, Qt::LeftButton);
    QCOMPARE(browser.Opened, QList<QUrl>({QUrl(QStringLiteral("https://help.example.com/guidance")),
                                          QUrl(QStringLiteral("https://help.example.com/help"))}));
    // Cleared so later tests do not resolve links to these URLs.
    ServerUrls.clear();
  }

  // Even with a file chosen, Cancel prints nothing.
  void cancellingThePrintDialogPrintsNothing() {
    // The window is opened and loaded, so printing is enabled before Cancel is tested.
    auto form = Open(QStringLiteral("#001"));
    const QString pdf = FEnv.path(QStringLiteral("cancelled.pdf"));
    ModalDriver driver;
    driver.Then(QStringLiteral("PrintDialog"), [pdf](QWidget *w) {
      if (auto *file = w->findChild<QLineEdit *>(QStringLiteral("filename")))
        file->setText(pdf);
      // Rejecting after a file name is set proves that the name alone writes nothing.
      static_cast<QDialog *>(w)->reject();
    });
    form->ButtonPrint->click();
    QVERIFY2(driver.Done(), qPrintable(driver.Failure()));
    // No file appears, so cancelling started no print job.
    QVERIFY(!QFile::exists(pdf));
    // Cancelling the dialog leaves the window open.
    QVERIFY(form->isVisible());
  }
};

// QTEST_MAIN builds the application and runs each private slot in order, with init before each
// test.
QTEST_MAIN(TestVAT_ReturnViewForm)
#include "TestVAT_ReturnViewForm.moc"
