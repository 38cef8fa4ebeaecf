// The agents, businesses and taxpayers pages on a real main window: records added, amended and
// deleted through the entity dialog (answered by the modal driver), the record files in the data
// folder and the Trash, the grids and combo boxes in the store's order, and the current business.
// Connecting a record runs the real "Connect with HMRC" dialog against the HMRC stand-in.
// With VORNALK_SCREENSHOT_DIR set, the three pages and the dialog in its modes are saved as PNG.
#include "framework/CApplication.h"
#include "framework/CCombo.h"
#include "framework/CGrid.h"
#include "framework/CGuiUserInterface.h"
#include "framework/CPanel.h"
#include "mainwindow/CEntityDialog.h"
#include "mainwindow/CMainForm.h"
#include "mainwindow/CTestData_IT_BF_QuarterlyUpdates.h"
#include "online/CMTD.h"
#include "online/CMTD_OAuthDialog.h"
#include "records/CCommaText.h"
#include "records/CDataIO.h"
#include "records/CGlobal.h"
#include "standins/HmrcStandin.h"
#include "standins/HmrcStandin_IT.h"
#include "support/FileOpenCounter.h"
#include "support/ModalDriver.h"
#include "support/TestCertificates.h"
#include "support/TestEnv.h"
#include "support/UrlRecorder.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QHash>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QTest>

// Test case for the entity pages. init() gives each test slot a fresh TestEnv and settings file,
// each test builds its records before start() opens the window, and cleanup() tears everything
// down in the reverse order of building.
class TestMainForm_Entities : public QObject {
  Q_OBJECT

  std::unique_ptr<TestEnv> FEnv;
  // Set only by useHmrc, together with the next two. Tests that never call it leave all three
  // null, so addTaxPayer with AConnected and any FHmrc call need useHmrc to have run first.
  std::unique_ptr<TestCertificates> FCertificates;
  std::unique_ptr<HmrcStandin> FHmrc;
  // Constructed on *FHmrc, which is why cleanup() resets it before FHmrc.
  std::unique_ptr<HmrcIncomeTax> FIncomeTax;
  // Created by start() and registered as the application's main form; cleanup() unregisters it
  // before destroying it.
  std::unique_ptr<TMainForm> FForm;
  // Installed for the whole test case by initTestCase and removed again by cleanupTestCase, so
  // every test slot shares it.
  TGuiUserInterface FUserInterface;

  // Looks a control up by object name anywhere under the window. A missing name ends the whole run
  // through qFatal rather than failing a single test, so a renamed control is noticed at once.
  template <class T = QWidget> T *find(const char *AName) {
    T *w = FForm->findChild<T *>(QString::fromLatin1(AName));
    if (!w)
      qFatal("no control %s", AName);
    return w;
  }
  // The settings file that init() writes and useHmrc overwrites. The window reads it when start()
  // runs, so it must be written before then.
  QString iniPath() const { return FEnv->appDataPath() + QStringLiteral("/App.ini"); }

  // Records made before the window starts, in the program's own data folder.
  QString addBusiness(const QString &AName, const QString &AVrn, const QString &AAgentGUID = {}) {
    // The store works on the global DataFolder, so it is pointed at the test's data folder for the
    // write and cleared again afterwards. Records made here exist before start() runs.
    DataFolder = FEnv->appDataPath();
    TDataIO store;
    QString file;
    // The path of the written record comes back through file and is returned, so tests can read,
    // remove or compare the record file later.
    store.BusinessAdd(true, QString(), AAgentGUID, QString(), AName, QString(), AVrn, file);
    DataFolder.clear();
    return file;
  }
  // Like addBusiness, but it can also hand back the new agent's GUID, which businesses and
  // taxpayers need in order to be linked to it.
  QString addAgent(const QString &AName, const QString &AVrn, QString *AGUID = nullptr) {
    DataFolder = FEnv->appDataPath();
    TDataIO store;
    QString file;
    store.AgentAdd(true, false, true, QString(), AName, QString(), AVrn, file);
    if (AGUID)
      *AGUID = store.AgentLoad(file)->GUID();
    DataFolder.clear();
    return file;
  }
  // With AConnected, the taxpayer holds the HMRC stand-in's current pair (useHmrc first).
  QString addTaxPayer(const QString &AName, const QString &ANin, const QString &AAgentGUID = {},
                      bool AConnected = false) {
    // Same pattern as addBusiness: DataFolder is pointed at the test folder only for the store's
    // writes.
    DataFolder = FEnv->appDataPath();
    TDataIO store;
    QString file;
    store.TaxPayerAdd(true, QString(), AAgentGUID, AName, ANin, QString(), file);
    if (AConnected)
      store.OAuthTokensUpdate(TDataIO_Type::diotTaxPayer, FHmrc->accessToken(), FHmrc->refreshToken(), file);
    DataFolder.clear();
    return file;
  }
  // The HMRC stand-in (with its Income Tax routes) as the program's HMRC, and AApplication as
  // further lines of the settings file's Application section.
  void useHmrc(const QString &AApplication = {}) {
    // Built in this order because each constructor takes the object built before it by reference.
    FCertificates = std::make_unique<TestCertificates>();
    FHmrc = std::make_unique<HmrcStandin>(*FCertificates);
    FIncomeTax = std::make_unique<HmrcIncomeTax>(*FHmrc);
    FHmrc->start();
    // Replaces the whole settings file, keeping BusinessNotFound=0. AApplication is pasted between
    // that line and the Connection section, so each of its lines must end in a newline. For
    // example, "SelectedBusiness=Acme Trading\n" yields
    // "[Application]\nBusinessNotFound=0\nSelectedBusiness=Acme Trading\n[Connection]…".
    QVERIFY(
        writeFileBytes(iniPath(), QStringLiteral("[Application]\nBusinessNotFound=0\n%1[Connection]\nApiBaseURL=%2\n"
                                                 "ClientId=%3\nClientSecret=%4\nCACertificates=%5\n")
                                      .arg(AApplication, FHmrc->baseUrl(), HmrcStandin::clientId(),
                                           HmrcStandin::clientSecret(), FCertificates->caFile())
                                      .toUtf8()));
  }
  // Answers the "Connect with HMRC" dialog with HMRC's code and the "Connected with HMRC" message
  // with OK, keeping that message's text in AMessage.
  static void connectAnswers(ModalDriver &ADriver, QString &AMessage) {
    QApplication::clipboard()->setText(HmrcStandin::authorisationCode());
    // Steps are queued in order: the code dialog is filled and confirmed first, and only then is
    // the confirmation message expected.
    ADriver.Then(QStringLiteral("MTD_OAuthDialog"), [](QWidget *AWindow) {
      auto *dialog = static_cast<TMTD_OAuthDialog *>(AWindow);
      dialog->CodePaste->click();
      dialog->Dialog1ButtonOk->click();
    });
    ADriver.Then(QStringLiteral("GenericInformationDialog"), [&AMessage](QWidget *AWindow) {
      AMessage = AWindow->windowTitle().trimmed() + QLatin1Char('|') +
                 AWindow->findChild<QLabel *>(QStringLiteral("InformationLabel"))->text();
    });
    // The message's text is read by the step above before OK is pressed here.
    ADriver.Click(QStringLiteral("GenericInformationDialog"), QStringLiteral("OK"));
  }
  QStringList requestLines() const {
    QStringList lines;
    for (const StandinRequest &r : FHmrc->requests())
      lines << r.method + QLatin1Char(' ') + r.path;
    return lines;
  }
  void start() {
    // The window must be registered as the application's main form before it is shown. The test
    // then waits for it to be exposed and for Running() to turn true, and finally delivers posted
    // events so that start-up work has finished before any control is read.
    FForm = std::make_unique<TMainForm>();
    SetApplicationMainForm(FForm.get());
    FForm->show();
    QVERIFY(QTest::qWaitForWindowExposed(FForm.get()));
    QTRY_VERIFY(FForm->Running());
    flushPostedEvents();
  }

  TGrid *grid(const char *AName) { return find<TGrid>(AName); }
  // Row 0 is the header, so records start at row 1, and RowCount() - 1 is the number of records.
  // Empty() is checked first so that a grid holding no records gives an empty list.
  QStringList column(TGrid *AGrid, int ACol) {
    QStringList cells;
    if (AGrid->Empty())
      return cells;
    for (int row = 1; row < AGrid->RowCount(); ++row)
      cells << AGrid->Cells(ACol, row);
    return cells;
  }
  // Item texts in combo order, used to compare a combo with a grid column.
  QStringList comboItems(const char *AName) {
    QStringList items;
    auto *combo = find<QComboBox>(AName);
    for (int i = 0; i < combo->count(); ++i)
      items << combo->itemText(i);
    return items;
  }
  // MainForm_Menu is the window's menu; the events it posts are delivered here, before the test
  // reads the newly shown page.
  void showPage(TMainForm_Menu_Item AItem) {
    MainForm_Menu->Click(AItem);
    flushPostedEvents();
  }
  // Clicks a row's action as the user does: over it, then press (its page must be shown).
  void clickAction(TGrid *AGrid, int AAction, int ARow) {
    // Mouse events go to the viewport, so a grid on a hidden page would not receive them.
    QVERIFY(AGrid->isVisible());
    const QPoint at = AGrid->ActionRect(AAction, ARow).center();
    // A default QRect spans (0,0) to (-1,-1) and its centre works out as (0,0). A null point
    // therefore means no rectangle was found for that action and row.
    QVERIFY(!at.isNull());
    // From elsewhere first: a move to where the mouse already is reaches no one.
    QTest::mouseMove(AGrid->viewport(), QPoint(1, 1));
    QTest::mouseMove(AGrid->viewport(), at);
    // The press lands on the same point the pointer was just moved to, so the grid has already
    // seen the hover over the action.
    QTest::mouseClick(AGrid->viewport(), Qt::LeftButton, {}, at);
  }
  // Fills the dialog's fields and saves.
  static std::function<void(QWidget *)> fill(const QString &AVrn, const QString &AName, const QString &AAddress = {},
                                             int AAgentItem = -1) {
    // Captured by value, because the step runs after fill() has returned, once the dialog appears.
    return [=](QWidget *AWindow) {
      auto *dialog = static_cast<TEntityDialog *>(AWindow);
      // A hidden VRN panel means the dialog asks for a NIN instead, so AVrn goes into NinEdit
      // there.
      if (!dialog->VrnPanel->isHidden())
        dialog->VrnEdit->setText(AVrn);
      else
        dialog->NinEdit->setText(AVrn);
      dialog->NameEdit->setText(AName);
      // A null AAddress (the default {}) leaves the memo as the dialog filled it; an empty but
      // non-null string would clear it.
      if (!AAddress.isNull())
        dialog->AddressMemo->setPlainText(AAddress);
      // The default -1 keeps the agent choice the dialog opened with.
      if (AAgentItem >= 0)
        dialog->AgentCombo->setCurrentIndex(AAgentItem);
      // Ticked only where the dialog shows the enrolled panel; elsewhere the box is left alone.
      if (!dialog->EnrolledPanel->isHidden())
        dialog->EnrolledVAT->setChecked(true);
      dialog->Dialog1ButtonOk->click();
    };
  }

private slots:
  void initTestCase() { SetUserInterface(&FUserInterface); }
  void cleanupTestCase() { SetUserInterface(nullptr); }
  // BusinessNotFound=0 is the base setting for every test; addBusinessOpensOneDialog rewrites it
  // to 1 to get the Business Not Found question.
  void init() {
    FEnv = std::make_unique<TestEnv>();
    QVERIFY(writeFileBytes(iniPath(), "[Application]\nBusinessNotFound=0\n"));
  }
  void cleanup() {
    // The main form is unregistered before it is destroyed. The HMRC objects then go in the
    // reverse order of construction, and the environment goes last. DataFolder is cleared because
    // tests and the window both set it.
    SetApplicationMainForm(nullptr);
    FForm.reset();
    FIncomeTax.reset();
    FHmrc.reset();
    FCertificates.reset();
    FEnv.reset();
    DataFolder.clear();
  }

  // A choice whose record cannot be read any more (another user of a shared data folder deleted
  // it) raises inside the combo's handler: the error is shown in the program's error box and goes
  // no further, through Qt or into the caller, and the window keeps working.
  void anErrorInAChoiceIsReportedNotThrownThroughQt() {
    // Both records are read when the window starts. Removing one afterwards leaves it listed, but
    // its file can no longer be loaded.
    addBusiness(QStringLiteral("Acme Trading"), QStringLiteral("123456789"));
    const QString mercer = addBusiness(QStringLiteral("Mercer Joinery"), QStringLiteral("222222222"));
    start();
    showPage(miVATBusinesses);
    // Mercer Joinery sorts second in name order, so it is combo item 1.
    QVERIFY(QFile::remove(mercer));
    auto *combo = find<QComboBox>("MCVAT_BusinessCombo");
    QStringList shown;
    ModalDriver driver;
    driver.Then(QStringLiteral("MessageDialog"), [&shown](QWidget *AWindow) {
      for (QLabel *label : AWindow->findChildren<QLabel *>())
        shown << label->text();
      FindButton(AWindow, QStringLiteral("OK"))->click();
    });
    // setCurrentIndex alone does not emit activated, which Qt sends only for user choices, so the
    // signal is emitted by hand to run the handler.
    combo->setCurrentIndex(1);
    emit combo->activated(1); // as a choice by the user
    // Done() succeeds only once the error box has appeared and been answered.
    QVERIFY2(driver.Done(), qPrintable(driver.Failure()));
    // The error text names the missing record file's path.
    QVERIFY2(shown.join(QLatin1Char(' ')).contains(mercer), qPrintable(shown.join(QLatin1Char('|'))));
    // The other business can still be chosen.
    combo->setCurrentIndex(0);
    emit combo->activated(0);
    // Choosing item 0 after the error loads Acme Trading normally, showing the window still
    // responds to choices.
    QCOMPARE(DataIO->Business()->Name(), QStringLiteral("Acme Trading"));
  }

  // The sandbox's test-scenario combo is filled with the entity lists, so a new data folder starts
  // with no scenario chosen.
  void aNewDataFolderResetsTheTestScenario() {
    SandboxMode = true;
    // The scope guard switches the global back off even when a check returns early.
    const auto sandboxOff = qScopeGuard([] { SandboxMode = false; });
    start();
    auto *scenarios = find<QComboBox>("ComboBox1");
    // The combo is visible only because SandboxMode was set before start().
    QVERIFY(!scenarios->isHidden());
    QCOMPARE(scenarios->count(), KTestScenarioCount);
    QCOMPARE(scenarios->currentIndex(), -1);
    // A scenario is chosen first so that the reset on changing folder can be seen.
    scenarios->setCurrentIndex(5);
    const QString other = FEnv->path(QStringLiteral("Other"));
    // The new folder must exist before the data folder dialog accepts it.
    QVERIFY(QDir().mkpath(other));
    ModalDriver driver;
    driver.Then(QStringLiteral("DataFolderDialog"), [other](QWidget *AWindow) {
      AWindow->findChild<QLineEdit *>(QStringLiteral("FolderEdit"))->setText(other);
      AWindow->findChild<QPushButton *>(QStringLiteral("Dialog1ButtonOk"))->click();
    });
    // Calls the menu handler directly with no sender, which opens the data folder dialog answered
    // above.
    FForm->MCW_OptionsDataFolderClick(nullptr);
    QVERIFY2(driver.Done(), qPrintable(driver.Failure()));
    // The global now points at the new folder, confirming the change took effect before the combo
    // is checked.
    QCOMPARE(DataFolder, other);
    QCOMPARE(scenarios->count(), KTestScenarioCount);
    QCOMPARE(scenarios->currentIndex(), -1);
  }

  void businessesAddedAmendedDeletedInTheStoresOrder() {
    addBusiness(QStringLiteral("Mercer Joinery"), QStringLiteral("222222222"));
    start();
    showPage(miVATBusinesses);
    TGrid *businesses = grid("MCVAT_CB_BusinessesGrid");
    QCOMPARE(column(businesses, 0), QStringList{QStringLiteral("Mercer Joinery")});
    // The settings name no business, so none is current after start-up.
    QCOMPARE(DataIO->BusinessIndex(), -1);

    // Added from the page: the file is written, both lists rebuilt in name order, the new
    // business is the grid's row and the current business.
    {
      ModalDriver driver;
      driver.Then(QStringLiteral("EntityDialog"), [](QWidget *AWindow) {
        QCOMPARE(AWindow->windowTitle(), QStringLiteral("Add Business"));
        fill(QStringLiteral("123456789"), QStringLiteral("Acme Trading"),
             QStringLiteral("1 High Street\nLeeds"))(AWindow);
      });
      find<QPushButton>("MCVAT_CB_BusinessesAdd")->click();
      QVERIFY2(driver.Done(), qPrintable(driver.Failure()));
    }
    const QStringList names{QStringLiteral("Acme Trading"), QStringLiteral("Mercer Joinery")};
    QCOMPARE(column(businesses, 0), names);
    QCOMPARE(comboItems("MCVAT_BusinessCombo"), names);
    // Column 1 is the VAT number and column 2 the agent, which shows "None" for a business with no
    // agent.
    QCOMPARE(column(businesses, 1), (QStringList{QStringLiteral("123456789"), QStringLiteral("222222222")}));
    QCOMPARE(column(businesses, 2), (QStringList{QStringLiteral("None"), QStringLiteral("None")}));
    QCOMPARE(column(businesses, 3), (QStringList{QStringLiteral("Yes"), QStringLiteral("Yes")}));
    // The grid counts from 1 because of its header, while the store's index counts from 0: Acme
    // Trading is grid row 1 and business index 0.
    QCOMPARE(businesses->Row(), 1);
    QCOMPARE(DataIO->BusinessIndex(), 0);
    QCOMPARE(find<QComboBox>("MCVAT_BusinessCombo")->currentIndex(), 0);
    QCOMPARE(find<QLabel>("MCVAT_BusinessVrn")->text(), QStringLiteral("123456789"));
    QVERIFY(businesses->HighlightSelectedRow());
    const QString acme = DataIO->GetFileName(TDataIO_Type::diotBusiness, 0);
    const std::unique_ptr<TJson_Business> stored = DataIO->BusinessLoad(acme);
    QCOMPARE(stored->Name(), QStringLiteral("Acme Trading"));
    // The address is stored as comma text and turns back into its two lines.
    QCOMPARE(CommaTextToLines(stored->Address()),
             (QStringList{QStringLiteral("1 High Street"), QStringLiteral("Leeds")}));
    QVERIFY(QFileInfo(acme).fileName().endsWith(QLatin1String(".business")));

    // Amending the current business renames it past the other one: the lists are rebuilt, the
    // selection follows the record and its number label shows the new number.
    {
      ModalDriver driver;
      driver.Then(QStringLiteral("EntityDialog"), [](QWidget *AWindow) {
        auto *dialog = static_cast<TEntityDialog *>(AWindow);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Amend Business"));
        QCOMPARE(dialog->NameEdit->text(), QStringLiteral("Acme Trading"));
        QCOMPARE(dialog->AddressMemo->toPlainText(), QStringLiteral("1 High Street\nLeeds"));
        fill(QStringLiteral("987654321"), QStringLiteral("Zenith Acme"))(AWindow);
      });
      // Action 1 is Amend and row 1 is Acme Trading. Renamed to Zenith Acme, it sorts after Mercer
      // Joinery, so it moves to row 2 and index 1.
      clickAction(businesses, 1, 1);
      QVERIFY2(driver.Done(), qPrintable(driver.Failure()));
    }
    QCOMPARE(column(businesses, 0), (QStringList{QStringLiteral("Mercer Joinery"), QStringLiteral("Zenith Acme")}));
    QCOMPARE(comboItems("MCVAT_BusinessCombo"), column(businesses, 0));
    QCOMPARE(DataIO->BusinessIndex(), 1);
    QCOMPARE(find<QComboBox>("MCVAT_BusinessCombo")->currentText(), QStringLiteral("Zenith Acme"));
    QCOMPARE(find<QLabel>("MCVAT_BusinessVrn")->text(), QStringLiteral("987654321"));
    QCOMPARE(businesses->Row(), 2);

    // Amending another business moves the grid's row to it; the current business stays.
    {
      ModalDriver driver;
      driver.Then(QStringLiteral("EntityDialog"),
                  fill(QStringLiteral("222222222"), QStringLiteral("Mercer Joinery Ltd")));
      // Row 1 is now Mercer Joinery, which is not the current business.
      clickAction(businesses, 1, 1);
      QVERIFY2(driver.Done(), qPrintable(driver.Failure()));
    }
    // The grid's row follows the amended record, but the current business stays Zenith Acme.
    QCOMPARE(businesses->Row(), 1);
    QCOMPARE(DataIO->Business()->Name(), QStringLiteral("Zenith Acme"));
    QCOMPARE(find<QComboBox>("MCVAT_BusinessCombo")->currentText(), QStringLiteral("Zenith Acme"));

    // Cancel changes nothing; No to the delete question neither.
    const QByteArray before = readFileBytes(acme);
    {
      ModalDriver driver;
      // Escape closes the amend dialog without saving, and No answers the delete question raised
      // by action 2. Both act on row 2, the Zenith Acme record stored in the acme file.
      driver.Key(QStringLiteral("EntityDialog"), Qt::Key_Escape);
      driver.Click(QStringLiteral("GenericInformationDialog"), QStringLiteral("No"));
      clickAction(businesses, 1, 2);
      clickAction(businesses, 2, 2);
      QVERIFY2(driver.Done(), qPrintable(driver.Failure()));
    }
    // The record file is byte for byte what it was before the cancelled amend and the refused
    // delete.
    QCOMPARE(readFileBytes(acme), before);
    QCOMPARE(column(businesses, 0).size(), 2);

    // Deleting the current business: the file goes to the Trash, no business is current.
    {
      ModalDriver driver;
      driver.Then(QStringLiteral("GenericInformationDialog"), [](QWidget *AWindow) {
        QCOMPARE(AWindow->windowTitle().trimmed(), QStringLiteral("Delete Business"));
        FindButton(AWindow, QStringLiteral("Yes"))->click();
      });
      clickAction(businesses, 2, 2);
      QVERIFY2(driver.Done(), qPrintable(driver.Failure()));
    }
    QVERIFY(!QFile::exists(acme));
    // The record is moved to the Trash's files folder under dataHome, the layout of the
    // freedesktop.org Trash, keeping its file name.
    QVERIFY(QFile::exists(FEnv->dataHome() + QStringLiteral("/Trash/files/") + QFileInfo(acme).fileName()));
    QCOMPARE(column(businesses, 0), QStringList{QStringLiteral("Mercer Joinery Ltd")});
    QCOMPARE(comboItems("MCVAT_BusinessCombo"), QStringList{QStringLiteral("Mercer Joinery Ltd")});
    QCOMPARE(DataIO->BusinessIndex(), -1);
    QCOMPARE(find<QComboBox>("MCVAT_BusinessCombo")->currentIndex(), -1);
    QCOMPARE(find<QLabel>("MCVAT_BusinessVrn")->text(), QString());
    QVERIFY(!businesses->HighlightSelectedRow());
    // With no current business, the VAT period panel is disabled.
    QVERIFY(!find("MCVAT_PeriodPanel")->isEnabled());
  }

  // Filling the pages at start-up reads each record file once, when the store lists the folder:
  // the files opened grow with the records, not with businesses times agents.
  void startUpOpensEachRecordFileOnce_data() {
    QTest::addColumn<int>("agents");
    QTest::addColumn<int>("businesses");
    // Each data row gives the agents count first, then the businesses count.
    QTest::newRow("9 businesses, 3 agents") << 3 << 9;
    QTest::newRow("60 businesses, 20 agents") << 20 << 60;
  }
  void startUpOpensEachRecordFileOnce() {
    QFETCH(int, agents);
    QFETCH(int, businesses);
    // The store writes into the test's folder; DataFolder is cleared again before the window
    // starts.
    DataFolder = FEnv->appDataPath();
    QStringList guids;
    {
      TDataIO store;
      for (int i = 0; i < agents; ++i) {
        QString file;
        // Agents are named "Agent 0", "Agent 1", and so on, with no VAT number.
        store.AgentAdd(true, false, true, QString(), QStringLiteral("Agent %1").arg(i), QString(), QString(), file);
        guids << store.AgentLoad(file)->GUID();
      }
      for (int i = 0; i < businesses; ++i) {
        QString file;
        // Two-thirds linked, the last agents' clients found last when agents are searched in order.
        store.BusinessAdd(true, QString(), i % 3 == 0 ? QString() : guids[agents - 1 - i % agents], QString(),
                          QStringLiteral("Business %1").arg(i), QString(), QStringLiteral("%1").arg(100000000 + i),
                          file);
      }
      QString file;
      // The taxpayer is linked to the last agent made, "Agent agents-1".
      store.TaxPayerAdd(true, QString(), guids.last(), QStringLiteral("Jane Doe"), QStringLiteral("AB123456C"),
                        QString(), file);
    }
    DataFolder.clear();
    // Counts opens of the three record kinds from here on, so the store's writes above are not
    // counted.
    FileOpenCounter opens(FEnv->appDataPath(), {".agent", ".business", ".taxpayer"});
    start();
    // One open per record file: with 3 agents and 9 businesses, 3 + 9 + 1 = 13.
    QCOMPARE(opens.Take(), agents + businesses + 1);
    TGrid *grid = this->grid("MCVAT_CB_BusinessesGrid");
    QCOMPARE(grid->RowCount() - 1, businesses);
    for (int row = 1; row < grid->RowCount(); ++row) {
      // Recovers the business index from its VAT number, whatever the grid's row order is.
      const int i = grid->Cells(1, row).toInt() - 100000000;
      QCOMPARE(grid->Cells(2, row), i % 3 == 0 ? QStringLiteral("None") : QStringLiteral("Agent %1").arg(agents - 1 - i % agents));
    }
    QCOMPARE(this->grid("MCIT_CTP_TaxPayersGrid")->Cells(2, 1), QStringLiteral("Agent %1").arg(agents - 1));
    QCOMPARE(this->grid("MCO_CA_AgentsGrid")->RowCount() - 1, agents);
  }

  void agentsLinkedToBusinessesAndTaxpayers() {
    QString guid;
    const QString agentFile = addAgent(QStringLiteral("Brook Accountants"), QStringLiteral("555555555"), &guid);
    addBusiness(QStringLiteral("Acme Trading"), QStringLiteral("123456789"), guid);
    // A GUID that matches no agent is shown as "None", as with no agent at all.
    addBusiness(QStringLiteral("Orphan Ltd"), QStringLiteral("111111111"), QStringLiteral("{no-such-agent}"));
    start();
    TGrid *agents = grid("MCO_CA_AgentsGrid");
    TGrid *businesses = grid("MCVAT_CB_BusinessesGrid");
    QCOMPARE(column(agents, 0), QStringList{QStringLiteral("Brook Accountants")});
    // Column 2 follows the agent's EnrolledIT, as agentAddedFromItsPage shows; an agent added
    // through addAgent shows "No" there.
    QCOMPARE(column(agents, 2), QStringList{QStringLiteral("No")});
    QCOMPARE(column(agents, 3), QStringList{QStringLiteral("Yes")});
    QCOMPARE(column(businesses, 2), (QStringList{QStringLiteral("Brook Accountants"), QStringLiteral("None")}));

    // A taxpayer added with the agent chosen in the dialog's agent list.
    {
      ModalDriver driver;
      driver.Then(QStringLiteral("EntityDialog"), [](QWidget *AWindow) {
        auto *dialog = static_cast<TEntityDialog *>(AWindow);
        // The agent list starts with a blank item for no agent, so the first agent is item 1, and
        // fill() picks it with index 1.
        QCOMPARE(dialog->AgentCombo->count(), 2);
        QCOMPARE(dialog->AgentCombo->itemText(0), QString());
        QCOMPARE(dialog->AgentCombo->itemText(1), QStringLiteral("Brook Accountants"));
        fill(QStringLiteral("AB123456C"), QStringLiteral("Jane Doe"), {}, 1)(AWindow);
      });
      find<QPushButton>("MCIT_CTP_TaxPayersAdd")->click();
      QVERIFY2(driver.Done(), qPrintable(driver.Failure()));
    }
    TGrid *taxPayers = grid("MCIT_CTP_TaxPayersGrid");
    QCOMPARE(column(taxPayers, 0), QStringList{QStringLiteral("Jane Doe")});
    QCOMPARE(column(taxPayers, 1), QStringList{QStringLiteral("AB123456C")});
    QCOMPARE(column(taxPayers, 2), QStringList{QStringLiteral("Brook Accountants")});
    QCOMPARE(DataIO->TaxPayerIndex(), 0);
    QCOMPARE(DataIO->TaxPayer()->AgentGUID(), guid);
    QCOMPARE(comboItems("MCIT_TaxPayerCombo"), QStringList{QStringLiteral("Jane Doe")});

    // The amend dialog shows the business's agent; amending the agent's name refills every list.
    {
      ModalDriver driver;
      driver.Then(QStringLiteral("EntityDialog"), [](QWidget *AWindow) {
        auto *dialog = static_cast<TEntityDialog *>(AWindow);
        QCOMPARE(dialog->AgentCombo->currentIndex(), 1);
        // AgentComboIndex() counts agents without the blank item: combo item 1 is agent 0.
        QCOMPARE(dialog->AgentComboIndex(), 0);
        dialog->Dialog1ButtonCancel->click();
      });
      // Calling the grid action directly does not need the page to be shown, unlike clickAction;
      // action 1 opens the amend dialog and Cancel closes it.
      FForm->BusinessesGridAction(businesses, 1, 1);
      // The agents page must be visible for clickAction to reach its grid.
      showPage(miOptionsAgents);
      driver.Then(QStringLiteral("EntityDialog"), [](QWidget *AWindow) {
        auto *dialog = static_cast<TEntityDialog *>(AWindow);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Amend Agent"));
        // The stored agent's VAT enrolment is loaded into the amend dialog.
        QVERIFY(dialog->EnrolledVAT->isChecked());
        dialog->NameEdit->setText(QStringLiteral("Abbey Accountants"));
        dialog->Dialog1ButtonOk->click();
      });
      clickAction(agents, 1, 1);
      QVERIFY2(driver.Done(), qPrintable(driver.Failure()));
    }
    QCOMPARE(column(businesses, 2), (QStringList{QStringLiteral("Abbey Accountants"), QStringLiteral("None")}));
    QCOMPARE(column(taxPayers, 2), QStringList{QStringLiteral("Abbey Accountants")});
    // Renaming the agent refills the taxpayer list without changing which taxpayer is current.
    QCOMPARE(DataIO->TaxPayerIndex(), 0); // the current taxpayer stays

    // Deleting the agent (after its own warning) leaves its clients with "None".
    {
      ModalDriver driver;
      driver.Then(QStringLiteral("GenericInformationDialog"), [](QWidget *AWindow) {
        QCOMPARE(AWindow->windowTitle().trimmed(), QStringLiteral("Delete Agent"));
        FindButton(AWindow, QStringLiteral("Yes"))->click();
      });
      // Action 2 is Delete, answered Yes after checking the warning's title.
      clickAction(agents, 2, 1);
      QVERIFY2(driver.Done(), qPrintable(driver.Failure()));
    }
    QVERIFY(!QFile::exists(agentFile));
    // With its only agent gone, the grid is empty and disabled.
    QVERIFY(agents->Empty());
    QVERIFY(!agents->isEnabled());
    QCOMPARE(column(businesses, 2), (QStringList{QStringLiteral("None"), QStringLiteral("None")}));
    QCOMPARE(column(taxPayers, 2), QStringList{QStringLiteral("None")});
    // The actions of an empty grid do nothing.
    FForm->AgentsGridAction(agents, 1, 1);
  }

  void agentAddedFromItsPage() {
    addAgent(QStringLiteral("Brook Accountants"), QStringLiteral("555555555"));
    start();
    showPage(miOptionsAgents);
    ModalDriver driver;
    driver.Then(QStringLiteral("EntityDialog"), [](QWidget *AWindow) {
      auto *dialog = static_cast<TEntityDialog *>(AWindow);
      QCOMPARE(dialog->windowTitle(), QStringLiteral("Add Agent"));
      dialog->NameEdit->setText(QStringLiteral("Abbey Tax Agents"));
      dialog->AddressMemo->setPlainText(QStringLiteral("2 Low Road\nYork"));
      dialog->NotesMemo->setPlainText(QStringLiteral("Partner, Ann"));
      // Clicked near the left edge, where the check box's indicator sits, as a user would tick it.
      QTest::mouseClick(dialog->EnrolledIT, Qt::LeftButton, {}, QPoint(4, dialog->EnrolledIT->height() / 2));
      dialog->ActiveCombo->setCurrentIndex(0);
      dialog->Dialog1ButtonOk->click(); // an agent needs no VAT registration number
    });
    find<QPushButton>("MCO_CA_AgentsAdd")->click();
    QVERIFY2(driver.Done(), qPrintable(driver.Failure()));
    TGrid *agents = grid("MCO_CA_AgentsGrid");
    // Abbey Tax Agents sorts before Brook Accountants, so the new agent is row 1 and store index
    // 0.
    QCOMPARE(column(agents, 0), (QStringList{QStringLiteral("Abbey Tax Agents"), QStringLiteral("Brook Accountants")}));
    QCOMPARE(agents->Row(), 1);
    QCOMPARE(column(agents, 2), (QStringList{QStringLiteral("Yes"), QStringLiteral("No")}));
    QCOMPARE(column(agents, 3), (QStringList{QStringLiteral("No"), QStringLiteral("Yes")}));
    QCOMPARE(column(agents, 4), (QStringList{QStringLiteral("No"), QStringLiteral("Yes")}));
    // Index 0 is the new agent, again because of name order.
    const std::unique_ptr<TJson_Agent> stored = DataIO->AgentLoad(DataIO->GetFileName(TDataIO_Type::diotAgent, 0));
    QCOMPARE(stored->Name(), QStringLiteral("Abbey Tax Agents"));
    QCOMPARE(stored->Vrn(), QString());
    QVERIFY(stored->EnrolledIT() && !stored->EnrolledVAT() && !stored->Active());
    QCOMPARE(CommaTextToLines(stored->Address()), (QStringList{QStringLiteral("2 Low Road"), QStringLiteral("York")}));
    // Notes containing a comma survive the comma text as a single line.
    QCOMPARE(CommaTextToLines(stored->Notes()), QStringList{QStringLiteral("Partner, Ann")});
    QVERIFY(!stored->GUID().isEmpty());
  }

  void failedMoveToTheTrashIsReported() {
    // The file went away behind the program's back: it cannot be moved, and the user is told.
    const QString file = addBusiness(QStringLiteral("Acme Trading"), QStringLiteral("123456789"));
    start();
    // Removed after start-up, so the business is still listed but its file cannot be moved.
    QVERIFY(QFile::remove(file));
    ModalDriver driver;
    // Yes answers the delete question; the failure message is expected after it.
    driver.Click(QStringLiteral("GenericInformationDialog"), QStringLiteral("Yes"));
    driver.Then(QStringLiteral("MessageDialog"), [&file](QWidget *AWindow) {
      bool named = false;
      for (QLabel *label : AWindow->findChildren<QLabel *>())
        named = named || label->text().contains(QStringLiteral("Unable to move %1 to the Trash.").arg(file));
      QVERIFY(named);
      FindButton(AWindow, QStringLiteral("OK"))->click();
    });
    // Action 2, Delete, on row 1, the only business.
    FForm->BusinessesGridAction(grid("MCVAT_CB_BusinessesGrid"), 2, 1);
    QVERIFY2(driver.Done(), qPrintable(driver.Failure()));
    // Even though the move failed, the business is gone from the grid and the combo.
    QVERIFY(grid("MCVAT_CB_BusinessesGrid")->Empty());
    QCOMPARE(find<QComboBox>("MCVAT_BusinessCombo")->count(), 0);
  }

  void addBusinessOpensOneDialog() {
    // With no business, the quick action both opens the Add dialog and goes to the businesses
    // page, whose Business Not Found question must not open a second dialog.
    QVERIFY(writeFileBytes(iniPath(), "[Application]\nBusinessNotFound=1\n"));
    start();
    ModalDriver driver(1500);
    driver.Then(QStringLiteral("EntityDialog"), [this](QWidget *AWindow) {
      // The posted page change has been delivered inside the dialog's loop.
      QTRY_COMPARE(find<QStackedWidget>("MCVAT_CardPanel")->currentWidget()->objectName(),
                   QStringLiteral("MCVAT_CardBusinesses"));
      QCoreApplication::processEvents();
      // The add dialog is still the active modal window, so no second dialog was opened on top of
      // it.
      QCOMPARE(QApplication::activeModalWidget(), AWindow);
      fill(QStringLiteral("123456789"), QStringLiteral("Acme Trading"))(AWindow);
    });
    auto *link = FForm->findChild<TLinkLabel *>(QStringLiteral("MCW_QuickActionsAddBusiness"));
    // Pressed near the left end of the link, vertically centred, so the press falls on the link's
    // text.
    QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(2, link->height() / 2));
    flushPostedEvents();
    QVERIFY2(driver.Done(), qPrintable(driver.Failure()));
    // Exactly one dialog was seen, and it was answered with a single saved business.
    QCOMPARE(driver.Seen().size(), 1);
    QCOMPARE(DataIO->BusinessList().size(), size_t(1));
  }

  void connectStoresTheTokensWhereTheRecordTakesThem_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("agentsFile");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("testRequest");
    // Kept as ints because the data column is declared as int; the test turns them back into
    // TDataIO_Type.
    const int agent = int(TDataIO_Type::diotAgent), business = int(TDataIO_Type::diotBusiness),
              taxPayer = int(TDataIO_Type::diotTaxPayer);
    // A name that ends with a full stop ends the message with it: never two.
    const QString agentText = QStringLiteral("Vornalk has connected with HMRC for all taxpayers and businesses \n"
                                             "associated with the agent, %1");
    QTest::newRow("business with its agent") << business << "Acme Trading" << true << agentText.arg("Brook & Co.")
                                             << "GET /organisations/vat/123456789/obligations";
    QTest::newRow("business without agent")
        << business << "Mercer Joinery" << false << "Vornalk has connected with HMRC for the business, Mercer Joinery."
        << "GET /organisations/vat/222222222/obligations";
    QTest::newRow("business whose agent is gone") << business << "Orphan Ltd" << false << agentText.arg("None.")
                                                  << "GET /organisations/vat/111111111/obligations";
    QTest::newRow("taxpayer without agent")
        << taxPayer << "Jane Doe Jr." << false << "Vornalk has connected with HMRC for the taxpayer, Jane Doe Jr."
        << "GET /obligations/details/AB123456C/crystallisation";
    QTest::newRow("taxpayer with its agent") << taxPayer << "John Smith" << true << agentText.arg("Brook & Co.")
                                             << "GET /obligations/details/CD654321A/crystallisation";
    // An agent's connection makes no test request after the token exchange, so the row expects no
    // second request.
    QTest::newRow("agent") << agent << "Brook & Co." << true << agentText.arg("Brook & Co.") << "";
  }

  void connectStoresTheTokensWhereTheRecordTakesThem() {
    QFETCH(int, type);
    QFETCH(QString, name);
    QFETCH(bool, agentsFile);
    QFETCH(QString, message);
    QFETCH(QString, testRequest);
    QString guid;
    const QString agentFile = addAgent(QStringLiteral("Brook & Co."), QStringLiteral("555555555"), &guid);
    // Record name to file path, so every record file can be searched for the new tokens
    // afterwards.
    const QHash<QString, QString> files{
        {QStringLiteral("Acme Trading"),
         addBusiness(QStringLiteral("Acme Trading"), QStringLiteral("123456789"), guid)},
        {QStringLiteral("Mercer Joinery"), addBusiness(QStringLiteral("Mercer Joinery"), QStringLiteral("222222222"))},
        {QStringLiteral("Orphan Ltd"),
         addBusiness(QStringLiteral("Orphan Ltd"), QStringLiteral("111111111"), QStringLiteral("{no-such-agent}"))},
        {QStringLiteral("Jane Doe Jr."), addTaxPayer(QStringLiteral("Jane Doe Jr."), QStringLiteral("AB123456C"))},
        {QStringLiteral("John Smith"), addTaxPayer(QStringLiteral("John Smith"), QStringLiteral("CD654321A"), guid)},
        {QStringLiteral("Brook & Co."), agentFile}};
    // Another business is the current one: the connection is tested with the row's own number.
    useHmrc(QStringLiteral("ImportedVornalkVAT=1\nSelectedBusiness=Mercer Joinery\n"));
    start();
    QCOMPARE(DataIO->Business()->Name(), QStringLiteral("Mercer Joinery"));
    // Requests made while starting are dropped, so only the connection's own requests are
    // compared.
    FHmrc->clearRequests();

    UrlRecorder browser;
    ModalDriver driver;
    QString told;
    connectAnswers(driver, told);
    const TDataIO_Type kind = TDataIO_Type(type);
    // The grid is chosen by record kind: agents, businesses or taxpayers.
    TGrid *entities = grid(kind == TDataIO_Type::diotAgent      ? "MCO_CA_AgentsGrid"
                           : kind == TDataIO_Type::diotBusiness ? "MCVAT_CB_BusinessesGrid"
                                                                : "MCIT_CTP_TaxPayersGrid");
    // A name not in the grid gives indexOf -1, hence row 0, which the next check rejects.
    // Otherwise the list index plus 1 skips the header row.
    const int row = int(column(entities, 0).indexOf(name)) + 1;
    QVERIFY(row > 0);
    // Action 0 is Connect on all three grids.
    if (kind == TDataIO_Type::diotAgent)
      FForm->AgentsGridAction(entities, 0, row);
    else if (kind == TDataIO_Type::diotBusiness)
      FForm->BusinessesGridAction(entities, 0, row);
    else
      FForm->TaxPayersGridAction(entities, 0, row);
    QVERIFY2(driver.Done(), qPrintable(driver.Failure()));

    QCOMPARE(told, QStringLiteral("Connected with HMRC|") + message);
    QStringList expected{QStringLiteral("POST /oauth/token")};
    if (!testRequest.isEmpty())
      expected << testRequest;
    // The token exchange always comes first, followed by the row's own test request when it has
    // one.
    QCOMPARE(requestLines(), expected);
    // The new pair is in exactly one file: the agent's when the record has one, else its own.
    const QString stored = agentsFile ? agentFile : files.value(name);
    for (const QString &file : files) {
      const QByteArray bytes = readFileBytes(file);
      // Each file contains the access token exactly when it is the expected one, and the same
      // holds for the refresh token.
      QVERIFY2(bytes.contains(FHmrc->accessToken().toUtf8()) == (file == stored), qPrintable(file));
      QVERIFY2(bytes.contains(FHmrc->refreshToken().toUtf8()) == (file == stored), qPrintable(file));
    }
    // The current business kept its own (empty) tokens, and nothing was refreshed or reselected.
    QCOMPARE(DataIO->Business()->Name(), QStringLiteral("Mercer Joinery"));
    // For the Mercer Joinery row the connected record is the current business, so its tokens are
    // not checked to be empty.
    if (name != QLatin1String("Mercer Joinery"))
      QVERIFY(DataIO->OAuthToken(TMTD_Type::mtdVAT, TDataIO_Token::diotAccess).isEmpty());
  }

  void cancelledConnectionStoresNothing() {
    const QString file = addBusiness(QStringLiteral("Acme Trading"), QStringLiteral("123456789"));
    useHmrc();
    start();
    const QByteArray before = readFileBytes(file);
    UrlRecorder browser;
    ModalDriver driver;
    // Cancel on the code dialog ends the connection before any request is made.
    driver.Click(QStringLiteral("MTD_OAuthDialog"), QStringLiteral("Cancel"));
    // Action 0, Connect, on Acme Trading in row 1.
    FForm->BusinessesGridAction(grid("MCVAT_CB_BusinessesGrid"), 0, 1);
    QVERIFY2(driver.Done(), qPrintable(driver.Failure()));
    // Only the code dialog was seen; no confirmation message followed.
    QCOMPARE(driver.Seen().size(), 1); // no "Connected with HMRC"
    QCOMPARE(readFileBytes(file), before);
    QCOMPARE(FHmrc->requestCount(), 0);
  }

  void notConnectedAnsweredYesConnectsTheCurrentBusinessAndRefreshes() {
    QString guid;
    const QString agentFile = addAgent(QStringLiteral("Brook Accountants"), QStringLiteral("555555555"), &guid);
    addBusiness(QStringLiteral("Acme Trading"), QStringLiteral("123456789"), guid);
    addBusiness(QStringLiteral("Mercer Joinery"), QStringLiteral("222222222"));
    useHmrc(QStringLiteral("ImportedVornalkVAT=1\nSelectedBusiness=Acme Trading\n"));
    start();
    // Drops start-up requests, so the list below starts with the token exchange.
    FHmrc->clearRequests();

    // The obligations page finds no tokens and asks; Yes connects the business (through its
    // agent) and, once connected, the page asks HMRC again with the new pair.
    UrlRecorder browser;
    ModalDriver driver;
    QString notConnected, told;
    // This reads the question's text, the next step answers Yes, and then connectAnswers handles
    // the code dialog and the confirmation, in that order.
    driver.Then(QStringLiteral("GenericInformationDialog"), [&notConnected](QWidget *AWindow) {
      notConnected = AWindow->windowTitle().trimmed() + QLatin1Char('|') +
                     AWindow->findChild<QLabel *>(QStringLiteral("InformationLabel"))->text();
    });
    driver.Click(QStringLiteral("GenericInformationDialog"), QStringLiteral("Yes"));
    connectAnswers(driver, told);
    // Showing the obligations page with no tokens stored raises the Not Connected question.
    showPage(miVATObligations);
    flushPostedEvents();
    QVERIFY2(driver.Done(), qPrintable(driver.Failure()));
    QVERIFY2(notConnected.startsWith(QStringLiteral("Not Connected with HMRC|")), qPrintable(notConnected));
    QVERIFY2(notConnected.contains(QStringLiteral("business, Acme Trading")), qPrintable(notConnected));
    QVERIFY2(told.contains(QStringLiteral("agent, Brook Accountants.")), qPrintable(told));

    const QList<StandinRequest> requests = FHmrc->requests();
    // The order is the token exchange, the connection test, then the page's open and fulfilled
    // requests.
    QCOMPARE(requestLines(), (QStringList{QStringLiteral("POST /oauth/token"),
                                          QStringLiteral("GET /organisations/vat/123456789/obligations"),
                                          QStringLiteral("GET /organisations/vat/123456789/obligations"),
                                          QStringLiteral("GET /organisations/vat/123456789/obligations")}));
    // The connection test looks six months back; the page's own two requests follow it.
    QCOMPARE(requests[1].queryValue(QStringLiteral("from")), QDate::currentDate().addMonths(-6).toString(Qt::ISODate));
    // The page asks for open obligations (O) first, then fulfilled ones (F).
    QCOMPARE(requests[2].queryValue(QStringLiteral("status")), QStringLiteral("O"));
    QCOMPARE(requests[3].queryValue(QStringLiteral("status")), QStringLiteral("F"));
    // All three GETs carry the new access token as a Bearer header.
    for (int i = 1; i < 4; ++i)
      QCOMPARE(requests[i].header(QStringLiteral("Authorization")), QStringLiteral("Bearer ") + FHmrc->accessToken());
    // Acme Trading is linked to Brook Accountants, so the pair went into the agent's file.
    QVERIFY(readFileBytes(agentFile).contains(FHmrc->accessToken().toUtf8()));
    // The fulfilled grid is filled from the page's second request.
    QVERIFY(!find<TGrid>("MCVAT_CO_FulfilledGrid")->Empty());
  }

  void selectionsRestoredAtStartUp() {
    // Names match without regard to letter case; restoring refreshes no page.
    // (Selecting a taxpayer asks HMRC for its tax due: it holds a working pair.)
    useHmrc(QStringLiteral("ImportedVornalkVAT=1\nSelectedBusiness=MERCER joinery\nSelectedTaxpayer=john smith\n"
                           "SelectedMenuItem=%1\n")
                .arg(int(miVATBusinesses)));
    addBusiness(QStringLiteral("Acme Trading"), QStringLiteral("123456789"));
    addBusiness(QStringLiteral("Mercer Joinery"), QStringLiteral("222222222"));
    addTaxPayer(QStringLiteral("Jane Doe"), QStringLiteral("AB123456C"));
    addTaxPayer(QStringLiteral("John Smith"), QStringLiteral("CD654321A"), {}, true);
    start();
    QCOMPARE(find<QComboBox>("MCVAT_BusinessCombo")->currentText(), QStringLiteral("Mercer Joinery"));
    QCOMPARE(DataIO->Business()->Name(), QStringLiteral("Mercer Joinery"));
    QCOMPARE(find<QLabel>("MCVAT_BusinessVrn")->text(), QStringLiteral("222222222"));
    // Mercer Joinery is second in name order, so it is grid row 2.
    QCOMPARE(grid("MCVAT_CB_BusinessesGrid")->Row(), 2);
    QVERIFY(grid("MCVAT_CB_BusinessesGrid")->HighlightSelectedRow());
    QCOMPARE(find<QComboBox>("MCIT_TaxPayerCombo")->currentText(), QStringLiteral("John Smith"));
    QCOMPARE(DataIO->TaxPayer()->Name(), QStringLiteral("John Smith"));
    QCOMPARE(find<QLabel>("MCIT_TaxPayerNin")->text(), QStringLiteral("CD654321A"));
    QCOMPARE(grid("MCIT_CTP_TaxPayersGrid")->Row(), 2);
    QCOMPARE(find<QStackedWidget>("MCVAT_CardPanel")->currentWidget()->objectName(),
             QStringLiteral("MCVAT_CardBusinesses"));
    // Restoring the business asked HMRC for no VAT obligations.
    QVERIFY(requestLines().filter(QStringLiteral("/organisations/vat/")).isEmpty());
  }

  // Choosing the current record again in its combo changes nothing: no page is cleared, nothing is
  // asked of HMRC. In the grid, a move with the keys changes the current record, also while the
  // pointer rests on a row's action (only a press on the action leaves it alone).
  void selectionsChangeOnlyForAnotherRecord() {
    useHmrc(QStringLiteral("ImportedVornalkVAT=1\nSelectedBusiness=Acme Trading\nSelectedTaxpayer=Jane Doe\n"));
    addBusiness(QStringLiteral("Acme Trading"), QStringLiteral("123456789"));
    addBusiness(QStringLiteral("Mercer Joinery"), QStringLiteral("222222222"));
    addTaxPayer(QStringLiteral("Jane Doe"), QStringLiteral("AB123456C"), {}, true);
    start();
    // Gives the current business a working pair, so the obligations page can fetch and fill its
    // grid.
    DataIO->OAuthTokensUpdate(TMTD_Type::mtdVAT, FHmrc->accessToken(), FHmrc->refreshToken());
    showPage(miVATObligations);
    TGrid *fulfilled = grid("MCVAT_CO_FulfilledGrid");
    QVERIFY(!fulfilled->Empty());
    // From here on, any request would come from the repeated choices below.
    FHmrc->clearRequests();

    auto *businessCombo = find<QComboBox>("MCVAT_BusinessCombo");
    // Activating the item that is already current must cost nothing: no request, and the page is
    // not cleared.
    emit businessCombo->activated(businessCombo->currentIndex());
    auto *taxPayerCombo = find<QComboBox>("MCIT_TaxPayerCombo");
    emit taxPayerCombo->activated(taxPayerCombo->currentIndex());
    flushPostedEvents();
    QCOMPARE(requestLines(), QStringList());
    QVERIFY(!fulfilled->Empty());
    QCOMPARE(DataIO->Business()->Name(), QStringLiteral("Acme Trading"));

    showPage(miVATBusinesses);
    TGrid *businesses = grid("MCVAT_CB_BusinessesGrid");
    QCOMPARE(businesses->Row(), 1);
    // Moved in from a corner first, so the pointer really arrives over row 1's action 1.
    QTest::mouseMove(businesses->viewport(), QPoint(1, 1));
    QTest::mouseMove(businesses->viewport(), businesses->ActionRect(1, 1).center());
    QCOMPARE(businesses->HoveredAction(), 1);
    businesses->setFocus();
    // The key press moves to row 2 although the pointer still rests on an action.
    QTest::keyClick(businesses, Qt::Key_Down);
    QCOMPARE(businesses->Row(), 2);
    QCOMPARE(DataIO->Business()->Name(), QStringLiteral("Mercer Joinery"));
    QCOMPARE(businessCombo->currentText(), QStringLiteral("Mercer Joinery"));
    QCOMPARE(find<QLabel>("MCVAT_BusinessVrn")->text(), QStringLiteral("222222222"));
    // Changing the current business cleared the obligations page.
    QVERIFY(fulfilled->Empty());
  }

  void currentTaxpayerAmendedThenDeleted() {
    useHmrc(QStringLiteral("ImportedVornalkVAT=1\nSelectedTaxpayer=Jane Doe\n"));
    const QString file = addTaxPayer(QStringLiteral("Jane Doe"), QStringLiteral("AB123456C"), {}, true);
    start();
    QCOMPARE(find<QLabel>("MCIT_TaxPayerNin")->text(), QStringLiteral("AB123456C"));
    ModalDriver driver;
    // The taxpayer dialog hides the VRN panel, so fill() writes the new number into NinEdit.
    driver.Then(QStringLiteral("EntityDialog"), fill(QStringLiteral("ZZ999999Z"), QStringLiteral("Jane Doe")));
    // Action 1, Amend, on row 1, the only taxpayer.
    FForm->TaxPayersGridAction(grid("MCIT_CTP_TaxPayersGrid"), 1, 1);
    QVERIFY2(driver.Done(), qPrintable(driver.Failure()));
    QCOMPARE(DataIO->TaxPayer()->Nin(), QStringLiteral("ZZ999999Z"));
    QCOMPARE(find<QLabel>("MCIT_TaxPayerNin")->text(), QStringLiteral("ZZ999999Z"));

    // Deleted: the file goes to the Trash and no taxpayer is current any more.
    driver.Click(QStringLiteral("GenericInformationDialog"), QStringLiteral("Yes"));
    FForm->TaxPayersGridAction(grid("MCIT_CTP_TaxPayersGrid"), 2, 1);
    QVERIFY2(driver.Done(), qPrintable(driver.Failure()));
    QVERIFY(!QFile::exists(file));
    QVERIFY(QFile::exists(FEnv->dataHome() + QStringLiteral("/Trash/files/") + QFileInfo(file).fileName()));
    QVERIFY(grid("MCIT_CTP_TaxPayersGrid")->Empty());
    QCOMPARE(DataIO->TaxPayerIndex(), -1);
    QCOMPARE(find<QComboBox>("MCIT_TaxPayerCombo")->count(), 0);
    QCOMPARE(find<QLabel>("MCIT_TaxPayerNin")->text(), QString());
    QVERIFY(!grid("MCIT_CTP_TaxPayersGrid")->HighlightSelectedRow());
  }

  void checkConnectedNeedsBothTokens_data() {
    QTest::addColumn<QString>("access");
    QTest::addColumn<QString>("refresh");
    QTest::addColumn<bool>("connected");
    // Each row gives the access token, the refresh token and the expected result; only the fourth
    // has both.
    QTest::newRow("none") << ""
                          << "" << false;
    QTest::newRow("access only") << "a"
                                 << "" << false;
    QTest::newRow("refresh only") << ""
                                  << "r" << false;
    QTest::newRow("both") << "a"
                          << "r" << true;
  }

  void checkConnectedNeedsBothTokens() {
    QFETCH(QString, access);
    QFETCH(QString, refresh);
    QFETCH(bool, connected);
    addBusiness(QStringLiteral("Acme Trading"), QStringLiteral("123456789"));
    QVERIFY(writeFileBytes(iniPath(), "[Application]\nBusinessNotFound=0\nImportedVornalkVAT=1\n"
                                      "SelectedBusiness=Acme Trading\n"));
    start();
    // The pair is set for the current business after start-up, so the check sees exactly these
    // values.
    DataIO->OAuthTokensUpdate(TMTD_Type::mtdVAT, access, refresh);
    {
      // Without asking nothing is shown (a question would be closed, and seen, here).
      ModalDriver driver(300);
      // If a question appeared despite not asking, it would be closed here and recorded, so the
      // test cannot hang on it.
      driver.CloseBox(QStringLiteral("GenericInformationDialog"));
      // With false, only the result is returned and no question is shown.
      QCOMPARE(FForm->CheckConnected(TMTD_Type::mtdVAT, false), connected);
      QVERIFY(driver.Seen().isEmpty());
    }
    ModalDriver driver;
    if (!connected)
      driver.Click(QStringLiteral("GenericInformationDialog"), QStringLiteral("No"));
    QCOMPARE(FForm->CheckConnected(TMTD_Type::mtdVAT, true), connected);
    QVERIFY2(driver.Done(), qPrintable(driver.Failure()));
    QCOMPARE(driver.Seen().size(), connected ? 0 : 1);
    // Answered No, nothing is posted: no "Connect with HMRC" follows.
    flushPostedEvents();
    // After posted events are delivered, the count is still one, so no connect dialog was posted
    // after the No.
    QVERIFY2(driver.Done(), qPrintable(driver.Failure()));
    QCOMPARE(driver.Seen().size(), connected ? 0 : 1);
  }

  void screenshots() {
    const QString dir = qEnvironmentVariable("VORNALK_SCREENSHOT_DIR");
    if (dir.isEmpty())
      QSKIP("VORNALK_SCREENSHOT_DIR not set");
    QDir().mkpath(dir);
    QString guid;
    addAgent(QStringLiteral("Brook Accountants"), QStringLiteral("555555555"), &guid);
    // An agent with no VAT number, so the agents page shows both kinds.
    addAgent(QStringLiteral("Abbey Tax Agents"), QString());
    addBusiness(QStringLiteral("Acme Trading Ltd"), QStringLiteral("123456789"), guid);
    addBusiness(QStringLiteral("Mercer Joinery"), QStringLiteral("222222222"));
    {
      DataFolder = FEnv->appDataPath();
      TDataIO store;
      QString file;
      store.TaxPayerAdd(true, QString(), guid, QStringLiteral("Jane Doe"), QStringLiteral("AB123456C"), QString(),
                        file);
      store.TaxPayerAdd(false, QString(), QString(), QStringLiteral("John Smith"), QStringLiteral("CD654321A"),
                        QString(), file);
      DataFolder.clear();
    }
    start();
    // Business 0 is chosen as a user would choose it, so the businesses page shows a current
    // business.
    find<QComboBox>("MCVAT_BusinessCombo")->setCurrentIndex(0);
    emit find<QComboBox>("MCVAT_BusinessCombo")->activated(0);
    MainForm_Menu->Click(miVATBusinesses);
    flushPostedEvents();
    QVERIFY(FForm->grab().save(dir + QStringLiteral("/entities-businesses.png")));
    MainForm_Menu->Click(miOptionsAgents);
    flushPostedEvents();
    QVERIFY(FForm->grab().save(dir + QStringLiteral("/entities-agents.png")));
    // The Income Tax card is opened directly and then switched to its taxpayers page.
    FForm->ShowMainCard(find("MainCardIT"), QStringLiteral("Income_Tax_Green"), QStringLiteral("Income Tax"));
    find<QStackedWidget>("MCIT_CardPanel")->setCurrentWidget(find("MCIT_CardTaxPayers"));
    QVERIFY(FForm->grab().save(dir + QStringLiteral("/entities-taxpayers.png")));

    // Six dialogs are saved: add and amend, each for an agent, a business and a taxpayer.
    for (TEntityDialog_IO io : {TEntityDialog_IO::edioAdd, TEntityDialog_IO::edioAmend})
      for (TDataIO_Type type : {TDataIO_Type::diotAgent, TDataIO_Type::diotBusiness, TDataIO_Type::diotTaxPayer}) {
        TEntityDialog dialog(FForm.get(), io, type);
        if (io == TEntityDialog_IO::edioAmend) {
          // Both number fields are filled, since only the one for that kind of record is shown.
          dialog.VrnEdit->setText(QStringLiteral("123456789"));
          dialog.NinEdit->setText(QStringLiteral("AB123456C"));
          dialog.NameEdit->setText(QStringLiteral("Acme Trading Ltd"));
          dialog.AddressMemo->setPlainText(QStringLiteral("1 High Street\nLeeds\nLS1 1AA"));
          // Index 2 is the second agent, because item 0 is the blank entry.
          dialog.AgentCombo->setCurrentIndex(2);
          dialog.EnrolledVAT->setChecked(true);
        }
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QVERIFY(dialog.grab().save(
            dir + QStringLiteral("/entity-dialog-%1-%2.png").arg(EntityDialogIOName(io), DataIOTypeName(type))));
        dialog.close();
      }
    // In the sandbox an addition offers Create; a found proof-of-check reference shows beside Lookup.
    SandboxMode = true;
    {
      // In the sandbox an addition offers Create, so the add dialog for a business is shot again.
      TEntityDialog dialog(FForm.get(), TEntityDialog_IO::edioAdd, TDataIO_Type::diotBusiness);
      dialog.VrnEdit->setText(QStringLiteral("123456789"));
      // Filled by hand, so the proof-of-check reference appears beside Lookup in the picture.
      dialog.VrnPOCR->setText(QStringLiteral("VATC-1234-5678-9012"));
      dialog.AgentCombo->setCurrentIndex(2);
      dialog.show();
      QVERIFY(QTest::qWaitForWindowExposed(&dialog));
      QVERIFY(dialog.grab().save(dir + QStringLiteral("/entity-dialog-Add-Business-sandbox.png")));
    }
    SandboxMode = false;
  }
};

// Creates the application object and runs the test slots in the order they are declared.
QTEST_MAIN(TestMainForm_Entities)
#include "TestMainForm_Entities.moc"
