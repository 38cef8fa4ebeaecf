// The main window's options: the version check against the vendor stand-in at start-up and from
// the Update option, the change of the data folder with its store, lock and selections, and the
// option links reaching their dialogs. A critical update ends the program, which is tried on the
// program as a process (tests/main).
#include "framework/CGenericInformationDialog.h"
#include "framework/CGuiUserInterface.h"
#include "mainwindow/CMainForm.h"
#include "records/CDataIO.h"
#include "records/CGlobal.h"
#include "records/CObscuredStrings.h"
#include "records/CShared_Global.h"
#include "standins/SilentStandin.h"
#include "standins/VendorStandin.h"
#include "support/ModalDriver.h"
#include "support/TestCertificates.h"
#include "support/TestEnv.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <sys/stat.h>

namespace {
QByteArray Notice(const char *AVersion, const char *AMinimum = "1.0", const char *AForce = "0",
                  const char *AText = "") {
  return QStringLiteral(R"({"version":"%1","minimumversion":"%2","forceupdate":"%3","notification":"%4"})")
      .arg(QLatin1String(AVersion), QLatin1String(AMinimum), QLatin1String(AForce), QLatin1String(AText))
      .toUtf8();
}
// The program's own version, as the service would name it.
const QByteArray OwnVersion =
    QByteArray::number(VORNALK_VERSION_MAJOR) + '.' + QByteArray::number(VORNALK_VERSION_MINOR);
// Closes every message box as its close box would and notes its text; AFirst runs on the first
// one instead. However many boxes come, none waits for the test.
struct TMessageCloser {
  QStringList Texts;
  QTimer Timer;
  QList<QPointer<QWidget>> Seen;
  explicit TMessageCloser(std::function<void()> AFirst = {}) {
    QObject::connect(&Timer, &QTimer::timeout, [this, AFirst] {
      auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
      if (!box || Seen.contains(QPointer<QWidget>(box)))
        return;
      Seen << box;
      Texts << box->text();
      QTimer::singleShot(0, box, [this, box, AFirst] {
        if (Texts.size() == 1 && AFirst)
          AFirst();
        else
          box->close();
      });
    });
    Timer.start(20);
  }
};
} // namespace

class TestMainForm_Options : public QObject {
  Q_OBJECT

  TestCertificates FCertificates;
  TGuiUserInterface FUI;
  std::unique_ptr<TestEnv> FEnv;
  std::unique_ptr<VendorStandin> FVendor;
  std::unique_ptr<TMainForm> FForm;

  QString iniPath() const { return FEnv->appDataPath() + QStringLiteral("/App.ini"); }
  QByteArray ini() const { return readFileBytes(iniPath()); }
  void writeIni(const QByteArray &AApplication) {
    QVERIFY(writeFileBytes(iniPath(), QStringLiteral("[Connection]\nVendorBaseURL=%1\nCACertificates=%2\n"
                                                     "[Application]\nBusinessNotFound=0\nImportedVornalkVAT=1\n")
                                              .arg(FVendor->baseUrl(), FCertificates.caFile())
                                              .toUtf8() +
                                          AApplication));
  }
  // Shows the window; the start-up's dialogs are answered by the caller's driver.
  void start() {
    FForm = std::make_unique<TMainForm>();
    FForm->show();
    QVERIFY(QTest::qWaitForWindowExposed(FForm.get()));
    QTRY_VERIFY(FForm->Running());
    flushPostedEvents();
  }
  template <class T = QWidget> T *find(const char *AName) {
    T *w = FForm->findChild<T *>(QString::fromLatin1(AName));
    if (!w)
      qFatal("no control %s", AName);
    return w;
  }
  void clickLink(const char *AName) {
    auto *link = find<TLinkLabel>(AName);
    QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(2, link->height() / 2));
    flushPostedEvents();
  }
  void answerNoticesWith(int AStatus) {
    FVendor->on(QStringLiteral("GET"), QRegularExpression::escape(VendorStandin::notificationsResource()),
                [AStatus](const StandinRequest &) { return StandinResponse::json(AStatus, "{}"); });
  }
  static QString businessIn(const QString &AFolder, const QString &AName) {
    const QString old = DataFolder;
    DataFolder = AFolder;
    QString file;
    {
      TDataIO store;
      store.BusinessAdd(true, QString(), QString(), QString(), AName, QString(), QStringLiteral("123456789"), file);
    }
    DataFolder = old;
    return file;
  }
  QString lockOf(const QString &AFolder) const {
    return QString::fromUtf8(readFileBytes(AFolder + QStringLiteral("/Lock.dat")));
  }

private slots:
  void initTestCase() { SetUserInterface(&FUI); }
  void cleanupTestCase() { SetUserInterface(nullptr); }
  void init() {
    FEnv = std::make_unique<TestEnv>();
    FVendor = std::make_unique<VendorStandin>(FCertificates);
    FVendor->start();
    FVendor->setNotifications(Notice(OwnVersion));
    writeIni({});
  }
  void cleanup() {
    FForm.reset();
    FVendor.reset();
    FEnv.reset();
  }

  // Every text the main window shows, its hints and every text of the obscured store read as
  // written: no word doubled ("can can") and no "An" before a consonant ("An Vornalk"). An
  // abbreviation spoken with a vowel first ("an XLSX", "an HMRC") is no consonant.
  void textsHaveNoDoubledWordsOrWrongArticles() {
    start();
    QStringList texts;
    for (const QWidget *w : FForm->findChildren<QWidget *>()) {
      if (const auto *label = qobject_cast<const QLabel *>(w))
        texts << label->text();
      if (const auto *button = qobject_cast<const QAbstractButton *>(w))
        texts << button->text();
      texts << w->toolTip();
    }
    for (int i = 0; i < ObscuredStrings->Count(); ++i)
      texts << ObscuredStrings->Reveal(i);
    QVERIFY(texts.size() > 100);
    static const QRegularExpression doubled(QStringLiteral("\\b(\\w+)\\s+\\1\\b"),
                                            QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression article(QStringLiteral("\\b[Aa]n\\s+(\\w+)"));
    static const QRegularExpression vowelSound(QStringLiteral("^([AEIOUaeiouHh]|[FLMNRSX][A-Z]+$)"));
    QStringList faults;
    for (const QString &text : texts) {
      if (doubled.match(text).hasMatch())
        faults << text;
      for (const QRegularExpressionMatch &m : article.globalMatch(text))
        if (!vowelSound.match(m.captured(1)).hasMatch())
          faults << text;
    }
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("\n"))));
  }

  // At start-up only a newer version is announced, with the box that stops the announcements; a
  // cleared ShowUpdates preference keeps it quiet.
  void startUpAnnouncesANewerVersion_data() {
    QTest::addColumn<QByteArray>("notice");
    QTest::addColumn<bool>("showUpdates");
    QTest::addColumn<bool>("announced");
    QTest::addColumn<bool>("tick");
    QTest::newRow("up to date") << Notice(OwnVersion) << true << false << false;
    QTest::newRow("minimum is our version") << Notice(OwnVersion, OwnVersion) << true << false << false;
    QTest::newRow("newer") << Notice("99.0") << true << true << false;
    QTest::newRow("newer, do not show again") << Notice("99.0") << true << true << true;
    QTest::newRow("newer, announcements off") << Notice("99.0") << false << false << false;
  }
  void startUpAnnouncesANewerVersion() {
    QFETCH(QByteArray, notice);
    QFETCH(bool, showUpdates);
    QFETCH(bool, announced);
    QFETCH(bool, tick);
    writeIni(showUpdates ? QByteArray() : QByteArray("ShowUpdates=0\n"));
    FVendor->setNotifications(notice);
    ModalDriver driver;
    if (announced)
      driver.Then(QStringLiteral("GenericInformationDialog"), [tick](QWidget *AWindow) {
        QCOMPARE(AWindow->windowTitle().trimmed(), QStringLiteral("Update Available"));
        auto *box = AWindow->findChild<QCheckBox *>();
        QVERIFY(box);
        box->setChecked(tick);
        FindButton(AWindow, QStringLiteral("Ok"))->click();
      });
    start();
    QVERIFY2(driver.Done(), qPrintable(driver.Failure()));
    QCOMPARE(driver.Seen().size(), announced ? 1 : 0);
    QVERIFY(!FForm->Terminated());
    QVERIFY(DataIO);
    QCOMPARE(ini().contains("ShowUpdates=0"), tick || !showUpdates);
  }

  // The Update option reports what it finds, without the box; at start-up "up to date" is quiet.
  void updateOptionReportsEveryAnswer_data() {
    QTest::addColumn<QByteArray>("notice");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::newRow("up to date") << Notice(OwnVersion, "1.0", "0", "All well.") << "Update Unavailable"
                                << QStringLiteral("The current Vornalk version is %1.").arg(QLatin1String(OwnVersion));
    QTest::newRow("newer") << Notice("99.0", "1.0", "0", "All well.") << "Update Available"
                           << "Vornalk version 99.0 is available.";
  }
  void updateOptionReportsEveryAnswer() {
    QFETCH(QByteArray, notice);
    QFETCH(QString, title);
    QFETCH(QString, text);
    start();
    FVendor->setNotifications(notice);
    ModalDriver driver;
    driver.Then(QStringLiteral("GenericInformationDialog"), [text](QWidget *AWindow) {
      QCOMPARE(AWindow->findChild<QCheckBox *>(), nullptr);
      QStringList texts;
      for (QLabel *label : AWindow->findChildren<QLabel *>())
        texts << label->text();
      QVERIFY2(texts.join(' ').contains(text), qPrintable(texts.join('|')));
      FindButton(AWindow, QStringLiteral("Ok"))->click();
    });
    clickLink("MCW_OptionsUpdate");
    QVERIFY2(driver.Done(), qPrintable(driver.Failure()));
    QCOMPARE(driver.Seen().first().trimmed(), title);
    QCOMPARE(find<QPlainTextEdit>("MCW_NotificationInformation")->toPlainText(), QStringLiteral("All well."));
    QVERIFY(!FForm->Terminated());
  }

  // A notice answered with anything but 200 shows the error dialog and nothing more, at start-up
  // and from the option; the notice box keeps what it showed.
  void aFailedNoticeShowsOnlyTheError() {
    FVendor->setNotifications(Notice(OwnVersion, "1.0", "0", "Maintenance on Sunday."));
    start();
    answerNoticesWith(503);
    ModalDriver driver;
    driver.Click(QStringLiteral("UnhandledRESTErrorDialog"), QStringLiteral("ButtonClose"));
    MainForm_Menu->Click(miOptionsUpdate);
    flushPostedEvents();
    QVERIFY2(driver.Done(), qPrintable(driver.Failure()));
    QCOMPARE(driver.Seen().size(), 1);
    QCOMPARE(find<QPlainTextEdit>("MCW_NotificationInformation")->toPlainText(),
             QStringLiteral("Maintenance on Sunday."));
    QVERIFY(!FForm->Terminated());

    FForm.reset();
    ModalDriver atStart;
    atStart.Click(QStringLiteral("UnhandledRESTErrorDialog"), QStringLiteral("ButtonClose"));
    start();
    QVERIFY2(atStart.Done(), qPrintable(atStart.Failure()));
    QCOMPARE(atStart.Seen().size(), 1);
    QVERIFY(DataIO);
  }

  // A vendor service that accepts and never answers costs one error and one bounded wait: the
  // rest of the start-up does not ask it again and reaches the user's data with the defaults.
  void aSilentVendorServiceCostsOneErrorAndOneWait() {
    SilentStandin silent;
    QVERIFY(writeFileBytes(iniPath(), QStringLiteral("[Connection]\nVendorBaseURL=%1\nCACertificates=%2\n"
                                                     "[Application]\nBusinessNotFound=0\nImportedVornalkVAT=1\n")
                                          .arg(silent.baseUrl(), FCertificates.caFile())
                                          .toUtf8()));
    ServerUrls.clear();
    ModalDriver driver(90000);
    driver.Click(QStringLiteral("UnhandledRESTErrorDialog"), QStringLiteral("ButtonClose"));
    FForm = std::make_unique<TMainForm>();
    FForm->show();
    QTRY_VERIFY_WITH_TIMEOUT(FForm->Running(), 90000);
    QVERIFY2(driver.Done(), qPrintable(driver.Failure()));
    QCOMPARE(driver.Seen().size(), 1);
    // One wait of the service's time-out, not one per request: the silent service never answers, so
    // no connection is used twice.
    QCOMPARE(silent.connections(), 1);
    QVERIFY(DataIO);
    QCOMPARE(FForm->ServerDate(), DateTimeFromQDate(QDate::currentDate()));
    QVERIFY(ServerUrls.isEmpty());
  }

  // A lock file that cannot be read (here a pipe) ends the start-up after its message, as another
  // user's lock does: no window is left open without data, and the stored selections are kept.
  void unreadableLockEndsTheStartUp() {
    writeIni("SelectedBusiness=Acme Trading Ltd\nSelectedTaxpayer=Jo Bloggs\n");
    QVERIFY(QDir().mkpath(FEnv->appDataPath()));
    QCOMPARE(::mkfifo(QFile::encodeName(FEnv->appDataPath() + QStringLiteral("/Lock.dat")).constData(), 0600), 0);
    ModalDriver driver;
    driver.Then(QStringLiteral("MessageDialog"), [](QWidget *AWindow) {
      QStringList texts;
      for (QLabel *label : AWindow->findChildren<QLabel *>())
        texts << label->text();
      QVERIFY2(texts.join(' ').contains(QLatin1String("Not a regular file")), qPrintable(texts.join('|')));
      FindButton(AWindow, QStringLiteral("OK"))->click();
    });
    FForm = std::make_unique<TMainForm>();
    FForm->show();
    QTRY_VERIFY(driver.Done());
    flushPostedEvents();
    QVERIFY(FForm->Terminated());
    // The end the program asked for, taken by an application loop run once, so that the windows'
    // own loops of the later tests run again.
    QTimer::singleShot(0, qApp, [] { QCoreApplication::quit(); });
    QCoreApplication::exec();
    QVERIFY(!FForm->Running());
    QVERIFY(!DataIO);
    FForm->close();
    FForm.reset();
    QVERIFY(ini().contains("SelectedBusiness=Acme Trading Ltd\n"));
    QVERIFY(ini().contains("SelectedTaxpayer=Jo Bloggs\n"));
  }

  // The program's own folder (below $XDG_DATA_HOME) that cannot be made ends the start-up at once,
  // saying so and why, before any look at a lock in it: here a file is in its way.
  void aDataFolderThatCannotBeMadeEndsTheStartUp() {
    QVERIFY(writeFileBytes(FEnv->path(QStringLiteral("plain")), "x"));
    qputenv("XDG_DATA_HOME", QFile::encodeName(FEnv->path(QStringLiteral("plain"))));
    QStringList texts;
    ModalDriver driver;
    driver.Then(QStringLiteral("MessageDialog"), [&texts](QWidget *AWindow) {
      for (QLabel *label : AWindow->findChildren<QLabel *>())
        texts << label->text();
      FindButton(AWindow, QStringLiteral("OK"))->click();
    });
    FForm = std::make_unique<TMainForm>();
    FForm->show();
    QTRY_VERIFY(driver.Done());
    flushPostedEvents();
    QVERIFY(FForm->Terminated());
    QTimer::singleShot(0, qApp, [] { QCoreApplication::quit(); });
    QCoreApplication::exec();
    QVERIFY2(texts.join(' ').contains(QStringLiteral("Unable to create the data folder.")),
             qPrintable(texts.join('|')));
    // The folder's own message, not the lock's: the lock was never looked at.
    QVERIFY2(texts.join(' ').contains(QStringLiteral("Not a directory")), qPrintable(texts.join('|')));
    FForm->close();
  }

  // Each option link opens its action: the welcome page's links call the handlers themselves, the
  // options page's links go through the menu.
  void optionLinksReachTheirActions_data() {
    QTest::addColumn<QStringList>("path");
    QTest::addColumn<QString>("dialog");
    QTest::newRow("welcome data folder") << QStringList{"MCW_OptionsDataFolder"} << "DataFolderDialog";
    QTest::newRow("welcome proxy") << QStringList{"MCW_OptionsProxy"} << "ProxyDialog";
    QTest::newRow("welcome preferences") << QStringList{"MCW_OptionsPreferences"} << "PreferencesDialog";
    QTest::newRow("welcome update") << QStringList{"MCW_OptionsUpdate"} << "GenericInformationDialog";
    QTest::newRow("options data folder") << QStringList{"MCW_Options", "MCO_DataFolder"} << "DataFolderDialog";
    QTest::newRow("options preferences") << QStringList{"MCW_Options", "MCO_Preferences"} << "PreferencesDialog";
    QTest::newRow("options update") << QStringList{"MCW_Options", "MCO_Update"} << "GenericInformationDialog";
  }
  void optionLinksReachTheirActions() {
    QFETCH(QStringList, path);
    QFETCH(QString, dialog);
    start();
    ModalDriver driver;
    driver.CloseBox(dialog);
    for (const QString &name : path)
      clickLink(name.toLatin1().constData());
    QVERIFY2(driver.Done(), qPrintable(driver.Failure()));
  }

  // The preferences take effect as soon as the dialog is confirmed.
  void preferencesApplyAtOnce() {
    start();
    QVERIFY(MainForm_Menu->ItemPanel(miVAT)->isEnabled());
    ModalDriver driver;
    driver.Then(QStringLiteral("PreferencesDialog"), [](QWidget *AWindow) {
      AWindow->findChild<QCheckBox *>(QStringLiteral("DisableVAT"))->setChecked(true);
      AWindow->findChild<QPushButton *>(QStringLiteral("Dialog1ButtonOk"))->click();
    });
    MainForm_Menu->Click(miOptionsPreferences);
    flushPostedEvents();
    QVERIFY2(driver.Done(), qPrintable(driver.Failure()));
    QVERIFY(!MainForm_Menu->ItemPanel(miVAT)->isEnabled());
    QVERIFY(!find("MCW_VATPanel")->isEnabled());
    QVERIFY(ini().contains("DisableValueAddedTax=1"));
  }

  // Another folder: the store is rebuilt from it with nothing selected, its lock taken and the old
  // folder's released, and it is the folder of the next start.
  void dataFolderChangeRebuildsTheStore() {
    const QString home = FEnv->appDataPath();
    const QString other = FEnv->path(QStringLiteral("shared"));
    QVERIFY(QDir().mkpath(home) && QDir().mkpath(other));
    businessIn(home, QStringLiteral("Acme Trading Ltd"));
    businessIn(other, QStringLiteral("Brook Bakery"));
    businessIn(other, QStringLiteral("Carter Cycles"));
    writeIni("SelectedBusiness=Acme Trading Ltd\n");
    start();
    auto *combo = find<QComboBox>("MCVAT_BusinessCombo");
    QCOMPARE(combo->currentText(), QStringLiteral("Acme Trading Ltd"));
    TDataIO *before = DataIO;

    ModalDriver driver;
    driver.Then(QStringLiteral("DataFolderDialog"), [other](QWidget *AWindow) {
      AWindow->findChild<QLineEdit *>(QStringLiteral("FolderEdit"))->setText(other + QLatin1Char('/'));
      AWindow->findChild<QPushButton *>(QStringLiteral("Dialog1ButtonOk"))->click();
    });
    clickLink("MCW_OptionsDataFolder");
    QVERIFY2(driver.Done(), qPrintable(driver.Failure()));

    QCOMPARE(DataFolder, other);
    QVERIFY(DataIO && DataIO != before);
    QCOMPARE(DataIO->EntityNames(TDataIO_Type::diotBusiness),
             (QStringList{QStringLiteral("Brook Bakery"), QStringLiteral("Carter Cycles")}));
    QCOMPARE(combo->count(), 2);
    QCOMPARE(combo->currentIndex(), -1);
    QCOMPARE(DataIO->Business(), nullptr);
    QCOMPARE(find<QLabel>("MCVAT_BusinessVrn")->text(), QString());
    QCOMPARE(lockOf(other), GetWindowsUserName());
    QVERIFY(!QFile::exists(home + QStringLiteral("/Lock.dat")));
    QVERIFY(ini().contains(("Data=" + other).toUtf8()));

    FForm->close();
    FForm.reset();
    QVERIFY(!QFile::exists(other + QStringLiteral("/Lock.dat")));
    QVERIFY(ini().contains("SelectedBusiness=\n") || ini().contains("SelectedBusiness=\r\n"));
    start();
    QCOMPARE(DataFolder, other);
    QCOMPARE(find<QComboBox>("MCVAT_BusinessCombo")->count(), 2);
  }

  // The close writes its settings in one save: a settings file that cannot be written costs one
  // message, and the lock goes all the same.
  void closeWithUnwritableSettingsSaysSoOnce() {
    start();
    QVERIFY(QFile::exists(FEnv->appDataPath() + QStringLiteral("/Lock.dat")));
    const QByteArray before = ini();
    QVERIFY(QFile::setPermissions(iniPath(), QFileDevice::ReadOwner));
    TMessageCloser messages;
    FForm->close();
    QCOMPARE(messages.Texts.size(), 1);
    QVERIFY2(messages.Texts[0].startsWith(QStringLiteral("Unable to write to ") + iniPath()),
             qPrintable(messages.Texts[0]));
    QCOMPARE(ini(), before);
    QVERIFY(!QFile::exists(FEnv->appDataPath() + QStringLiteral("/Lock.dat")));
  }

  // A close that comes while a data folder change reports that it cannot name the new folder in
  // the settings: both folders were ours for a moment, and neither keeps our lock.
  void closeDuringADataFolderChangeLeavesNoLock() {
    const QString home = FEnv->appDataPath();
    const QString other = FEnv->path(QStringLiteral("shared"));
    QVERIFY(QDir().mkpath(other));
    businessIn(home, QStringLiteral("Acme Trading Ltd"));
    start();
    QVERIFY(QFile::setPermissions(iniPath(), QFileDevice::ReadOwner));

    ModalDriver driver;
    driver.Then(QStringLiteral("DataFolderDialog"), [other](QWidget *AWindow) {
      AWindow->findChild<QLineEdit *>(QStringLiteral("FolderEdit"))->setText(other);
      AWindow->findChild<QPushButton *>(QStringLiteral("Dialog1ButtonOk"))->click();
    });
    // The session ends while the folder change's "Unable to write" is on show.
    TMessageCloser messages([this] { FForm->close(); });
    clickLink("MCW_OptionsDataFolder");
    QVERIFY2(driver.Done(), qPrintable(driver.Failure()));
    QVERIFY(!messages.Texts.isEmpty());
    QVERIFY(!QFile::exists(home + QStringLiteral("/Lock.dat")));
    QVERIFY(!QFile::exists(other + QStringLiteral("/Lock.dat")));
  }

  // A folder another user holds is refused: the old folder, its lock, its store and the selection
  // stay as they were.
  void refusedDataFolderKeepsTheOldOne() {
    const QString home = FEnv->appDataPath();
    const QString other = FEnv->path(QStringLiteral("shared"));
    QVERIFY(writeFileBytes(other + QStringLiteral("/Lock.dat"), "someone-else"));
    businessIn(home, QStringLiteral("Acme Trading Ltd"));
    writeIni("SelectedBusiness=Acme Trading Ltd\n");
    start();
    TDataIO *before = DataIO;

    ModalDriver driver;
    driver.Then(QStringLiteral("DataFolderDialog"), [other](QWidget *AWindow) {
      AWindow->findChild<QLineEdit *>(QStringLiteral("FolderEdit"))->setText(other);
      AWindow->findChild<QPushButton *>(QStringLiteral("Dialog1ButtonOk"))->click();
    });
    // The program's own "Locked Data"; Exit refuses the folder.
    driver.Then(QStringLiteral("GenericInformationDialog"), [](QWidget *AWindow) {
      QCOMPARE(AWindow->windowTitle().trimmed(), QStringLiteral("Locked Data"));
      FindButton(AWindow, QStringLiteral("Exit"))->click();
    });
    MainForm_Menu->Click(miOptionsDataFolder);
    flushPostedEvents();
    QVERIFY2(driver.Done(), qPrintable(driver.Failure()));

    QCOMPARE(DataFolder, home);
    QCOMPARE(DataIO, before);
    QCOMPARE(find<QComboBox>("MCVAT_BusinessCombo")->currentText(), QStringLiteral("Acme Trading Ltd"));
    QVERIFY(DataIO->Business());
    QCOMPARE(lockOf(home), GetWindowsUserName());
    QCOMPARE(lockOf(other), QStringLiteral("someone-else"));
    QVERIFY(!ini().contains("Data="));
  }

  // The update messages as the window shows them: at start-up with the box, from the option
  // without it, and the critical one.
  void screenshots() {
    const QString dir = qEnvironmentVariable("VORNALK_SCREENSHOT_DIR");
    if (dir.isEmpty())
      QSKIP("VORNALK_SCREENSHOT_DIR not set");
    QDir().mkpath(dir);
    const auto grabAndClose = [dir](const QString &AName, const QString &AButton) {
      return [dir, AName, AButton](QWidget *AWindow) {
        QVERIFY(AWindow->grab().save(dir + QStringLiteral("/%1.png").arg(AName)));
        FindButton(AWindow, AButton)->click();
      };
    };
    FVendor->setNotifications(Notice("99.0", "1.0", "0", "Version 99.0 brings the new VAT pages."));
    ModalDriver atStart;
    atStart.Then(QStringLiteral("GenericInformationDialog"),
                 grabAndClose(QStringLiteral("update-available-start"), QStringLiteral("Ok")));
    start();
    QVERIFY2(atStart.Done(), qPrintable(atStart.Failure()));
    QVERIFY(FForm->grab().save(dir + QStringLiteral("/update-notice.png")));
    const std::pair<QByteArray, QString> options[] = {{Notice("99.0"), QStringLiteral("update-available-option")},
                                                      {Notice(OwnVersion), QStringLiteral("update-unavailable")}};
    for (const auto &[notice, name] : options) {
      FVendor->setNotifications(notice);
      ModalDriver driver;
      driver.Then(QStringLiteral("GenericInformationDialog"), grabAndClose(name, QStringLiteral("Ok")));
      MainForm_Menu->Click(miOptionsUpdate);
      flushPostedEvents();
      QVERIFY2(driver.Done(), qPrintable(driver.Failure()));
    }
    // The critical message would end this test program: it is shown here as the check shows it.
    ModalDriver critical;
    critical.Then(QStringLiteral("GenericInformationDialog"),
                  grabAndClose(QStringLiteral("update-critical"), QStringLiteral("Exit")));
    ShowCriticalUpdateRequired(FForm.get(), QStringLiteral("99.1"));
    QVERIFY2(critical.Done(), qPrintable(critical.Failure()));
  }
};

QTEST_MAIN(TestMainForm_Options)
#include "TestMainForm_Options.moc"
