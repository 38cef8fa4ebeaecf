// The data-folder dialog as the user meets it (answered by the modal driver): the folder it opens
// with, the check of a typed folder on Save, the folder picker, and what saving a folder changes:
// the data folder, its lock and the "Data" setting.
#include "framework/CGuiUserInterface.h"
#include "framework/CImage.h"
#include "framework/CShared_Window.h"
#include "mainwindow/CDataFolderDialog.h"
#include "records/CGlobal.h"
#include "records/CShared_Global.h"
#include "records/CShared_INI.h"
#include "support/ModalDriver.h"
#include "support/TestEnv.h"
#include "support/UrlRecorder.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>

class TestDataFolderDialog : public QObject {
  Q_OBJECT

  std::unique_ptr<TestEnv> FEnv;
  TGuiUserInterface FUI;

  QString iniData() const {
    return IniReadString(AppIniFile, QStringLiteral("Application"), QStringLiteral("Data"), QStringLiteral("<none>"),
                         false);
  }
  // Returns the text inside the folder's Lock.dat; the tests compare it with GetWindowsUserName(),
  // so a lock made by this program holds the user's name.
  QString lockOf(const QString &AFolder) const {
    return QString::fromUtf8(readFileBytes(AFolder + QStringLiteral("/Lock.dat")));
  }
  // Types AText into the dialog and saves.
  static void TypeAndSave(ModalDriver &ADriver, const QString &AText) {
    // Queues one step on the driver: fill FolderEdit and press the OK button (captioned "Save");
    // the driver runs its steps in the order they were queued.
    ADriver.Then(QStringLiteral("DataFolderDialog"), [AText](QWidget *AWindow) {
      AWindow->findChild<QLineEdit *>(QStringLiteral("FolderEdit"))->setText(AText);
      AWindow->findChild<QPushButton *>(QStringLiteral("Dialog1ButtonOk"))->click();
    });
  }

private slots:
  // The user interface is set once, before any test opens a dialog, and cleared again after the
  // last test.
  void initTestCase() { SetUserInterface(&FUI); }
  void cleanupTestCase() { SetUserInterface(nullptr); }

  // Each test starts in the program's own folder, holding its lock, as after the start-up.
  void init() {
    // A fresh TestEnv for each test; its root() and path() give the folders that the data rows
    // name.
    FEnv = std::make_unique<TestEnv>();
    // The rows of saveSwitchesToAnotherFolder treat "<root>/data/../data/Vornalk" as the same
    // folder as AppDataPath, so that is where these paths put it.
    QVERIFY(InitAppPaths(QString(), QStringLiteral("/Vornalk")));
    QVERIFY(QDir().mkpath(AppDataPath));
    // CreateDataLock works on DataFolder, so DataFolder must be set before the lock is made.
    DataFolder = AppDataPath;
    QVERIFY(CreateDataLock());
  }
  void cleanup() {
    // The lock goes first, while DataFolder still names the folder that holds it; after clear() it
    // could no longer be found.
    DeleteDataLock();
    DataFolder.clear();
    FEnv.reset();
  }

  void opensOnTheDataFolder() {
    ModalDriver driver;
    driver.Then(QStringLiteral("DataFolderDialog"), [](QWidget *AWindow) {
      auto *edit = AWindow->findChild<QLineEdit *>(QStringLiteral("FolderEdit"));
      QCOMPARE(edit->text(), DataFolder);
      QCOMPARE(AWindow->focusWidget(), edit);
      QCOMPARE(edit->maxLength(), 255);
      QVERIFY(!edit->toolTip().isEmpty());
      QCOMPARE(AWindow->windowTitle(), QStringLiteral("Data Folder"));
      QCOMPARE(AWindow->findChild<QLabel *>(QStringLiteral("Dialog1LabelInformation"))->text(),
               QStringLiteral("Select the folder where Vornalk data is stored"));
      QCOMPARE(AWindow->findChild<QLabel *>(QStringLiteral("Dialog1ContentDetailsLabel"))->text(),
               QStringLiteral("Data Folder Location"));
      QVERIFY(!AWindow->findChild<QWidget *>(QStringLiteral("Dialog1LabelTitleGuidance"))->isVisible());
      QVERIFY(AWindow->findChild<QWidget *>(QStringLiteral("Dialog1LabelTitleHelp"))->isVisible());
      QCOMPARE(AWindow->findChild<QPushButton *>(QStringLiteral("Dialog1ButtonOk"))->text(), QStringLiteral("Save"));
      AWindow->findChild<QPushButton *>(QStringLiteral("Dialog1ButtonCancel"))->click();
    });
    // Cancel makes the dialog report no change, and the data folder stays where it was.
    QVERIFY(!ShowDataFolderDialog(nullptr));
    QVERIFY2(driver.Done(), qPrintable(driver.Failure()));
    QCOMPARE(DataFolder, AppDataPath);
  }

  // Save checks the text as typed: a folder that is not there, a file, or blanks keep the dialog
  // open with the text unchanged.
  void saveNeedsAnExistingFolder_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("refused");
    QTest::newRow("missing folder") << "<root>/nowhere" << true;
    QTest::newRow("blanks only") << "   " << true;
    // The typed text is not trimmed, so blanks around a real folder are enough to refuse it.
    QTest::newRow("blanks around a folder") << "  <root>/other  " << true;
    QTest::newRow("a file") << "<root>/other/file.txt" << true;
    QTest::newRow("existing folder") << "<root>/other" << false;
    // An empty text is accepted; the switching rows show that it means the program's own folder.
    QTest::newRow("empty") << "" << false;
  }
  void saveNeedsAnExistingFolder() {
    QFETCH(QString, typed);
    QFETCH(bool, refused);
    // Writing the file also makes "<root>/other", so the "existing folder" row has a real folder
    // to name.
    QVERIFY(writeFileBytes(FEnv->path(QStringLiteral("other/file.txt")), "x"));
    typed.replace(QStringLiteral("<root>"), FEnv->root());
    ModalDriver driver;
    TypeAndSave(driver, typed);
    // A refused text shows the "Warning" box first, and then the data-folder dialog comes back
    // with the text as typed, where Cancel ends the test.
    if (refused) {
      driver.Then(QStringLiteral("GenericInformationDialog"), [](QWidget *AWindow) {
        QStringList texts;
        for (QLabel *label : AWindow->findChildren<QLabel *>())
          texts << label->text();
        QVERIFY2(texts.contains(QStringLiteral("Folder not found.")), qPrintable(texts.join('|')));
        QCOMPARE(AWindow->windowTitle().trimmed(), QStringLiteral("Warning"));
        FindButton(AWindow, QStringLiteral("OK"))->click();
      });
      driver.Then(QStringLiteral("DataFolderDialog"), [typed](QWidget *AWindow) {
        QCOMPARE(AWindow->findChild<QLineEdit *>(QStringLiteral("FolderEdit"))->text(), typed);
        AWindow->findChild<QPushButton *>(QStringLiteral("Dialog1ButtonCancel"))->click();
      });
    }
    const bool changed = ShowDataFolderDialog(nullptr);
    QVERIFY2(driver.Done(), qPrintable(driver.Failure()));
    if (refused) {
      QVERIFY(!changed);
      QCOMPARE(DataFolder, AppDataPath);
    } else {
      // An accepted text opens only the dialog itself, with no warning in between.
      QCOMPARE(driver.Seen(), QStringList{QStringLiteral("Data Folder")});
    }
  }

  // What Save does with the folder: an unchanged folder changes nothing; another one is locked,
  // becomes the data folder and is stored.
  void saveSwitchesToAnotherFolder_data() {
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("typed");
    // An empty expected value means Save must report no change and must leave both DataFolder and
    // the setting alone.
    QTest::addColumn<QString>("expected"); // empty: nothing changes
    QTest::newRow("another folder") << "<app>"
                                    << "<root>/other"
                                    << "<root>/other";
    QTest::newRow("another folder, trailing slash") << "<app>"
                                                    << "<root>/other/"
                                                    << "<root>/other";
    QTest::newRow("the same folder, trailing slash") << "<app>"
                                                     << "<app>/"
                                                     << "";
    QTest::newRow("the same folder, written longer") << "<app>"
                                                     << "<root>/data/../data/Vornalk"
                                                     << "";
    QTest::newRow("empty while in the program's folder") << "<app>"
                                                         << ""
                                                         << "";
    QTest::newRow("empty from another folder") << "<root>/other"
                                               << ""
                                               << "<app>";
    // Letter case names another folder on this system.
    QTest::newRow("other letter case") << "<root>/other"
                                       << "<root>/Other"
                                       << "<root>/Other";
    // Kept as a full path, so that it names the same folder whatever the working folder is.
    QTest::newRow("relative to the working folder") << "<app>"
                                                    << "other"
                                                    << "<root>/other";
  }
  void saveSwitchesToAnotherFolder() {
    QFETCH(QString, current);
    QFETCH(QString, typed);
    QFETCH(QString, expected);
    // The text is taken by value because replace() changes the string it is called on.
    const auto place = [this](QString AText) {
      return AText.replace(QStringLiteral("<app>"), AppDataPath).replace(QStringLiteral("<root>"), FEnv->root());
    };
    QVERIFY(QDir().mkpath(FEnv->path(QStringLiteral("other"))));
    // Both spellings exist on disk, so the letter-case row must switch to "Other" rather than
    // treat it as "other".
    QVERIFY(QDir().mkpath(FEnv->path(QStringLiteral("Other"))));
    const QString from = place(current);
    const QString workingFolder = QDir::currentPath();
    // With the root as the working folder, the typed "other" resolves to "<root>/other"; the scope
    // guard puts the old working folder back even when a QCOMPARE returns early.
    QDir::setCurrent(FEnv->root());
    const auto restore = qScopeGuard([workingFolder] { QDir::setCurrent(workingFolder); });
    // For a starting folder other than the program's, the lock is moved there first, so the test
    // starts as if the program were running on that folder.
    if (from != AppDataPath) {
      DeleteDataLock();
      DataFolder = from;
      QVERIFY(CreateDataLock());
    }
    ModalDriver driver;
    TypeAndSave(driver, place(typed));
    const bool changed = ShowDataFolderDialog(nullptr);
    QVERIFY2(driver.Done(), qPrintable(driver.Failure()));
    QCOMPARE(changed, !expected.isEmpty());
    if (expected.isEmpty()) {
      QCOMPARE(DataFolder, from);
      // With no switch made, nothing has been written to the INI file either.
      QCOMPARE(iniData(), QStringLiteral("<none>"));
      return;
    }
    QCOMPARE(DataFolder, place(expected));
    QCOMPARE(iniData(), place(expected));
    // The new folder gets its own lock with the user's name, and the old folder's lock is checked
    // next.
    QCOMPARE(lockOf(DataFolder), GetWindowsUserName());
    // The old folder's lock is the caller's to release, once the new store stands.
    QCOMPARE(lockOf(from), GetWindowsUserName());
    const QString now = DataFolder;
    // DeleteDataLock works on DataFolder, so DataFolder is pointed at the old folder for a moment
    // to release its lock; cleanup() then releases the new one.
    DataFolder = from;
    DeleteDataLock();
    DataFolder = now;
  }

  // A folder that cannot be locked is refused after its message: one another user holds (the
  // program's own "Locked Data", with Exit and Learn More), and one in which no lock file can be
  // written (the plain error box). The data folder and its lock stay.
  void aFolderThatCannotBeLockedIsRefused_data() {
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("button");
    QTest::newRow("another user's") << "<root>/other"
                                    << "GenericInformationDialog"
                                    << "The Vornalk data is locked and in use by \"someone-else\"."
                                    << "Exit";
    // A folder in which no one, not even root, may create a file.
    QTest::newRow("not writable") << "/proc"
                                  << "MessageDialog"
                                  << "Unable to create the data lock file."
                                  << "OK";
  }
  void aFolderThatCannotBeLockedIsRefused() {
    QFETCH(QString, folder);
    QFETCH(QString, dialog);
    QFETCH(QString, message);
    QFETCH(QString, button);
    folder.replace(QStringLiteral("<root>"), FEnv->root());
    const QString other = FEnv->path(QStringLiteral("other"));
    // A lock that already holds another name makes "<root>/other" a folder in use by someone else.
    QVERIFY(writeFileBytes(other + QStringLiteral("/Lock.dat"), "someone-else"));
    ModalDriver driver;
    TypeAndSave(driver, folder);
    driver.Then(dialog, [message, button](QWidget *AWindow) {
      QStringList texts;
      for (QLabel *label : AWindow->findChildren<QLabel *>())
        texts << label->text();
      QVERIFY2(texts.join(' ').contains(message), qPrintable(texts.join(' ')));
      FindButton(AWindow, button)->click();
    });
    QVERIFY(!ShowDataFolderDialog(nullptr));
    QVERIFY2(driver.Done(), qPrintable(driver.Failure()));
    QCOMPARE(DataFolder, AppDataPath);
    // The refused folder's lock is left untouched, and the program keeps its own lock.
    QCOMPARE(lockOf(other), QStringLiteral("someone-else"));
    QCOMPARE(lockOf(AppDataPath), GetWindowsUserName());
    QCOMPARE(iniData(), QStringLiteral("<none>"));
  }

  void selectPutsThePickedFolderIntoTheEdit() {
    const QString other = FEnv->path(QStringLiteral("other"));
    QVERIFY(QDir().mkpath(other));
    ModalDriver driver;
    // The first step presses the folder picker's button in the data-folder dialog; the picker is
    // then answered by the step that follows.
    driver.Click(QStringLiteral("DataFolderDialog"), QStringLiteral("FolderSelect"));
    driver.Then(QStringLiteral("SelectFolderDialog"), [other](QWidget *AWindow) {
      auto *picker = qobject_cast<QFileDialog *>(AWindow);
      // The picker opens at the folder that is in the edit, here the starting AppDataPath.
      QCOMPARE(picker->directory().absolutePath(), AppDataPath); // starts at the edit's folder
      picker->setDirectory(other);
      static_cast<QDialog *>(picker)->accept();
    });
    driver.Then(QStringLiteral("DataFolderDialog"), [other](QWidget *AWindow) {
      // Accepting the picker only fills the edit; Cancel then shows that nothing is saved.
      QCOMPARE(AWindow->findChild<QLineEdit *>(QStringLiteral("FolderEdit"))->text(), other);
      AWindow->findChild<QPushButton *>(QStringLiteral("Dialog1ButtonCancel"))->click();
    });
    QVERIFY(!ShowDataFolderDialog(nullptr));
    QVERIFY2(driver.Done(), qPrintable(driver.Failure()));
    QCOMPARE(DataFolder, AppDataPath);
  }

  void helpOpensTheDataFolderPage() {
    UrlRecorder browser;
    // The help link is looked up under the "data_files" key of ServerUrls; the UrlRecorder catches
    // the URL instead of a real browser opening it.
    ServerUrls = QStringLiteral("{\"data_files\": \"https://help.example.com/data\"}");
    TDataFolderDialog dialog(nullptr);
    dialog.show();
    // The label can only take a click once the window is actually on screen.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTest::mouseClick(dialog.Dialog1LabelTitleHelp, Qt::LeftButton);
    QCOMPARE(browser.Opened, QList<QUrl>{QUrl(QStringLiteral("https://help.example.com/data"))});
    dialog.done(mrCancel);
    // ServerUrls is cleared so that the help address set here does not reach later tests.
    ServerUrls.clear();
  }

  void screenshot() {
    const QString dir = qEnvironmentVariable("VORNALK_SCREENSHOT_DIR");
    // Screenshots are only taken when a folder for them is given; otherwise the test is skipped.
    if (dir.isEmpty())
      QSKIP("VORNALK_SCREENSHOT_DIR not set");
    QDir().mkpath(dir);
    ModalDriver driver;
    driver.Then(QStringLiteral("DataFolderDialog"), [dir](QWidget *AWindow) {
      QVERIFY(AWindow->grab().save(dir + QStringLiteral("/data-folder-dialog.png")));
      // A folder that does not exist makes Save raise the "Folder not found." warning, so that box
      // can be captured as well.
      AWindow->findChild<QLineEdit *>(QStringLiteral("FolderEdit"))->setText(QStringLiteral("/no/such/folder"));
      AWindow->findChild<QPushButton *>(QStringLiteral("Dialog1ButtonOk"))->click();
    });
    driver.Then(QStringLiteral("GenericInformationDialog"), [dir](QWidget *AWindow) {
      QVERIFY(AWindow->grab().save(dir + QStringLiteral("/data-folder-not-found.png")));
      FindButton(AWindow, QStringLiteral("OK"))->click();
    });
    // After the warning the data-folder dialog comes back, and Cancel closes it.
    driver.Click(QStringLiteral("DataFolderDialog"), QStringLiteral("Dialog1ButtonCancel"));
    ShowDataFolderDialog(nullptr);
    QVERIFY2(driver.Done(), qPrintable(driver.Failure()));
  }
};

QTEST_MAIN(TestDataFolderDialog)
#include "TestDataFolderDialog.moc"
