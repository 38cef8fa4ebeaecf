// The entity dialog as the user meets it: the panels of each kind and mode, the checks on Save
// with their messages (answered by the modal driver), the enrolment boxes, and the VAT-number
// lookup and proof-of-check reference against the HMRC stand-in over real HTTPS.
#include "framework/CCombo.h"
#include "framework/CGuiUserInterface.h"
#include "framework/CImage.h"
#include "framework/CPanel.h"
#include "mainwindow/CEntityDialog.h"
#include "records/CDataIO.h"
#include "records/CGlobal.h"
#include "records/CShared_Global.h"
#include "records/CShared_INI.h"
#include "standins/HmrcStandin.h"
#include "support/ModalDriver.h"
#include "support/TestCertificates.h"
#include "support/TestEnv.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

// Shared state for the test functions below. initTestCase starts one HmrcStandin server over
// HTTPS, points the connection settings at it and writes two agents into a fresh records folder.
// Each test function then builds its own TEntityDialog against that state, and cleanupTestCase
// takes the user interface and DataIO down again.
class TestEntityDialog : public QObject {
  Q_OBJECT

  TestEnv FEnv;
  // Declared before FHmrc, so FCerts is constructed first and destroyed last; initTestCase builds
  // FHmrc from it.
  TestCertificates FCerts;
  std::unique_ptr<HmrcStandin> FHmrc;
  // initTestCase installs this as the user interface. The dialog's refusals and lookup errors
  // therefore come up as real windows (GenericInformationDialog, UnhandledRESTErrorDialog) that
  // ModalDriver can see and answer.
  TGuiUserInterface FUI;
  // These receive the files AgentAdd writes. The first agent has the VAT number 555555555 and the
  // second has none. In the agent combo they follow the empty item 0 as items 1 and 2, the indices
  // lookupAndProofOfCheck chooses.
  QString FAgentWithVrn, FAgentWithout;

  // Writes one key of the Connection section of AppIniFile; initTestCase calls it only after
  // InitAppPaths has succeeded.
  static void SetConnection(const QString &AKey, const QString &AValue) {
    IniWriteString(AppIniFile, QStringLiteral("Connection"), AKey, AValue, false);
  }

private slots:
  // InitAppPaths must succeed first. The server is started before its baseUrl is read, and the
  // settings then name its client credentials, base URL and the CA file from FCerts, so the
  // dialog's lookups reach it over HTTPS.
  void initTestCase() {
    QVERIFY(InitAppPaths(QString(), QStringLiteral("/Vornalk")));
    FHmrc = std::make_unique<HmrcStandin>(FCerts);
    FHmrc->start();
    SetConnection(QStringLiteral("ClientId"), HmrcStandin::clientId());
    SetConnection(QStringLiteral("ClientSecret"), HmrcStandin::clientSecret());
    SetConnection(QStringLiteral("ApiBaseURL"), FHmrc->baseUrl());
    SetConnection(QStringLiteral("CACertificates"), FCerts.caFile());
    // The folder must exist before TDataIO writes the agent records into it.
    DataFolder = FEnv.path(QStringLiteral("records"));
    QVERIFY(QDir().mkpath(DataFolder));
    DataIO = new TDataIO;
    QString file;
    DataIO->AgentAdd(true, false, true, QString(), QStringLiteral("Brook Accountants"), QString(),
                     QStringLiteral("555555555"), FAgentWithVrn);
    DataIO->AgentAdd(true, true, false, QString(), QStringLiteral("Carter Agents"), QString(), QString(),
                     FAgentWithout);
    // Set last, once the records exist; cleanupTestCase clears it again before DataIO is deleted.
    SetUserInterface(&FUI);
  }
  // The user interface is unset before FUI goes away with the test object; FHmrc is left for that
  // destruction.
  void cleanupTestCase() {
    SetUserInterface(nullptr);
    delete DataIO;
    DataIO = nullptr;
  }

  // io and kind travel as int and are cast back to TEntityDialog_IO and TDataIO_Type in
  // kindsAndModes. hidden lists the object names that must be hidden for that row; every other
  // named widget must be shown.
  void kindsAndModes_data() {
    QTest::addColumn<int>("io");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("information");
    QTest::addColumn<QStringList>("hidden");
    const int add = int(TEntityDialog_IO::edioAdd), amend = int(TEntityDialog_IO::edioAmend);
    const int agent = int(TDataIO_Type::diotAgent), business = int(TDataIO_Type::diotBusiness),
              taxPayer = int(TDataIO_Type::diotTaxPayer);
    // An agent gets neither NinPanel, AgentPanel nor VrnPOCR. Among these rows only amend business
    // keeps AgentPanel, so only that row exercises the agent combo.
    QTest::newRow("add agent") << add << agent << "Add Agent"
                               << "Specify details of an agent" << QStringList{"NinPanel", "AgentPanel", "VrnPOCR"};
    QTest::newRow("amend business") << amend << business << "Amend Business"
                                    << "Specify details of a business you want to submit VAT for"
                                    << QStringList{"NinPanel", "EnrolledPanel"};
    QTest::newRow("add taxpayer") << add << taxPayer << "Add Taxpayer"
                                  << "Specify details of a taxpayer you want to submit Income Tax for"
                                  << QStringList{"VrnPanel", "EnrolledPanel"};
  }

  void kindsAndModes() {
    QFETCH(int, io);
    QFETCH(int, kind);
    QFETCH(QString, title);
    QFETCH(QString, information);
    QFETCH(QStringList, hidden);
    TEntityDialog dialog(nullptr, TEntityDialog_IO(io), TDataIO_Type(kind));
    QCOMPARE(dialog.windowTitle(), title);
    QCOMPARE(dialog.Dialog1LabelTitle->text(), title);
    QCOMPARE(dialog.Dialog1LabelInformation->text(), information);
    // The details caption is the title without its first word: Add Agent gives Agent Details and
    // Amend Business gives Business Details.
    QCOMPARE(dialog.Dialog1ContentDetailsLabel->text(),
             title.section(QLatin1Char(' '), 1) + QStringLiteral(" Details"));
    QCOMPARE(dialog.Dialog1ButtonOk->text(), QStringLiteral("Save"));
    QVERIFY(dialog.Dialog1LabelTitleGuidance->isHidden());
    // Outside the sandbox there is no Create button.
    QVERIFY(dialog.ButtonCreate->isHidden());
    // shrink adds the height plus 8 of each hidden widget whose name ends in Panel; VrnPOCR is
    // checked for visibility but never counted. For add agent, hidden NinPanel and AgentPanel of,
    // say, 30 and 40 pixels give 86, so the dialog must be 533 high.
    int shrink = 0;
    for (const char *name : {"VrnPanel", "NinPanel", "NamePanel", "AddressPanel", "NotesPanel", "AgentPanel",
                             "EnrolledPanel", "ActivePanel", "VrnPOCR"}) {
      QWidget *w = dialog.findChild<QWidget *>(QString::fromLatin1(name));
      QVERIFY2(w, name);
      QCOMPARE(w->isHidden(), hidden.contains(QString::fromLatin1(name)));
      if (w->isHidden() && QByteArray(name).endsWith("Panel"))
        shrink += w->height() + 8;
    }
    // Every caption fits its label, whatever the font, and the fields line up.
    int fieldsAt = -1;
    // Only captions count here: children whose object name ends in Label and that show text. Each
    // must fit its text in the current font, and all must share the first caption's width, which
    // fieldsAt carries from one label to the next.
    for (QLabel *label : dialog.Dialog1ContentDetailsPanel->findChildren<QLabel *>()) {
      if (!label->objectName().endsWith(QLatin1String("Label")) || label->text().isEmpty())
        continue;
      QVERIFY2(label->fontMetrics().horizontalAdvance(label->text()) <= label->width(), qPrintable(label->text()));
      QVERIFY(fieldsAt < 0 || label->width() == fieldsAt);
      fieldsAt = label->width();
    }
    // Fails if no caption was found, which would otherwise let the loop above pass without
    // checking anything.
    QVERIFY(fieldsAt > 0);
    QCOMPARE(dialog.size(), QSize(618, 619 - shrink));
    QCOMPARE(dialog.ActiveCombo->currentText(), QStringLiteral("Yes"));
    // The combo holds an empty item plus the two agents. AgentComboIndex is the agent index one
    // below the combo index: item 2 gives 1, and the starting state gives -1.
    if (!dialog.AgentPanel->isHidden()) {
      QCOMPARE(dialog.AgentCombo->count(), 3);
      QCOMPARE(dialog.AgentComboIndex(), -1);
      dialog.AgentCombo->setCurrentIndex(2);
      QCOMPARE(dialog.AgentComboIndex(), 1);
    }
    // The hints come from the store by mode and kind.
    QVERIFY(!dialog.NameEdit->toolTip().isEmpty());
    QVERIFY(!dialog.Dialog1ButtonOk->toolTip().isEmpty());
  }

  // Each row fills the number and name of a new entity of one kind, ticks or clears EnrolledIT and
  // presses Save. It then expects either the dialog to close as saved (message empty) or a message
  // window of the named kind whose trimmed caption is message.
  void saveChecks_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("enrolled");
    QTest::addColumn<QString>("message"); // the caption of the refusal; empty: saved
    QTest::addColumn<QString>("window");
    const int agent = int(TDataIO_Type::diotAgent), business = int(TDataIO_Type::diotBusiness),
              taxPayer = int(TDataIO_Type::diotTaxPayer);
    // The rows pin the rules for each kind. An agent may go without a number but needs an enrolled
    // service. A VAT number of 8 digits is refused, while 9 and 12 are accepted. A name of blanks
    // counts as missing. A National Insurance number of 7 characters is refused and one of 9 is
    // accepted.
    QTest::newRow("agent without number") << agent << ""
                                          << "Brook" << true << ""
                                          << "GenericInformationDialog";
    QTest::newRow("agent not enrolled") << agent << ""
                                        << "Brook" << false << "Missing Enrolled HMRC Service"
                                        << "GenericInformationDialog";
    QTest::newRow("agent with 8 digits") << agent << "12345678"
                                         << "Brook" << true << "Invalid VAT Registration Number"
                                         << "GenericInformationDialog";
    QTest::newRow("business without number") << business << ""
                                             << "Acme" << false << "Missing VAT Registration Number"
                                             << "GenericInformationDialog";
    QTest::newRow("business with 8 digits") << business << "12345678"
                                            << "Acme" << false << "Invalid VAT Registration Number"
                                            << "GenericInformationDialog";
    QTest::newRow("business with 12 digits") << business << "123456789012"
                                             << "Acme" << false << ""
                                             << "GenericInformationDialog";
    QTest::newRow("business name of blanks") << business << "123456789"
                                             << "   " << false << "Missing Name"
                                             << "GenericInformationDialog";
    QTest::newRow("taxpayer without number") << taxPayer << ""
                                             << "Jane" << false << "Missing National Insurance Number"
                                             << "GenericInformationDialog";
    QTest::newRow("taxpayer short number") << taxPayer << "AB12345"
                                           << "Jane" << false << "Invalid National Insurance Number"
                                           << "GenericInformationDialog";
    QTest::newRow("taxpayer") << taxPayer << "AB123456C"
                              << "Jane" << false << ""
                              << "GenericInformationDialog";
  }

  void saveChecks() {
    QFETCH(int, kind);
    QFETCH(QString, number);
    QFETCH(QString, name);
    QFETCH(bool, enrolled);
    QFETCH(QString, message);
    QFETCH(QString, window);
    TEntityDialog dialog(nullptr, TEntityDialog_IO::edioAdd, TDataIO_Type(kind));
    (dialog.VrnPanel->isHidden() ? dialog.NinEdit : dialog.VrnEdit)->setText(number);
    dialog.NameEdit->setText(name);
    dialog.EnrolledIT->setChecked(enrolled);
    // The driver's steps run in order as windows open. It first presses Save on the entity dialog.
    // On a refusal it then closes the message and cancels the entity dialog, which must still be
    // open.
    ModalDriver driver;
    driver.Click(QStringLiteral("EntityDialog"), QStringLiteral("Dialog1ButtonOk"));
    if (!message.isEmpty()) {
      driver.Then(window, [](QWidget *AWindow) { AWindow->close(); });
      driver.Then(QStringLiteral("EntityDialog"), [](QWidget *AWindow) {
        // Still open, with what the user typed.
        static_cast<TEntityDialog *>(AWindow)->Dialog1ButtonCancel->click();
      });
    }
    // exec returns 1 when Save closes the dialog and 2 when it is cancelled. Done fails if any
    // step the driver was given never ran.
    const int result = dialog.exec();
    QVERIFY2(driver.Done(), qPrintable(driver.Failure()));
    QCOMPARE(result, message.isEmpty() ? 1 : 2);
    if (!message.isEmpty()) {
      // Seen holds one entry per window the driver dealt with: the entity dialog, the message,
      // then the entity dialog again. The middle entry is the refusal's caption.
      QCOMPARE(driver.Seen().size(), 3);
      QCOMPARE(driver.Seen().at(1).trimmed(), message);
    }
  }

  // Escape closes the add-business dialog as cancelled, although its empty number would be refused
  // on Save. The driver meets only the dialog itself, so no message was shown.
  void escapeCancelsWithoutChecks() {
    TEntityDialog dialog(nullptr, TEntityDialog_IO::edioAdd, TDataIO_Type::diotBusiness);
    ModalDriver driver;
    driver.Key(QStringLiteral("EntityDialog"), Qt::Key_Escape);
    QCOMPARE(dialog.exec(), 2);
    QVERIFY2(driver.Done(), qPrintable(driver.Failure()));
    QCOMPARE(driver.Seen().size(), 1);
  }

  // Clicking IT while VAT is checked clears VAT, and clicking a checked IT clears it again. At
  // most one box is checked and none at all is allowed, which a QButtonGroup in exclusive mode
  // would not permit.
  void enrolmentBoxesExcludeEachOther() {
    TEntityDialog dialog(nullptr, TEntityDialog_IO::edioAdd, TDataIO_Type::diotAgent);
    dialog.EnrolledVAT->click();
    dialog.EnrolledIT->click();
    QVERIFY(dialog.EnrolledIT->isChecked());
    QVERIFY(!dialog.EnrolledVAT->isChecked());
    dialog.EnrolledIT->click();
    QVERIFY(!dialog.EnrolledIT->isChecked());
    QVERIFY(!dialog.EnrolledVAT->isChecked());
  }

  // Shown rather than run with exec, so the test can click and read fields between steps.
  // VrnLookup stays disabled while VrnEdit is empty.
  void lookupAndProofOfCheck() {
    TEntityDialog dialog(nullptr, TEntityDialog_IO::edioAdd, TDataIO_Type::diotBusiness);
    dialog.show();
    QVERIFY(!dialog.VrnLookup->isEnabled());
    dialog.VrnEdit->setText(QStringLiteral("123456789"));
    QVERIFY(dialog.VrnLookup->isEnabled());
    // Preset so the lookup has to replace the address rather than fill an empty field.
    dialog.AddressMemo->setPlainText(QStringLiteral("old address"));
    // Emptied so requests() holds only what the lookup sends: a token request first and the lookup
    // itself last.
    FHmrc->clearRequests();

    // Without an agent: name and address from HMRC, no reference. The check goes out on an
    // application token.
    dialog.VrnLookup->click();
    QCOMPARE(dialog.NameEdit->text(), QStringLiteral("Credite Sberger Donal Inc."));
    QCOMPARE(dialog.AddressMemo->toPlainText(),
             QStringLiteral("131B Barton Hamlet\nUpper Wick\nShropshire\nSW4D 8GH\nGB"));
    QCOMPARE(dialog.VrnPOCR->text(), QString());
    QStringList asked;
    for (const StandinRequest &r : FHmrc->requests())
      asked << r.method + QLatin1Char(' ') + r.path;
    QCOMPARE(asked.last(), QStringLiteral("GET /organisations/vat/check-vat-number/lookup/123456789"));
    QVERIFY(asked.first().startsWith(QLatin1String("POST /oauth/token")));

    // Choosing an agent with a number fetches the reference for it; another number empties it.
    dialog.AgentCombo->setCurrentIndex(1);
    // QComboBox::setCurrentIndex does not emit activated, which is what the dialog reacts to, so
    // the test emits it as a user's choice would.
    emit dialog.AgentCombo->activated(1);
    // The reference comes back for the chosen agent, and the request path ends with the business's
    // number followed by the agent's 555555555.
    QCOMPARE(dialog.VrnPOCR->text(), QStringLiteral("333-333-333"));
    QCOMPARE(FHmrc->lastRequest().path,
             QStringLiteral("/organisations/vat/check-vat-number/lookup/123456789/555555555"));
    // The empty item and an agent without a number keep it.
    for (int item : {0, 2}) {
      // Neither the empty item nor the agent without a number sends a request, so the last
      // reference stays.
      dialog.AgentCombo->setCurrentIndex(item);
      emit dialog.AgentCombo->activated(item);
      QCOMPARE(dialog.VrnPOCR->text(), QStringLiteral("333-333-333"));
    }
    // Editing the number drops the reference, since it was fetched for the old number.
    dialog.VrnEdit->setText(QStringLiteral("123456780"));
    QCOMPARE(dialog.VrnPOCR->text(), QString());

    // A number HMRC does not know: no reference and no message when an agent is chosen...
    dialog.VrnEdit->setText(HmrcStandin::unknownVrn());
    {
      // This driver has no steps; an empty Seen after the choice shows that no window opened.
      ModalDriver driver(1500);
      dialog.AgentCombo->setCurrentIndex(1);
      emit dialog.AgentCombo->activated(1);
      QCOMPARE(dialog.VrnPOCR->text(), QString());
      QVERIFY(driver.Seen().isEmpty());
    }
    // ... and "Not Found" after the request layer's own report on Lookup; the fields stay.
    {
      // Two windows are expected in turn. The request layer's error window is closed, then the Not
      // Found message is answered with its Ok button.
      ModalDriver driver;
      driver.Then(QStringLiteral("UnhandledRESTErrorDialog"), [](QWidget *AWindow) { AWindow->close(); });
      driver.Then(QStringLiteral("GenericInformationDialog"), [](QWidget *AWindow) {
        QCOMPARE(AWindow->windowTitle().trimmed(), QStringLiteral("Not Found"));
        FindButton(AWindow, QStringLiteral("Ok"))->click();
      });
      dialog.VrnLookup->click();
      QVERIFY2(driver.Done(), qPrintable(driver.Failure()));
    }
    // The failed lookup leaves the name from the first lookup in place.
    QCOMPARE(dialog.NameEdit->text(), QStringLiteral("Credite Sberger Donal Inc."));
    QCOMPARE(dialog.VrnPOCR->text(), QString());

    // A lookup HMRC refuses for another reason (here the Accept version) says nothing about the
    // number: the request's error alone, no "Not Found".
    dialog.VrnEdit->setText(QStringLiteral("123456780"));
    // Only the next GET whose path matches the pattern gets the 406 answer; later lookups are
    // answered as usual.
    FHmrc->answerOnce(
        QStringLiteral("GET"), QStringLiteral("/organisations/vat/check-vat-number/lookup/.*"),
        StandinResponse::json(
            406, R"({"code":"ACCEPT_HEADER_INVALID","message":"The accept header is missing or invalid"})"));
    {
      ModalDriver driver(1500);
      driver.Then(QStringLiteral("UnhandledRESTErrorDialog"), [](QWidget *AWindow) { AWindow->close(); });
      dialog.VrnLookup->click();
      QVERIFY2(driver.Done(), qPrintable(driver.Failure()));
      // Exactly one window appears, the request error, with no Not Found after it.
      QCOMPARE(driver.Seen().size(), 1);
    }

    // Eight digits: the number's own message, no request.
    dialog.VrnEdit->setText(QStringLiteral("12345678"));
    // A number of 8 digits is refused before anything is sent: the request list was just emptied,
    // and nothing arrives in it.
    FHmrc->clearRequests();
    {
      ModalDriver driver;
      driver.Then(QStringLiteral("GenericInformationDialog"), [](QWidget *AWindow) {
        QCOMPARE(AWindow->windowTitle().trimmed(), QStringLiteral("Invalid VAT Registration Number"));
        AWindow->close();
      });
      dialog.VrnLookup->click();
      QVERIFY2(driver.Done(), qPrintable(driver.Failure()));
    }
    QCOMPARE(FHmrc->requestCount(), 0);
  }
};

// QTEST_MAIN supplies main with an application object. The moc include is needed because the
// Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(TestEntityDialog)
#include "TestEntityDialog.moc"
