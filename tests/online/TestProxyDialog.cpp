// The proxy dialog as a real window: it shows the stored setting, refuses "|", and stores a new
// setting only after it has carried a request through the proxy stand-in: to the vendor's stand-in,
// or, with no vendor address, to the HMRC stand-in.
#include "framework/CImage.h"
#include "framework/CPanel.h"
#include "online/CProxyDialog.h"
#include "online/CProxySettings.h"
#include "records/CShared_Global.h"
#include "records/CShared_INI.h"
#include "standins/HmrcStandin.h"
#include "standins/ProxyStandin.h"
#include "standins/VendorStandin.h"
#include "support/RestErrorRecorder.h"
#include "support/TestCertificates.h"
#include "support/TestEnv.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace {
// Looks up a child of the given type by its object name and stops the whole run with qFatal when
// none exists, so callers can use the pointer without a null check; a renamed edit in the dialog
// stops the run here rather than crashing later.
template <class T> T *Child(QWidget *AParent, const char *AName) {
  T *child = AParent->findChild<T *>(QString::fromLatin1(AName));
  if (!child)
    qFatal("no child %s", AName);
  return child;
}

// Reads the stored setting back through ReadProxySettings in the order user name, password,
// server, port, so a single QCOMPARE against a four-entry QStringList checks every field.
QStringList Stored() {
  QString u, p, s, n;
  ReadProxySettings(u, p, s, n);
  return {u, p, s, n};
}
} // namespace

class TestProxyDialog : public QObject {
  Q_OBJECT

  std::unique_ptr<TestEnv> FEnv;
  std::unique_ptr<TestCertificates> FCertificates;
  std::unique_ptr<VendorStandin> FVendor;
  // Accepts only the credentials alice and s3cret; its tunnels() count tells whether a request was
  // carried through it.
  std::unique_ptr<ProxyStandin> FProxy;

  // AValues must hold four entries, in the same order as the names below. Each edit is cleared and
  // then typed into key by key, so the edit's own input rules apply as they would to a user.
  void Fill(TProxyDialog &ADialog, const QStringList &AValues) {
    const char *names[] = {"UserNameEdit", "PasswordEdit", "ServerEdit", "PortEdit"};
    for (int i = 0; i < 4; ++i) {
      auto *edit = Child<QLineEdit>(&ADialog, names[i]);
      edit->clear();
      QTest::keyClicks(edit, AValues[i]);
    }
  }

  // Clicks Save and lets the queued close happen.
  void Save(TProxyDialog &ADialog) {
    QTest::mouseClick(ADialog.Dialog1ButtonOk, Qt::LeftButton);
    // A single pass of the event loop delivers the close, so isVisible can be checked straight
    // after Save.
    QCoreApplication::processEvents();
  }

private slots:
  void init() {
    FEnv = std::make_unique<TestEnv>();
    QVERIFY(InitAppPaths(QString(), QStringLiteral("/Vornalk")));
    FCertificates = std::make_unique<TestCertificates>();
    FVendor = std::make_unique<VendorStandin>(*FCertificates);
    FVendor->start();
    FProxy = std::make_unique<ProxyStandin>("alice", "s3cret");
    FProxy->start();
    IniWriteString(AppIniFile, "Connection", "VendorBaseURL", FVendor->baseUrl(), true);
    IniWriteString(AppIniFile, "Connection", "CACertificates", FCertificates->caFile(), true);
  }

  void cleanup() {
    FProxy.reset();
    FVendor.reset();
    FCertificates.reset();
    FEnv.reset();
  }

  // Waits for the window to be exposed, so label visibility and keyboard focus are real; the
  // password must be masked and focus must start on the user name.
  void showsTheStoredSetting() {
    WriteProxySettings("carol", "pw", "proxy.example.test", "3128");
    TProxyDialog dialog(nullptr);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Proxy"));
    QCOMPARE(dialog.Dialog1ButtonOk->text(), QStringLiteral("Save"));
    QVERIFY(!dialog.Dialog1LabelTitleGuidance->isVisible());
    QVERIFY(dialog.Dialog1LabelTitleHelp->isVisible());
    QCOMPARE(Child<QLineEdit>(&dialog, "UserNameEdit")->text(), QStringLiteral("carol"));
    QCOMPARE(Child<QLineEdit>(&dialog, "PasswordEdit")->text(), QStringLiteral("pw"));
    QCOMPARE(Child<QLineEdit>(&dialog, "PasswordEdit")->echoMode(), QLineEdit::Password);
    QCOMPARE(Child<QLineEdit>(&dialog, "ServerEdit")->text(), QStringLiteral("proxy.example.test"));
    QCOMPARE(Child<QLineEdit>(&dialog, "PortEdit")->text(), QStringLiteral("3128"));
    QCOMPARE(QApplication::focusWidget(), Child<QLineEdit>(&dialog, "UserNameEdit"));
  }

  // Each row names the edit, what is typed and what must remain: every "|" is dropped, and the
  // port edit also drops non-digits and stops at five digits, for example "80a|8" becomes "808"
  // and "1234567" becomes "12345".
  void editsRefuseTheSeparator_data() {
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");
    QTest::newRow("user name") << "UserNameEdit" << "a|b" << "ab";
    QTest::newRow("password") << "PasswordEdit" << "|x|" << "x";
    QTest::newRow("server") << "ServerEdit" << "host|8080" << "host8080";
    QTest::newRow("port takes digits only") << "PortEdit" << "80a|8" << "808";
    QTest::newRow("port at most five digits") << "PortEdit" << "1234567" << "12345";
  }

  // Typing is checked for the exact text kept; the insert afterwards only has to leave no "|"
  // behind.
  void editsRefuseTheSeparator() {
    QFETCH(QString, edit);
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    TProxyDialog dialog(nullptr);
    dialog.show();
    auto *field = Child<QLineEdit>(&dialog, edit.toLatin1().constData());
    QTest::keyClicks(field, typed);
    QCOMPARE(field->text(), kept);
    field->clear();
    field->insert(typed); // a paste is refused whole
    QVERIFY(!field->text().contains('|'));
  }

  // The first Save uses a wrong password: the proxy refuses it, one error is reported from "www
  // Vpn Connection", the dialog stays open and the old setting is untouched. The second Save uses
  // the right password: the dialog closes with result 1, the error count stays at the earlier 1,
  // exactly one tunnel is carried and the new setting is stored.
  void saveStoresOnlyAfterThePassedTest() {
    RestErrorRecorder ui;
    WriteProxySettings("old", "old", "old.example.test", "1");
    TProxyDialog dialog(nullptr);
    dialog.show();

    Fill(dialog, {"alice", "wrong", "127.0.0.1", QString::number(FProxy->port())});
    Save(dialog);
    QVERIFY(dialog.isVisible());
    QCOMPARE(ui.errors.size(), 1);
    QCOMPARE(ui.errors[0].origin, QStringLiteral("www Vpn Connection"));
    QCOMPARE(Stored(), QStringList({"old", "old", "old.example.test", "1"}));

    Fill(dialog, {"alice", "s3cret", "127.0.0.1", QString::number(FProxy->port())});
    Save(dialog);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), 1);
    QCOMPARE(ui.errors.size(), 1);
    QCOMPARE(FProxy->tunnels(), 1);
    QCOMPARE(Stored(), QStringList({"alice", "s3cret", "127.0.0.1", QString::number(FProxy->port())}));
  }

  // A blank setting is still tested when a vendor address is present: the vendor gets one direct
  // request and the proxy none, and the blanks replace the stored proxy.
  void savingEmptySettingTestsWithoutProxy() {
    RestErrorRecorder ui;
    WriteProxySettings("alice", "s3cret", "127.0.0.1", QString::number(FProxy->port()));
    TProxyDialog dialog(nullptr);
    dialog.show();
    Fill(dialog, {"", "", "", ""});
    Save(dialog);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(FProxy->tunnels(), 0);
    QCOMPARE(FVendor->requestCount(), 1);
    QCOMPARE(Stored(), QStringList({"", "", "", ""}));
  }

  void unreachableProxyKeepsTheDialogOpen() {
    RestErrorRecorder ui;
    int closedPort = 0;
    {
      ProxyStandin gone("a", "b");
      gone.start();
      closedPort = gone.port();
    }
    TProxyDialog dialog(nullptr);
    dialog.show();
    Fill(dialog, {"alice", "s3cret", "127.0.0.1", QString::number(closedPort)});
    Save(dialog);
    QVERIFY(dialog.isVisible());
    QCOMPARE(ui.errors.size(), 1);
    QCOMPARE(ui.errors[0].statusText, QStringLiteral("Vpn Connection"));
    // Reads the raw key with an empty default, which shows that nothing at all was written in this
    // test.
    QCOMPARE(IniReadString(AppIniFile, "Application", "MTDProxy", "", false), QString());
  }

  // Without a vendor address the proxy is tried on HMRC's API host: an answer there (404 for the
  // bare address) passed through the proxy, which is said; a refused proxy sends nothing to HMRC.
  void withoutVendorTheProxyIsTestedOnHMRC_data() {
    // The passes column sets every expectation below: one tunnel, one HMRC request and a closed
    // dialog when the proxy carries the request, and none of these when it refuses.
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("passes");
    QTest::newRow("proxy carries the request") << "s3cret" << true;
    QTest::newRow("proxy refuses the credentials") << "wrong" << false;
  }

  void withoutVendorTheProxyIsTestedOnHMRC() {
    QFETCH(QString, password);
    QFETCH(bool, passes);
    RestErrorRecorder ui;
    HmrcStandin hmrc(*FCertificates);
    hmrc.start();
    hmrc.writeConnectionSettings(FCertificates->caFile());
    IniWriteString(AppIniFile, "Connection", "VendorBaseURL", "", true);
    TProxyDialog dialog(nullptr);
    dialog.show();
    Fill(dialog, {"alice", password, "127.0.0.1", QString::number(FProxy->port())});
    Save(dialog);
    QCOMPARE(FVendor->requestCount(), 0);
    QCOMPARE(FProxy->tunnels(), passes ? 1 : 0);
    QCOMPARE(hmrc.requestCount(), passes ? 1 : 0);
    QCOMPARE(dialog.isVisible(), !passes);
    if (passes) {
      QCOMPARE(hmrc.lastRequest().method, QStringLiteral("GET"));
      QVERIFY(ui.errors.isEmpty());
      QCOMPARE(ui.messages.size(), 1);
      QVERIFY2(ui.messages[0].startsWith(QStringLiteral("Proxy: The proxy carried a request to HMRC")),
               qPrintable(ui.messages[0]));
      QVERIFY(ui.messages[0].contains(QStringLiteral("(HTTP 404)")));
      QCOMPARE(Stored(), QStringList({"alice", password, "127.0.0.1", QString::number(FProxy->port())}));
    } else {
      QVERIFY(ui.messages.isEmpty());
      QCOMPARE(ui.errors.size(), 1);
      QCOMPARE(ui.errors[0].origin, QStringLiteral("MTD Vpn Connection"));
      QCOMPARE(ui.errors[0].statusText, QStringLiteral("Vpn Connection"));
      QCOMPARE(IniReadString(AppIniFile, "Application", "MTDProxy", "", false), QString());
    }
  }

  // No proxy and no vendor: nothing to try, so the blank setting is stored and nothing is reported.
  void withoutVendorABlankSettingIsStoredUntested() {
    RestErrorRecorder ui;
    IniWriteString(AppIniFile, "Connection", "VendorBaseURL", "", true);
    // A working proxy is stored first, so the test shows that Save replaces it with blanks.
    WriteProxySettings("alice", "s3cret", "127.0.0.1", QString::number(FProxy->port()));
    TProxyDialog dialog(nullptr);
    dialog.show();
    Fill(dialog, {"", "", "", ""});
    Save(dialog);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(FProxy->tunnels(), 0);
    QVERIFY(ui.messages.isEmpty());
    QVERIFY(ui.errors.isEmpty());
    QCOMPARE(Stored(), QStringList({"", "", "", ""}));
  }

  // Cancel closes the dialog with result 2 and sends no test request, so nothing is stored.
  void cancelNeverStores() {
    RestErrorRecorder ui;
    TProxyDialog dialog(nullptr);
    dialog.show();
    Fill(dialog, {"alice", "s3cret", "127.0.0.1", QString::number(FProxy->port())});
    QTest::mouseClick(dialog.Dialog1ButtonCancel, Qt::LeftButton);
    QCoreApplication::processEvents();
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), 2);
    QCOMPARE(FVendor->requestCount(), 0);
    QCOMPARE(IniReadString(AppIniFile, "Application", "MTDProxy", "", false), QString());
  }

  // The information line is wider than the dialog in the program's font: it wraps, and every
  // line of it shows whole within the dialog, above the framed content.
  void informationLineFitsItsFrame() {
    TProxyDialog dialog(nullptr);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QLabel *line = dialog.Dialog1LabelInformation;
    // The label's rectangle in dialog coordinates; heightForWidth at its own width not exceeding
    // its height means the wrapped text needs no more room than the label has.
    const QRect onDialog(line->mapTo(&dialog, QPoint(0, 0)), line->size());
    QVERIFY(onDialog.left() >= 0 && onDialog.right() < dialog.width());
    QVERIFY2(line->heightForWidth(line->width()) <= line->height(),
             qPrintable(QStringLiteral("%1 > %2").arg(line->heightForWidth(line->width())).arg(line->height())));
    QVERIFY(onDialog.bottom() < dialog.Dialog1ContentPanel->mapTo(&dialog, QPoint(0, 0)).y());
  }

  void screenshot() {
    // Runs only when VORNALK_SCREENSHOT_DIR is set, creating the folder if needed; a filled
    // setting is stored first so the image shows the fields with the password masked.
    const QString dir = qEnvironmentVariable("VORNALK_SCREENSHOT_DIR");
    if (dir.isEmpty())
      QSKIP("VORNALK_SCREENSHOT_DIR not set");
    QDir().mkpath(dir);
    WriteProxySettings("alice", "s3cret", "proxy.example.test", "3128");
    TProxyDialog dialog(nullptr);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QVERIFY(dialog.grab().save(dir + QStringLiteral("/proxy-dialog.png")));
  }
};

// QTEST_MAIN creates a QApplication, which the dialog's widgets need.
QTEST_MAIN(TestProxyDialog)
#include "TestProxyDialog.moc"
