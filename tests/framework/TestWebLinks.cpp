// Help and guidance links: link ids to keys to addresses, the WebPageConfirm question, the forced
// open, and only absolute http and https addresses with a host ever handed to the browser.
#include "framework/CWebLinks.h"

#include "framework/CShared_Window.h"
#include "records/CGlobal.h"
#include "records/CPreferences.h"
#include "records/CShared_Types.h"
#include "support/ModalDriver.h"
#include "support/UrlRecorder.h"

#include <QTest>

namespace {
// This is the object name of the message box that the driver waits for and answers.
const QString KBox = QStringLiteral("GenericInformationDialog");
}

class TestWebLinks : public QObject {
  Q_OBJECT
  UrlRecorder FBrowser;

private slots:
  // This runs before each test function and before each data row. Preferences and ServerUrls are
  // shared by the whole program, so a value left by one row would otherwise change the next.
  void init() {
    FBrowser.Opened.clear();
    Preferences.WebPageConfirm = false;
    ServerUrls.clear();
  }

  void onlyWebAddressesAreOpened_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("opened");
    QTest::newRow("https") << "https://www.gov.uk/guidance/vat" << true;
    QTest::newRow("http with port and query") << "http://help.example.com:8080/a?b=c" << true;
    QTest::newRow("scheme in capitals") << "HTTPS://EXAMPLE.COM/" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("relative") << "help/page.html" << false;
    // A scheme and a path with an empty host are refused.
    QTest::newRow("no host") << "https:///etc/passwd" << false;
    QTest::newRow("local file") << "file:///etc/passwd" << false;
    QTest::newRow("bare path") << "/usr/bin/xterm" << false;
    QTest::newRow("javascript") << "javascript:alert(1)" << false;
    QTest::newRow("other scheme") << "vornalk://update" << false;
    QTest::newRow("ftp") << "ftp://example.com/file" << false;
    QTest::newRow("mail") << "mailto:someone@example.com" << false;
    // A blank inside the host makes the address invalid even though its scheme is accepted.
    QTest::newRow("blank inside the host") << "https://exa mple.com/" << false;
  }
  void onlyWebAddressesAreOpened() {
    QFETCH(QString, address);
    QFETCH(bool, opened);
    // Each address is tried unforced and then forced, with confirmation off from init. An accepted
    // address is therefore opened twice and a refused one never, which shows that forcing does not
    // get past the address check.
    for (bool force : {false, true})
      OpenWebPage(nullptr, address, force);
    QCOMPARE(FBrowser.Opened.size(), opened ? 2 : 0);
    if (opened)
      QCOMPARE(FBrowser.Opened.first(), QUrl(address));
  }

  void confirmationIsAskedUnlessForced_data() {
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<bool>("force");
    QTest::addColumn<QString>("answer"); // empty: no question expected
    QTest::addColumn<bool>("opened");
    QTest::newRow("no confirmation wanted") << false << false << "" << true;
    QTest::newRow("answered Yes") << true << false << "Yes" << true;
    QTest::newRow("answered No") << true << false << "No" << false;
    QTest::newRow("closed with the close box") << true << false << "CloseBox" << false;
    QTest::newRow("forced: no question") << true << true << "" << true;
  }
  void confirmationIsAskedUnlessForced() {
    QFETCH(bool, confirm);
    QFETCH(bool, force);
    QFETCH(QString, answer);
    QFETCH(bool, opened);
    Preferences.WebPageConfirm = confirm;
    ModalDriver driver;
    // CloseBox ends the question with the window's close box; any other non-empty answer is
    // clicked as a button.
    if (answer == QLatin1String("CloseBox"))
      driver.CloseBox(KBox);
    else if (!answer.isEmpty())
      driver.Click(KBox, answer);
    OpenWebPage(nullptr, QStringLiteral("https://example.com/help"), force);
    QVERIFY2(driver.Done(), qPrintable(driver.Failure()));
    // A question titled " Open Web Page in Browser" is expected exactly when an answer is queued,
    // so with confirmation off or force set, no box may appear.
    QCOMPARE(driver.Seen(), answer.isEmpty() ? QStringList() : QStringList{" Open Web Page in Browser"});
    QCOMPARE(FBrowser.Opened.size(), opened ? 1 : 0);
  }

  void linkIdsOpenTheirKeysPages_data() {
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("opened");
    QTest::newRow("0 connecting_with_hmrc") << 0 << "https://example.com/connecting_with_hmrc";
    QTest::newRow("41 preferences, key stored in capitals") << 41 << "https://example.com/PREFERENCES";
    QTest::newRow("50 hmrc_online_services") << 50 << "https://example.com/hmrc_online_services";
    QTest::newRow("19 and 21 share a key") << 21 << "https://example.com/vat_account_information";
    QTest::newRow("7 has no key") << 7 << "";
    QTest::newRow("38 has no key") << 38 << "";
    QTest::newRow("51 is beyond the table") << 51 << "";
    QTest::newRow("255") << 255 << "";
    QTest::newRow("key missing from the table") << 40 << "";
    QTest::newRow("unsafe address in the table") << 39 << "";
  }
  void linkIdsOpenTheirKeysPages() {
    QFETCH(int, id);
    QFETCH(QString, opened);
    // The table is a JSON object from link key to address. Row 41 finds "PREFERENCES" only if the
    // key written in capitals is matched as stored.
    ServerUrls = QStringLiteral(
        "{\"connecting_with_hmrc\": \"https://example.com/connecting_with_hmrc\", \"PREFERENCES\": "
        "\"https://example.com/PREFERENCES\", \"hmrc_online_services\": \"https://example.com/hmrc_online_services\", "
        "\"vat_account_information\": \"https://example.com/vat_account_information\", \"data_files\": "
        "\"file:///home\"}");
    // With confirmation on, an id that opens nothing asks nothing either.
    Preferences.WebPageConfirm = true;
    ModalDriver driver;
    // For rows that open nothing, no answer is queued, so no question may appear either.
    if (!opened.isEmpty())
      driver.Click(KBox, QStringLiteral("Yes"));
    OpenWebLink(nullptr, id);
    QVERIFY2(driver.Done(), qPrintable(driver.Failure()));
    // The compare is of the whole list, so exactly one address must have been opened.
    QCOMPARE(FBrowser.Opened, opened.isEmpty() ? QList<QUrl>() : QList<QUrl>{QUrl(opened)});
  }

  void emptyOrBrokenLinkTables() {
    // ServerUrls was emptied by init.
    OpenWebLink(nullptr, 41); // empty table: nothing happens
    ServerUrls = QStringLiteral("not json");
    OpenWebLink(nullptr, 41);
    QVERIFY(FBrowser.Opened.isEmpty());
    // A table that is JSON but not an object is an error for the window whose link was clicked.
    ServerUrls = QStringLiteral("[\"https://example.com\"]");
    // The exception passes out of OpenWebLink to the caller instead of being swallowed like the
    // invalid text above.
    QVERIFY_THROWS_EXCEPTION(EConvertError, OpenWebLink(nullptr, 41));
  }
};

QTEST_MAIN(TestWebLinks)
#include "TestWebLinks.moc"
