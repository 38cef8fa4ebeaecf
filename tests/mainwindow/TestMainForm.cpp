// The main window as the user sees it: a real window on the offscreen platform, its pages reached
// through the side menu and the link labels, its proportional layout and its disabled sections.
// With VORNALK_SCREENSHOT_DIR set, the first page of each section is saved there as PNG.
#include "framework/CApplication.h"
#include "framework/CGuiUserInterface.h"
#include "mainwindow/CMainForm.h"
#include "online/CWWW_Vornalk.h"
#include "records/CDataIO.h"
#include "records/CGlobal.h"
#include "records/CShared_Global.h"
#include "standins/HmrcStandin.h"
#include "standins/VendorStandin.h"
#include "support/ModalDriver.h"
#include "support/TestCertificates.h"
#include "support/TestEnv.h"
#include "support/UrlRecorder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>

#include <QApplication>
#include <QDir>
#include <QHelpEvent>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QTest>

#include <atomic>

// Each test function gets a clean machine. init makes a fresh TestEnv and settings file and,
// except for the startUp tests, starts a new TMainForm; cleanup destroys both. The helpers look
// controls up by object name and read which page of the main and VAT stacks is current.
class TestMainForm : public QObject {
  Q_OBJECT

  std::unique_ptr<TestEnv> FEnv;
  // Declared after FEnv, so on destruction the window goes first; cleanup resets the two in that
  // same order.
  std::unique_ptr<TMainForm> FForm;

  // Looks a control up by object name among the window's descendants. A missing name stops the run
  // with qFatal instead of returning null, so callers use the result directly.
  template <class T = QWidget> T *find(const char *AName) {
    T *w = FForm->findChild<T *>(QString::fromLatin1(AName));
    if (!w)
      qFatal("no control %s", AName);
    return w;
  }
  QString mainCard() { return find<QStackedWidget>("MainCardPanel")->currentWidget()->objectName(); }
  QString vatCard() { return find<QStackedWidget>("MCVAT_CardPanel")->currentWidget()->objectName(); }
  // Running is polled until the start-up has finished. Posted events are then flushed, so work the
  // start-up queued has been handled before the test goes on.
  void waitRunning() {
    QTRY_VERIFY(FForm->Running());
    flushPostedEvents();
  }
  // The settings file the program reads when it starts. Tests write it before start() and read it
  // after a close.
  QString iniPath() const { return FEnv->appDataPath() + QStringLiteral("/App.ini"); }
  // Shows the window, then waits for it to be exposed and for its start-up to end.
  void start() {
    FForm = std::make_unique<TMainForm>();
    FForm->show();
    QVERIFY(QTest::qWaitForWindowExposed(FForm.get()));
    waitRunning();
  }

private slots:
  // Each test starts on a clean machine; the Business Not Found question is switched off except
  // where a test asks for it.
  void init() {
    // The settings file holds only BusinessNotFound=0, so the missing-business question never
    // interrupts navigation. Tests that need other settings write the file again, which replaces
    // this content.
    FEnv = std::make_unique<TestEnv>();
    QVERIFY(writeFileBytes(iniPath(), "[Application]\nBusinessNotFound=0\n"));
    if (QByteArray(QTest::currentTestFunction()).startsWith("startUp"))
      return; // these tests prepare the machine and start the window themselves
    start();
  }
  // The window is destroyed before the environment whose folders it used.
  void cleanup() {
    FForm.reset();
    FEnv.reset();
  }

  // At the design size every panel has its fixed size. After the resize, the welcome page is the
  // window width less 220 for the menu and 48 more: 1300 gives 1032, and its left panel 1032 / 2 -
  // 8 = 508.
  void designSizesAndProportionalLayout() {
    QCOMPARE(FForm->size(), QSize(1084, 711));
    QCOMPARE(find("MainPanelTop")->height(), 72);
    QCOMPARE(find("MainMenuPanel")->width(), 220);
    QCOMPARE(find("MainAboutPanel")->height(), 92);
    QCOMPARE(find("MainCardWelcome")->size(), QSize(816, 605));
    QCOMPARE(find("MCW_PanelLeft")->width(), 400);
    QCOMPARE(find("MCW_ITPanel")->height(), 235);
    QCOMPARE(find("MCW_VATPanel")->height(), 235);
    QCOMPARE(find("MCW_OptionsPanel")->height(), 198);
    QCOMPARE(find("MCW_SupportPanel")->height(), 198);
    QCOMPARE(find("MCW_ITPanelLeft")->width(), 168);
    QCOMPARE(find("MCW_VATPanelLeft")->width(), 168);

    // Hidden pages are laid out too, and follow the window when it grows.
    FForm->resize(1300, 800);
    QCOMPARE(find("MainCardWelcome")->width(), 1300 - 220 - 48);
    QCOMPARE(find("MCW_PanelLeft")->width(), (1300 - 220 - 48) / 2 - 8);
    const int options = find("MainCardOptions")->width();
    QCOMPARE(find("MCO_PanelLeft")->width(), options / 3 - 12);
    QCOMPARE(find("MCO_PanelRight")->width(), options / 3 - 12);
    // Percentage splits are rounded. An obligations card 400 high gives an open panel of
    // qRound(180.0) = 180, and the AIP split takes 43.5 per cent of that card's height less its PS
    // panel.
    QCOMPARE(find("MCVAT_CO_OpenPanel")->height(),
             qRound(find("MCVAT_CardObligations")->height() / 100.0 * 45));
    const int aip = find("MCVAT_Card_AIP")->height() - find("MCVAT_AIP_AIP_PSPanel")->height();
    QCOMPARE(find("MCVAT_AIP_AIP_LSPPanel")->height(), qRound(aip / 100.0 * 43.5));
    QCOMPARE(find("MCS_SAndGLinksPanelLeft")->width(), find("MCS_SAndGLinksPanel")->width() / 2);
  }

  // The version label is built from the build's major and minor version macros, and the about text
  // must mention the current year.
  void startsOnTheWelcomePage() {
    QCOMPARE(FForm->windowTitle(), QStringLiteral("Vornalk"));
    QCOMPARE(mainCard(), QStringLiteral("MainCardWelcome"));
    QCOMPARE(find<QLabel>("MainLabel")->text(), QStringLiteral("Welcome to Vornalk"));
    QCOMPARE(find<QLabel>("MainAboutVersion")->text(),
             QStringLiteral("Version %1.%2").arg(VORNALK_VERSION_MAJOR).arg(VORNALK_VERSION_MINOR));
    QVERIFY(find<QLabel>("MainAboutLabel2")->text().contains(QString::number(QDate::currentDate().year())));
  }

  // id is the menu item clicked; card and subCard are the main and VAT pages expected; title is
  // the main label; remembered is what SelectedMenuItem must hold afterwards. dialog is the object
  // name of a modal dialog the entry opens, which the driver cancels, and is empty when there is
  // none.
  void everyMenuEntryReachesItsPage_data() {
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("card");
    QTest::addColumn<QString>("subCard");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("remembered");
    // The modal dialog the entry opens, which the test cancels.
    QTest::addColumn<QString>("dialog");
    const QString none;
    // VAT entries 9 to 12 open their own VAT pages and are remembered as themselves.
    QTest::newRow("VAT") << 9 << "MainCardVAT"
                         << "MCVAT_CardVAT"
                         << "Value Added Tax" << 9 << none;
    QTest::newRow("VAT obligations") << 10 << "MainCardVAT"
                                     << "MCVAT_CardObligations"
                                     << "Value Added Tax" << 10 << none;
    QTest::newRow("VAT account") << 11 << "MainCardVAT"
                                 << "MCVAT_Card_AI"
                                 << "Value Added Tax" << 11 << none;
    QTest::newRow("businesses") << 12 << "MainCardVAT"
                                << "MCVAT_CardBusinesses"
                                << "Value Added Tax" << 12 << none;
    // Entries of a closed group bring their header's page first; dialog and web entries are not
    // remembered, so the header's page is.
    QTest::newRow("VAT availability") << 13 << "MainCardVAT"
                                      << "MCVAT_CardVAT"
                                      << "Value Added Tax" << 9 << none;
    // Options and Agents are page entries and are remembered as themselves.
    QTest::newRow("options") << 14 << "MainCardOptions" << none << "Options" << 14 << none;
    QTest::newRow("agents") << 15 << "MainCardOptionsAgents" << none << "Options" << 15 << none;
    // The data folder entry shows the Options page and cancels its dialog, leaving Options, 14,
    // remembered.
    QTest::newRow("data folder") << 17 << "MainCardOptions" << none << "Options" << 14
                                 << QStringLiteral("DataFolderDialog");
    QTest::newRow("proxy") << 19 << "MainCardOptions" << none << "Options" << 14 << QStringLiteral("ProxyDialog");
    // The update entry opens no dialog here and, like the dialog entries, leaves 14 remembered.
    QTest::newRow("update") << 20 << "MainCardOptions" << none << "Options" << 14 << none;
    QTest::newRow("preferences") << 22 << "MainCardOptions" << none << "Options" << 14
                                 << QStringLiteral("PreferencesDialog");
    QTest::newRow("support") << 23 << "MainCardSupport" << none << "Support" << 23 << none;
    // The web entries of Support bring up the Support page and leave its id, 23, remembered.
    QTest::newRow("help") << 24 << "MainCardSupport" << none << "Support" << 23 << none;
    QTest::newRow("guides") << 25 << "MainCardSupport" << none << "Support" << 23 << none;
    QTest::newRow("knowledge base") << 26 << "MainCardSupport" << none << "Support" << 23 << none;
    // Backup is disabled: its header's page opens, the entry itself does nothing.
    QTest::newRow("backup") << 18 << "MainCardOptions" << none << "Options" << 14 << none;
    // The Income Tax section stays closed: its header ignores the click that would show it.
    QTest::newRow("income tax") << 1 << "MainCardWelcome" << none << "Welcome to Vornalk" << 0 << none;
    // The Income Tax obligations entry also leaves Welcome showing, but SelectedMenuItem then
    // holds 2.
    QTest::newRow("IT obligations") << 2 << "MainCardWelcome" << none << "Welcome to Vornalk" << 2 << none;
  }

  // Menu clicks are posted. The page changes, and any dialog opens, only while flushPostedEvents
  // runs, which is when the driver cancels that dialog.
  void everyMenuEntryReachesItsPage() {
    QFETCH(int, id);
    QFETCH(QString, card);
    QFETCH(QString, subCard);
    QFETCH(QString, title);
    QFETCH(int, remembered);
    QFETCH(QString, dialog);
    ModalDriver driver;
    if (!dialog.isEmpty())
      driver.Click(dialog, QStringLiteral("Dialog1ButtonCancel"));
    MainForm_Menu->Click(id);
    QCOMPARE(mainCard(), QStringLiteral("MainCardWelcome")); // posted: nothing yet
    flushPostedEvents();
    QVERIFY2(driver.Done(), qPrintable(driver.Failure()));
    QCOMPARE(mainCard(), card);
    if (!subCard.isEmpty())
      QCOMPARE(vatCard(), subCard);
    QCOMPARE(find<QLabel>("MainLabel")->text(), title);
    QCOMPARE(FForm->SelectedMenuItem(), remembered);
  }

  // Going to Options and then to its data folder dialog keeps Options remembered. The Support and
  // Help clicks are posted together and handled in order, leaving the Support page and its id.
  void dialogAndWebEntriesAreNotRemembered() {
    MainForm_Menu->Click(miOptions);
    flushPostedEvents();
    ModalDriver driver;
    driver.Click(QStringLiteral("DataFolderDialog"), QStringLiteral("Dialog1ButtonCancel"));
    MainForm_Menu->Click(miOptionsDataFolder);
    flushPostedEvents();
    QVERIFY2(driver.Done(), qPrintable(driver.Failure()));
    QCOMPARE(FForm->SelectedMenuItem(), int(miOptions));
    MainForm_Menu->Click(miSupport);
    MainForm_Menu->Click(miSupportHelp);
    flushPostedEvents();
    QCOMPARE(mainCard(), QStringLiteral("MainCardSupport"));
    QCOMPARE(FForm->SelectedMenuItem(), int(miSupport));
  }

  // path lists the link labels clicked one after another, each found on the page the previous
  // click opened. The other columns are checked as in everyMenuEntryReachesItsPage.
  void linkLabelsNavigate_data() {
    QTest::addColumn<QStringList>("path");
    QTest::addColumn<QString>("card");
    QTest::addColumn<QString>("subCard");
    QTest::addColumn<int>("remembered");
    // The modal dialog the last link opens, which the test cancels.
    QTest::addColumn<QString>("dialog");
    QTest::newRow("VAT heading") << QStringList{"MCW_VAT"} << "MainCardVAT"
                                 << "MCVAT_CardVAT" << 9 << QString();
    QTest::newRow("VAT obligations") << QStringList{"MCW_VATObligations"} << "MainCardVAT"
                                     << "MCVAT_CardObligations" << 10 << QString();
    QTest::newRow("businesses") << QStringList{"MCW_VATBusiness"} << "MainCardVAT"
                                << "MCVAT_CardBusinesses" << 12 << QString();
    QTest::newRow("account") << QStringList{"MCW_VATAccountInformation"} << "MainCardVAT"
                             << "MCVAT_Card_AI" << 11 << QString();
    QTest::newRow("options") << QStringList{"MCW_Options"} << "MainCardOptions" << QString() << 14 << QString();
    QTest::newRow("agents") << QStringList{"MCW_OptionsAgents"} << "MainCardOptionsAgents" << QString() << 15
                            << QString();
    QTest::newRow("support") << QStringList{"MCW_Support"} << "MainCardSupport" << QString() << 23 << QString();
    QTest::newRow("services") << QStringList{"MCW_SupportSAndG"} << "MainCardSupport" << QString() << 23 << QString();
    QTest::newRow("add business") << QStringList{"MCW_QuickActionsAddBusiness"} << "MainCardVAT"
                                  << "MCVAT_CardBusinesses" << 12 << QStringLiteral("EntityDialog");
    QTest::newRow("VAT overview links") << QStringList{"MCW_VAT", "MCVAT_Obligations"} << "MainCardVAT"
                                        << "MCVAT_CardObligations" << 10 << QString();
    QTest::newRow("VAT business link") << QStringList{"MCW_VAT", "MCVAT_Business"} << "MainCardVAT"
                                       << "MCVAT_CardBusinesses" << 12 << QString();
    QTest::newRow("options page agents") << QStringList{"MCW_Options", "MCO_Agents"} << "MainCardOptionsAgents"
                                         << QString() << 15 << QString();
    QTest::newRow("options page proxy") << QStringList{"MCW_Options", "MCO_Proxy"} << "MainCardOptions" << QString()
                                        << 14 << QStringLiteral("ProxyDialog");
  }

  void linkLabelsNavigate() {
    QFETCH(QStringList, path);
    QFETCH(QString, card);
    QFETCH(QString, subCard);
    QFETCH(int, remembered);
    QFETCH(QString, dialog);
    ModalDriver driver;
    if (!dialog.isEmpty())
      driver.Click(dialog, QStringLiteral("Dialog1ButtonCancel"));
    // Each link must be visible and enabled before its click, which lands 2 pixels in from the
    // left at half the label's height. Events the click posts are flushed before the next link is
    // clicked.
    for (const QString &name : path) {
      auto *link = FForm->findChild<TLinkLabel *>(name);
      QVERIFY2(link && link->isVisible() && link->isEnabled(), qPrintable(name));
      QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(2, link->height() / 2));
      flushPostedEvents();
    }
    QCOMPARE(mainCard(), card);
    if (!subCard.isEmpty())
      QCOMPARE(vatCard(), subCard);
    QCOMPARE(FForm->SelectedMenuItem(), remembered);
    // Polled, so the driver has time to answer a dialog opened by the last click.
    QTRY_VERIFY2(driver.Done(), qPrintable(driver.Failure()));
  }

  // Each row opens a web address, either through a link label (menuId -1) or through a menu entry
  // (control empty). key is the entry of ServerUrls the address is looked up under.
  void webLinksOpenTheirAddresses_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("menuId");
    QTest::addColumn<QString>("key");
    QTest::newRow("VAT availability link") << "MCW_VATServiceAvailability" << -1 << "vat_availability";
    QTest::newRow("help link") << "MCW_SupportHelp" << -1 << "vornalk_help";
    QTest::newRow("notifications") << "MCW_NotificationViewAll" << -1 << "notification_history";
    QTest::newRow("VAT availability entry") << QString() << int(miVATServiceAvailability) << "vat_availability";
    QTest::newRow("knowledge base entry") << QString() << int(miSupportKnowledgeBase) << "knowledge_base";
  }

  void webLinksOpenTheirAddresses() {
    QFETCH(QString, control);
    QFETCH(int, menuId);
    QFETCH(QString, key);
    // ServerUrls becomes a JSON object with only that key, mapped to a fixed prefix followed by
    // the key, so the one address opened can be predicted. It is cleared after the click so later
    // tests do not inherit it.
    ServerUrls = QStringLiteral("{\"%1\":\"https://example.org/%1\"}").arg(key);
    // browser.Opened collects every URL the program asks to open while the recorder exists.
    UrlRecorder browser;
    if (menuId >= 0) {
      MainForm_Menu->Click(menuId);
      flushPostedEvents();
    } else {
      // A link click opens its address without a posted step, so, unlike the menu path, no flush
      // comes before the comparison.
      auto *link = FForm->findChild<TLinkLabel *>(control);
      QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(2, link->height() / 2));
    }
    ServerUrls.clear();
    // Exactly one address was opened: the one mapped to the key.
    QCOMPARE(browser.Opened, QList<QUrl>{QUrl(QStringLiteral("https://example.org/") + key)});
  }

  // Only the left button follows a link or clicks a picture; the others do nothing.
  void onlyTheLeftButtonFollowsALink() {
    ServerUrls = QStringLiteral("{\"vornalk_help\":\"https://example.org/help\"}");
    UrlRecorder browser;
    auto *link = find<TLinkLabel>("MCW_VAT");
    auto *help = find<TLinkLabel>("MCW_SupportHelp");
    // Right and middle clicks on a navigation link and on a web link change neither the page nor
    // the recorded URLs. The left clicks afterwards show that both links do work.
    for (Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton}) {
      QTest::mouseClick(link, button, {}, QPoint(2, link->height() / 2));
      QTest::mouseClick(help, button, {}, QPoint(2, help->height() / 2));
      flushPostedEvents();
    }
    QCOMPARE(mainCard(), QStringLiteral("MainCardWelcome"));
    QVERIFY(browser.Opened.isEmpty());
    QTest::mouseClick(help, Qt::LeftButton, {}, QPoint(2, help->height() / 2));
    ServerUrls.clear();
    QCOMPARE(browser.Opened, QList<QUrl>{QUrl(QStringLiteral("https://example.org/help"))});
    QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(2, link->height() / 2));
    flushPostedEvents();
    QCOMPARE(mainCard(), QStringLiteral("MainCardVAT"));
  }

  // A disabled link keeps its disabled colour while the mouse is over it and after it leaves.
  void aDisabledLinkKeepsItsColourUnderTheMouse() {
    auto *backup = find<TLinkLabel>("MCW_OptionsBackup");
    QVERIFY(!backup->isEnabled());
    // The disabled text colour and a grab of the label are taken before any hover. Both must be
    // unchanged after the enter event and again after the leave event.
    const QColor disabled = backup->palette().color(QPalette::Disabled, QPalette::WindowText);
    const QImage before = backup->grab().toImage();
    // Enter and leave events are delivered directly to the label with sendEvent.
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QCoreApplication::sendEvent(backup, &enter);
    QCOMPARE(backup->palette().color(QPalette::Disabled, QPalette::WindowText), disabled);
    QCOMPARE(backup->grab().toImage(), before);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(backup, &leave);
    QCOMPARE(backup->palette().color(QPalette::Disabled, QPalette::WindowText), disabled);
    QCOMPARE(backup->grab().toImage(), before);
    const QString dir = qEnvironmentVariable("VORNALK_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
      // When a screenshot folder is set, the enter event is sent again so the saved panel shows
      // the disabled link while hovered.
      QCoreApplication::sendEvent(backup, &enter);
      QVERIFY(QDir().mkpath(dir));
      QVERIFY(find("MCW_OptionsPanel")->grab().save(dir + QStringLiteral("/main-disabled-link-hovered.png")));
    }
  }

  // Hints wrap at 192 pixels, left-aligned.
  void hintsAreAtMost192PixelsWide() {
    // SetShowHints(true) lets hints show. A long hint is set so that it has to wrap, and a ToolTip
    // help event asks the control to show it.
    SetShowHints(true);
    QWidget *control = find("MCW_VATObligations");
    control->setToolTip(QStringLiteral("View the obligations of the chosen business for the year to the date "
                                       "shown, and submit a return for a period that has ended."));
    QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), control->mapToGlobal(QPoint(2, 2)));
    QCoreApplication::sendEvent(control, &help);
    QLabel *tip = nullptr;
    // The hint is a top-level widget of window type Qt::ToolTip. The search is polled until one is
    // visible, and that one is taken as a QLabel.
    QTRY_VERIFY((tip = [] {
      for (QWidget *w : QApplication::topLevelWidgets())
        if (w->windowType() == Qt::ToolTip && w->isVisible())
          return qobject_cast<QLabel *>(w);
      return static_cast<QLabel *>(nullptr);
    }()));
    QVERIFY2(tip->width() <= 192, qPrintable(QString::number(tip->width())));
    QVERIFY(tip->width() > 120);                                   // wrapped to the width, not to a few words
    QVERIFY(tip->height() > 2 * tip->fontMetrics().lineSpacing()); // on several lines
    QVERIFY(tip->alignment() & Qt::AlignLeft);
    const QString dir = qEnvironmentVariable("VORNALK_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
      QVERIFY(QDir().mkpath(dir));
      QVERIFY(tip->grab().save(dir + QStringLiteral("/main-hint.png")));
    }
    // Hidden so the hint does not linger into the next test.
    tip->hide();
  }

  // The hover handlers are called directly: during a hover the text takes the link colour, and
  // afterwards it is black again.
  void linksColourWhileHovered() {
    auto *link = find<TLinkLabel>("MCW_VAT");
    FForm->LinkLabelMouseEnter(link);
    QCOMPARE(link->palette().color(QPalette::WindowText), QColor(0x01, 0x92, 0x8C));
    FForm->LinkLabelMouseLeave(link);
    QCOMPARE(link->palette().color(QPalette::WindowText), QColor(Qt::black));
  }

  // Income Tax and Backup parts are disabled on every start, while VAT parts are switched off and
  // on through DisableVATControls.
  void sectionsDisabledAsDesigned() {
    // Income Tax: the menu header and the welcome panel and quick action, always.
    QVERIFY(!MainForm_Menu->ItemPanel(miIT)->isEnabled());
    QVERIFY(!find("MCW_ITPanel")->isEnabled());
    QVERIFY(!find("MCW_IT")->isEnabled());
    QVERIFY(!find("MCW_QuickActionsAddTaxpayerPanel")->isEnabled());
    QCOMPARE(MainForm_Menu->Groups().at(1)->height(), 37);
    // Backup: the menu entry and both link panels.
    QVERIFY(!find("MCW_OptionsBackup")->isEnabled());
    QVERIFY(!find("MCO_BackupPanel")->isEnabled());
    QVERIFY(!find("MCO_Backup")->isEnabled());
    // Value Added Tax: on by default, off and on again on request.
    QVERIFY(find("MCW_VATPanel")->isEnabled());
    // DisableVATControls(true) disables the menu header, the welcome links and the quick action;
    // false enables all three again.
    FForm->DisableVATControls(true);
    QVERIFY(!MainForm_Menu->ItemPanel(miVAT)->isEnabled());
    QVERIFY(!find("MCW_VATObligations")->isEnabled());
    QVERIFY(!find("MCW_QuickActionsAddBusiness")->isEnabled());
    FForm->DisableVATControls(false);
    QVERIFY(MainForm_Menu->ItemPanel(miVAT)->isEnabled());
    QVERIFY(find("MCW_VATObligations")->isEnabled());
    QVERIFY(find("MCW_QuickActionsAddBusiness")->isEnabled());
    // Nothing that needs a record is enabled without one.
    for (const char *name : {"MCVAT_BusinessCombo", "MCVAT_CB_BusinessesGrid", "MCVAT_PeriodPanel",
                             "MCVAT_PeriodYearToDate", "MCVAT_CO_OpenPanel", "MCVAT_AIP_AIP_LPPPanel",
                             "MCO_CA_AgentsGrid", "MCIT_TaxPayerCombo", "MCIT_CBF_BusinessCombo"})
      QVERIFY2(!find(name)->isEnabled(), name);
  }

  void controlsCarryTheirHintsAndTags() {
    QCOMPARE(find("MCVAT_CO_ObligationsGuidance")->toolTip(),
             QStringLiteral("View the associated HMRC guidance on GOV.UK"));
    QVERIFY(find("MCIT_CTP_TaxPayersHelp")->toolTip().startsWith(
        QStringLiteral("View the associated Vornalk help topic on ")));
    // Tag is a dynamic property on the control, read as an integer with property("Tag").
    QCOMPARE(find("MCS_SAndG_HMRCSignIn")->property("Tag").toInt(), 50);
    // Control hints come from the obscured store, by key.
    QCOMPARE(find("MCW_VAT")->toolTip(), QStringLiteral("Go to the VAT section"));
    QCOMPARE(find("MCVAT_QuickActionsAddBusiness")->toolTip(), QStringLiteral("Add a business"));
    QCOMPARE(MainForm_Menu->ItemPanel(miOptionsProxy)->toolTip(), QStringLiteral("Proxy server settings"));
    QCOMPARE(find("MCW_QuickActionsAddTaxpayer")->property("Tag").toInt(), 7);
  }

  // A first run with no data folder set, so the program uses its own folder, where the test has
  // put one business. The vendor serves a notice and a reference date. The window is then closed
  // and started again to check what it stored and what it restores.
  void startUpFirstRunAndRestart() {
    TestCertificates certificates;
    VendorStandin vendor(certificates);
    vendor.start();
    // The notice's text must appear on the welcome page once the start-up has run.
    vendor.setNotifications(
        R"({"version":"1.3","minimumversion":"1.0","forceupdate":"0","notification":"Maintenance on Sunday."})");
    // The reference date is served day first: the period date and ServerDate below expect day and
    // month read in that order.
    vendor.setServerDate(QStringLiteral("03-04-2026"));
    QVERIFY(writeFileBytes(iniPath(), QStringLiteral("[Connection]\nVendorBaseURL=%1\nCACertificates=%2\n")
                                          .arg(vendor.baseUrl(), certificates.caFile())
                                          .toUtf8()));
    // One business in the data folder, which is the program's own folder on a first run.
    QDir().mkpath(FEnv->appDataPath());
    DataFolder = FEnv->appDataPath();
    {
      // Written through a TDataIO of its own, which is gone when the scope ends. DataFolder is
      // cleared afterwards, so the start-up chooses the folder itself.
      TDataIO store;
      QString file;
      store.BusinessAdd(true, QString(), QString(), QString(), QStringLiteral("Acme Trading Ltd"), QString(),
                        QStringLiteral("123456789"), file);
    }
    DataFolder.clear();

    // As the program does: the service is asked ahead while the window is built.
    QVERIFY(InitAppPaths(QString(), QStringLiteral("/Vornalk")));
    TVendorPrefetch prefetch;
    QVERIFY(prefetch.Started());
    start();
    QCOMPARE(FForm->windowTitle(), QStringLiteral("Vornalk"));
    QCOMPARE(mainCard(), QStringLiteral("MainCardWelcome"));
    QCOMPARE(find<QPlainTextEdit>("MCW_NotificationInformation")->toPlainText(), QStringLiteral("Maintenance on Sunday."));
    // The vendor is asked in this order: links, notice, the reference date twice.
    QCOMPARE(vendor.asked(), VendorStandin::startUpAsked());
    QCOMPARE(find<QDateEdit>("MCVAT_PeriodYearToDate")->date(), QDate(2026, 4, 3));
    QCOMPARE(FForm->ServerDate(), EncodeDate(2026, 4, 3));
    QCOMPARE(ServerUrls.toUtf8(), VendorStandin::serverUrlsAnswer());
    // While the program runs, Lock.dat in the data folder holds the user name; it must be gone
    // after the close.
    const QString lock = FEnv->appDataPath() + QStringLiteral("/Lock.dat");
    QCOMPARE(QString::fromUtf8(readFileBytes(lock)), GetWindowsUserName());
    auto *business = find<QComboBox>("MCVAT_BusinessCombo");
    QCOMPARE(business->count(), 1);
    // One business is listed, but none is chosen until the user picks it.
    QCOMPARE(business->currentIndex(), -1);

    // The user picks the business and a page, moves and sizes the window, and closes it.
    business->setCurrentIndex(0);
    // setCurrentIndex does not emit activated, so the pick is completed by emitting it, as the
    // combo would for a user.
    emit business->activated(0);
    QCOMPARE(find<QLabel>("MCVAT_BusinessVrn")->text(), QStringLiteral("123456789"));
    MainForm_Menu->Click(miOptions);
    flushPostedEvents();
    FForm->move(40, 50);
    FForm->resize(1150, 760);
    // Closing writes into the settings file the page id 14, the chosen business, an empty taxpayer
    // and the placement as left|top and width|height.
    FForm->close();
    FForm.reset();
    const QByteArray ini = readFileBytes(iniPath());
    for (const char *line : {"SelectedMenuItem=14", "SelectedBusiness=Acme Trading Ltd", "SelectedTaxpayer=",
                             "LeftTop=40|50", "WidthHeight=1150|760"})
      QVERIFY2(ini.contains(line), line);
    QVERIFY(!QFile::exists(lock));

    // The second start restores placement, page and business. The period panel is enabled because
    // a business is now chosen.
    start();
    QCOMPARE(FForm->pos(), QPoint(40, 50));
    QCOMPARE(FForm->size(), QSize(1150, 760));
    QCOMPARE(mainCard(), QStringLiteral("MainCardOptions"));
    QCOMPARE(FForm->SelectedMenuItem(), int(miOptions));
    QCOMPARE(find<QComboBox>("MCVAT_BusinessCombo")->currentText(), QStringLiteral("Acme Trading Ltd"));
    QCOMPARE(DataIO->BusinessIndex(), 0);
    QCOMPARE(find<QLabel>("MCVAT_BusinessVrn")->text(), QStringLiteral("123456789"));
    QVERIFY(find("MCVAT_PeriodPanel")->isEnabled());
  }

  // The reference date that presets the VAT period is asked once the update notice has been read,
  // however long its dialog stayed open (here: past midnight).
  void startUpPresetsTheDateAskedAfterTheNotice() {
    TestCertificates certificates;
    VendorStandin vendor(certificates);
    vendor.start();
    // Version 9.0 in the notice brings up the Update message. While it is open the served date is
    // changed, and the period must show the later date, so the date request is made only after Ok.
    vendor.setNotifications(R"({"version":"9.0","minimumversion":"1.0","forceupdate":"0","notification":""})");
    vendor.setServerDate(QStringLiteral("01/01/2027"));
    QVERIFY(writeFileBytes(iniPath(), QStringLiteral("[Connection]\nVendorBaseURL=%1\nCACertificates=%2\n")
                                          .arg(vendor.baseUrl(), certificates.caFile())
                                          .toUtf8()));
    QVERIFY(InitAppPaths(QString(), QStringLiteral("/Vornalk")));
    TVendorPrefetch prefetch;
    QVERIFY(prefetch.Started());
    ModalDriver driver;
    driver.Then(QStringLiteral("GenericInformationDialog"), [&vendor](QWidget *AWindow) {
      QVERIFY(AWindow->windowTitle().contains(QStringLiteral("Update")));
      vendor.setServerDate(QStringLiteral("02/01/2027"));
      FindButton(AWindow, QStringLiteral("Ok"))->click();
    });
    start();
    QVERIFY2(driver.Done(), qPrintable(driver.Failure()));
    QCOMPARE(find<QDateEdit>("MCVAT_PeriodYearToDate")->date(), QDate(2027, 1, 2));
    QCOMPARE(FForm->ServerDate(), EncodeDate(2027, 1, 2));
  }

  // The records listed are the folder's when the list is made: a business renamed, added or
  // deleted while the start-up still waits for the service (here: during its last reference-date
  // request) is listed as it is then.
  void startUpListsTheFolderAsItIsWhenTheListIsMade() {
    TestCertificates certificates;
    VendorStandin vendor(certificates);
    vendor.start();
    vendor.setNotifications(R"({"version":"0.1","minimumversion":"0.1","forceupdate":"0","notification":""})");
    QVERIFY(writeFileBytes(iniPath(), QStringLiteral("[Connection]\nVendorBaseURL=%1\nCACertificates=%2\n"
                                                     "[Application]\nImportedVornalkVAT=1\nBusinessNotFound=0\n")
                                          .arg(vendor.baseUrl(), certificates.caFile())
                                          .toUtf8()));
    QDir().mkpath(FEnv->appDataPath());
    DataFolder = FEnv->appDataPath();
    // files keeps each record's file as BusinessAdd returns it, in the order written. added is a
    // file name obtained for a new business before DataFolder is cleared.
    QStringList files;
    {
      TDataIO store;
      for (const char *name : {"Acme Trading Ltd", "Beta Supplies", "Cobalt Works"}) {
        QString file;
        store.BusinessAdd(true, QString(), QString(), QString(), QString::fromLatin1(name), QString(),
                          QStringLiteral("123456789"), file);
        files << file;
      }
    }
    const QString added = TDataIO().GetFileName(QStringLiteral(".business"));
    DataFolder.clear();
    // dates counts requests to the server-date resource. On the second, the handler renames the
    // first business inside its file, writes a copy of its old bytes under added with another
    // name, and deletes the third file, then answers as usual.
    std::atomic<int> dates{0};
    vendor.on(QStringLiteral("POST"), QRegularExpression::escape(VendorStandin::serverDateResource()),
              [&](const StandinRequest &) {
                if (++dates == 2) {
                  // Another program changes the folder while this answer is on its way.
                  const QByteArray acme = readFileBytes(files[0]);
                  writeFileBytes(files[0], QByteArray(acme).replace("Acme Trading Ltd", "Zinc Holdings"));
                  writeFileBytes(added, QByteArray(acme).replace("Acme Trading Ltd", "Delta Ltd"));
                  QFile::remove(files[2]);
                }
                return StandinResponse::json(200, R"({"serverDate":"17/05/2024"})");
              });
    start();
    // Both date requests were made, so the folder changed before the start-up finished.
    QCOMPARE(dates.load(), 2);
    auto *combo = find<QComboBox>("MCVAT_BusinessCombo");
    QStringList listed;
    for (int i = 0; i < combo->count(); ++i)
      listed << combo->itemText(i);
    // The combo shows the names the files hold at that moment: the renamed first business, the
    // added one, and no entry for the deleted file.
    QCOMPARE(listed, (QStringList{"Beta Supplies", "Delta Ltd", "Zinc Holdings"}));
    // Each entry opens its record.
    for (int i = 0; i < combo->count(); ++i) {
      // SetBusinessIndex(i) must load the record whose name the combo shows at i.
      DataIO->SetBusinessIndex(i);
      QCOMPARE(DataIO->Business()->Name(), listed[i]);
    }
  }

  // Versions that are not numbers are passed over: the notice still shows, and the start-up
  // completes with records and a lock.
  void startUpPastAVersionNoticeItCannotRead() {
    TestCertificates certificates;
    VendorStandin vendor(certificates);
    vendor.start();
    vendor.setNotifications(R"({"version":"1.x","minimumversion":"one","forceupdate":"0","notification":"Hello."})");
    QVERIFY(writeFileBytes(iniPath(), QStringLiteral("[Connection]\nVendorBaseURL=%1\nCACertificates=%2\n")
                                          .arg(vendor.baseUrl(), certificates.caFile())
                                          .toUtf8()));
    start();
    QCOMPARE(find<QPlainTextEdit>("MCW_NotificationInformation")->toPlainText(), QStringLiteral("Hello."));
    QVERIFY(DataIO);
    QVERIFY(QFile::exists(FEnv->appDataPath() + QStringLiteral("/Lock.dat")));
  }

  // A page id that no entry has keeps the Welcome page; a malformed placement is no placement;
  // the preferences are applied at creation. A stored data folder that names no usable folder
  // (gone, empty, relative, a file) is no data folder: the program's own is used, and nothing is
  // written in the working folder or at the root.
  void startUpWithSettingsThatNameNothing_data() {
    QTest::addColumn<QByteArray>("data");
    // <root> is replaced by the environment root, so the last row names work/plain, a file written
    // just below.
    QTest::newRow("gone") << QByteArray("/no/such/folder");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("relative") << QByteArray("work");
    QTest::newRow("a file") << QByteArray("<root>/work/plain");
  }
  void startUpWithSettingsThatNameNothing() {
    QFETCH(QByteArray, data);
    data.replace("<root>", FEnv->root().toUtf8());
    QVERIFY(writeFileBytes(FEnv->path(QStringLiteral("work/plain")), "x"));
    // The working folder is set to the root so that a relative setting would resolve inside the
    // environment. The checks on work/Lock.dat and Lock.dat then show nothing was written there.
    const QString oldCurrent = QDir::currentPath();
    QVERIFY(QDir::setCurrent(FEnv->root()));
    // Page 99 belongs to no entry, DisableValueAddedTax=1 must disable VAT, and LeftTop=abc and
    // WidthHeight=5 cannot be read as placements, so the design size stays.
    QVERIFY(writeFileBytes(iniPath(), "[Application]\nSelectedMenuItem=99\nDisableValueAddedTax=1\n"
                                      "Data=" + data + "\nImportedVornalkVAT=1\n[MainForm]\nLeftTop=abc\nWidthHeight=5\n"));
    start();
    // Restored before any check, because a failing QCOMPARE returns from the test at once and
    // would leave the working folder changed.
    QDir::setCurrent(oldCurrent);
    QCOMPARE(mainCard(), QStringLiteral("MainCardWelcome"));
    QCOMPARE(FForm->size(), QSize(1084, 711));
    QVERIFY(!MainForm_Menu->ItemPanel(miVAT)->isEnabled());
    QVERIFY(!find("MCW_VATPanel")->isEnabled());
    QCOMPARE(DataFolder, FEnv->appDataPath());
    QVERIFY(QFile::exists(FEnv->appDataPath() + QStringLiteral("/Lock.dat")));
    QVERIFY(!QFile::exists(FEnv->path(QStringLiteral("work/Lock.dat"))));
    QVERIFY(!QFile::exists(FEnv->path(QStringLiteral("Lock.dat"))));
    FForm->close();
    QVERIFY(readFileBytes(iniPath()).contains("Data=" + data + "\n")); // the stored value is kept
  }

  // A remembered page whose section is switched off (Income Tax always, VAT by the preference)
  // falls back to Welcome: the Welcome page shows, the menu marks Welcome and nothing else, and
  // Welcome is the page remembered.
  void startUpWithARememberedPageThatCannotOpen() {
    for (const char *settings :
         {"[Application]\nSelectedMenuItem=10\nDisableValueAddedTax=1\n", "[Application]\nSelectedMenuItem=2\n"}) {
      // The first settings name VAT obligations with VAT switched off, and the second the Income
      // Tax obligations entry. BusinessNotFound=0 is added because this write replaces init's
      // file.
      QVERIFY(writeFileBytes(iniPath(), QByteArray(settings) + "BusinessNotFound=0\n"));
      start();
      QCOMPARE(mainCard(), QStringLiteral("MainCardWelcome"));
      QCOMPARE(FForm->SelectedMenuItem(), int(miWelcome));
      // Only the Welcome item may have the selected byte set in its Tag; every other item panel
      // must have it clear.
      for (TMenuGroupPanel *group : MainForm_Menu->Groups())
        for (QWidget *item : group->Items())
          if (auto *panel = dynamic_cast<TMenuItemPanel *>(item))
            QCOMPARE(TMainForm_Menu::GetTagByte(panel->Tag, mtbSelected) != 0,
                     panel == MainForm_Menu->ItemPanel(miWelcome));
      // Drawn selected (the click leaves it in its hovered-selected colour until the mouse moves).
      QVERIFY(MainForm_Menu->ItemPanel(miWelcome)->background() == MenuColours::Selected ||
              MainForm_Menu->ItemPanel(miWelcome)->background() == MenuColours::HoverSelected);
      const QString dir = qEnvironmentVariable("VORNALK_SCREENSHOT_DIR");
      if (!dir.isEmpty() && QByteArray(settings).contains("=10")) {
        QVERIFY(QDir().mkpath(dir));
        QVERIFY(FForm->grab().save(dir + QStringLiteral("/main-remembered-page-fallback.png")));
      }
      // Destroyed before the next round, so start() builds a new window from the next settings.
      FForm.reset();
    }
  }

  // A window closed while a start-up message is open (a close that does not come from the close
  // button, which the message blocks: a signal, the application told to quit or the session ending,
  // which close every window) closes the message too and ends the start-up where it stands: no
  // lock, no records, nothing more asked of the vendor and nothing sent to HMRC, whose obligations
  // page was to open. The window's own close has run. The control row answers the message
  // instead, and the start-up runs on to HMRC.
  void startUpEndsWhereAClosedWindowFindsIt_data() {
    QTest::addColumn<QString>("failing");
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("closing");
    QTest::addColumn<int>("vendorAsked");
    // failing names the vendor call that is answered once with an error, and dialog and title
    // describe the message to expect. closing says how the driver reacts: close the main window,
    // close every window, or close only the message. vendorAsked is how many vendor requests may
    // have been made by then.
    const QString rest = QStringLiteral("UnhandledRESTErrorDialog");
    const QString generic = QStringLiteral("GenericInformationDialog");
    // The failing links request is the first vendor call, hence 1. The update notice comes second
    // and the failing date request third.
    QTest::newRow("link table error") << "links" << rest << QString() << "window" << 1;
    QTest::newRow("update available") << QString() << generic << "Update"
                                      << "window" << 2;
    QTest::newRow("reference date error") << "date" << rest << QString() << "window" << 3;
    QTest::newRow("every window closed") << "links" << rest << QString() << "all" << 1;
    // Closing only the message answers it, and the start-up goes on to HMRC; vendorAsked is not
    // checked for this row.
    QTest::newRow("answered, not closed") << "date" << rest << QString() << "answer" << 0;
  }
  void startUpEndsWhereAClosedWindowFindsIt() {
    QFETCH(QString, failing);
    QFETCH(QString, dialog);
    QFETCH(QString, title);
    QFETCH(QString, closing);
    QFETCH(int, vendorAsked);
    const bool close = closing != QLatin1String("answer");
    TestCertificates certificates;
    VendorStandin vendor(certificates);
    HmrcStandin hmrc(certificates);
    // A notice version of 9.0 brings up the Update message and 0.1 brings none. For the other rows
    // the title is empty, and an empty title is contained in any window title.
    vendor.setNotifications(title.isEmpty()
                                ? R"({"version":"0.1","minimumversion":"0.1","forceupdate":"0","notification":""})"
                                : R"({"version":"9.0","minimumversion":"0.1","forceupdate":"0","notification":""})");
    if (failing == QLatin1String("links"))
      vendor.answerOnce(QStringLiteral("GET"), QRegularExpression::escape(VendorStandin::serverUrlsResource()),
                        StandinResponse::json(503, R"({"code":"DOWN"})"));
    if (failing == QLatin1String("date"))
      vendor.answerOnce(QStringLiteral("POST"), QRegularExpression::escape(VendorStandin::serverDateResource()),
                        StandinResponse::json(500, R"({"code":"SERVER_ERROR"})"));
    vendor.start();
    hmrc.start();
    // A business connected to the HMRC server is written in the program folder, with that business
    // chosen and VAT obligations as the remembered page. A completed start-up would therefore send
    // requests to HMRC.
    hmrc.writeConnectedBusiness(FEnv->appDataPath(), QStringLiteral("Acme Trading Ltd"), QStringLiteral("123456789"));
    QVERIFY(writeFileBytes(iniPath(), QStringLiteral("[Application]\nImportedVornalkVAT=1\nBusinessNotFound=0\n"
                                                     "SelectedBusiness=Acme Trading Ltd\nSelectedMenuItem=10\n"
                                                     "[Connection]\nVendorBaseURL=%1\nCACertificates=%2\n"
                                                     "ApiBaseURL=%3\nClientId=%4\nClientSecret=%5\n")
                                          .arg(vendor.baseUrl(), certificates.caFile(), hmrc.baseUrl(),
                                               HmrcStandin::clientId(), HmrcStandin::clientSecret())
                                          .toUtf8()));
    // The program's own windows for the service's errors.
    TGuiUserInterface gui;
    IUserInterface *const oldInterface = SetUserInterface(&gui);
    // The scope guard puts the previous user interface back however the test leaves.
    const auto restore = qScopeGuard([oldInterface] { SetUserInterface(oldInterface); });
    ModalDriver driver;
    // Checks the message's title, then closes what the row asks for.
    driver.Then(dialog, [&](QWidget *AWindow) {
      QVERIFY(AWindow->windowTitle().contains(title));
      if (closing == QLatin1String("window"))
        FForm->close();
      else if (closing == QLatin1String("all"))
        QApplication::closeAllWindows();
      else
        AWindow->close();
    });
    FForm = std::make_unique<TMainForm>();
    FForm->show();
    // Waits up to 20 seconds for either ending: the window gone or the start-up finished.
    QTRY_VERIFY_WITH_TIMEOUT(!FForm->isVisible() || FForm->Running(), 20000);
    QVERIFY2(driver.Done(), qPrintable(driver.Failure()));
    flushPostedEvents();
    const QString lock = FEnv->appDataPath() + QStringLiteral("/Lock.dat");
    // Answered: the start-up reached HMRC, the window runs, and the lock is held.
    if (!close) {
      QTRY_VERIFY(hmrc.requestCount() > 0);
      QVERIFY(FForm->Running());
      QVERIFY(QFile::exists(lock));
      return;
    }
    // Closed: no message is left open, the window and its start-up have ended, and there are no
    // records and no lock. HMRC was never asked, and the vendor only as often as the row allows.
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    QVERIFY(!FForm->isVisible());
    QVERIFY(!FForm->Running());
    QVERIFY(!DataIO);
    QVERIFY(!QFile::exists(lock));
    QCOMPARE(hmrc.requestCount(), 0);
    QCOMPARE(vendor.requestCount(), vendorAsked);
    const QByteArray ini = readFileBytes(iniPath());
    // The window's own close saved the placement and kept the remembered page 10.
    QVERIFY(ini.contains("LeftTop=") && ini.contains("SelectedMenuItem=10"));
  }

  // Closing while maximised stores the placement from before maximising, 10|20 and 1200|800, and
  // the Welcome page as 0.
  void startUpMaximisedCloseKeepsThePlacement() {
    QVERIFY(writeFileBytes(iniPath(), "[MainForm]\nLeftTop=10|20\nWidthHeight=1200|800\n"));
    start();
    FForm->showMaximized();
    FForm->close();
    const QByteArray ini = readFileBytes(iniPath());
    QVERIFY(ini.contains("LeftTop=10|20"));
    QVERIFY(ini.contains("WidthHeight=1200|800"));
    QVERIFY(ini.contains("SelectedMenuItem=0"));
  }

  void businessNotFoundIsAskedOnVATPagesOnly() {
    QVERIFY(writeFileBytes(iniPath(), "[Application]\nBusinessNotFound=1\n"));
    // init already started a window with BusinessNotFound=0; it is destroyed and started again so
    // the new setting is read.
    FForm.reset();
    start();
    // Counts clicks on the businesses Add button, which a Yes must trigger.
    QSignalSpy add(find<QPushButton>("MCVAT_CB_BusinessesAdd"), &QPushButton::clicked);
    {
      // Opening the group by its header never asks; its Obligations entry does, after the switch.
      ModalDriver driver;
      // The question comes only after the switch to the obligations page, and No answers it
      // without adding anything.
      driver.Then(QStringLiteral("GenericInformationDialog"), [this](QWidget *AWindow) {
        QCOMPARE(vatCard(), QStringLiteral("MCVAT_CardObligations"));
        FindButton(AWindow, QStringLiteral("No"))->click();
      });
      MainForm_Menu->Click(miVATObligations);
      flushPostedEvents();
      QVERIFY2(driver.Done(), qPrintable(driver.Failure()));
      QCOMPARE(driver.Seen().size(), 1);
      QCOMPARE(driver.Seen().first().trimmed(), QStringLiteral("Business Not Found"));
    }
    QCOMPARE(add.count(), 0);
    {
      // Yes runs the Add button; "Do not show again" ends the questions.
      ModalDriver driver;
      // The message's box is checked and Yes clicks Add, whose entity dialog is then cancelled.
      // Afterwards the account information page opens without a question, and the settings file
      // holds BusinessNotFound=0.
      driver.Then(QStringLiteral("GenericInformationDialog"), [](QWidget *AWindow) {
        AWindow->findChild<QCheckBox *>()->setChecked(true);
        FindButton(AWindow, QStringLiteral("Yes"))->click();
      });
      driver.Click(QStringLiteral("EntityDialog"), QStringLiteral("Dialog1ButtonCancel"));
      MainForm_Menu->Click(miVATBusinesses);
      flushPostedEvents();
      QVERIFY2(driver.Done(), qPrintable(driver.Failure()));
    }
    QCOMPARE(add.count(), 1);
    MainForm_Menu->Click(miVATAccountInformation);
    flushPostedEvents();
    QCOMPARE(vatCard(), QStringLiteral("MCVAT_Card_AI"));
    QVERIFY(readFileBytes(iniPath()).contains("BusinessNotFound=0"));
  }

  // Saves an image of each main page after a menu click; the test is skipped when the screenshot
  // folder variable is unset.
  void screenshots() {
    const QString dir = qEnvironmentVariable("VORNALK_SCREENSHOT_DIR");
    if (dir.isEmpty())
      QSKIP("VORNALK_SCREENSHOT_DIR not set");
    QDir().mkpath(dir);
    const std::pair<int, const char *> pages[] = {{miWelcome, "welcome"},
                                                  {miVAT, "vat"},
                                                  {miVATObligations, "vat-obligations"},
                                                  {miVATAccountInformation, "vat-account"},
                                                  {miVATBusinesses, "vat-businesses"},
                                                  {miOptions, "options"},
                                                  {miOptionsAgents, "agents"},
                                                  {miSupport, "support"}};
    for (const auto &[id, name] : pages) {
      MainForm_Menu->Click(id);
      flushPostedEvents();
      QVERIFY(FForm->grab().save(dir + QStringLiteral("/main-%1.png").arg(QString::fromLatin1(name))));
    }
    // The Income Tax pages are built though the section is closed: show them directly.
    auto *it = find<QStackedWidget>("MCIT_CardPanel");
    // ShowMainCard brings MainCardIT to the front although its menu section is closed. Each inner
    // page is then selected and saved under its object name.
    FForm->ShowMainCard(find("MainCardIT"), QStringLiteral("Income_Tax_Green"), QStringLiteral("Income Tax"));
    for (int i = 0; i < it->count(); ++i) {
      it->setCurrentIndex(i);
      QVERIFY(FForm->grab().save(dir + QStringLiteral("/main-it-%1.png").arg(it->widget(i)->objectName())));
    }
  }
};

// QTEST_MAIN supplies main with an application object, and the moc include serves the Q_OBJECT
// class defined in this file.
QTEST_MAIN(TestMainForm)
#include "TestMainForm.moc"
