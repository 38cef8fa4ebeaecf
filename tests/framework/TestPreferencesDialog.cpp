// The preferences: defaults, the eight keys read and written in their order, and the dialog
// that edits them (Save writes all eight, Cancel nothing).
#include "framework/CPreferencesDialog.h"

#include "framework/CImage.h"
#include "framework/CShared_Window.h"
#include "records/CGlobal.h"
#include "records/CObscuredStrings.h"
#include "records/CPreferences.h"
#include "records/CShared_Global.h"
#include "records/CShared_INI.h"
#include "support/ModalDriver.h"
#include "support/TestEnv.h"
#include "support/UrlRecorder.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <memory>

namespace {
// The object name the ModalDriver steps below look for when they wait for the preferences window
// to open.
const QString KDialog = QStringLiteral("PreferencesDialog");
// Paired index by index with the expected lists, so it must follow the same order as
// PreferenceKeys (which Fields walks); Save is also expected to write the keys to App.ini in
// exactly this order.
const QStringList KKeysInOrder{"AutoTailorTaxReturn", "BusinessNotFound", "DisableIncomeTax", "DisableValueAddedTax",
                               "ShowHints",           "ShowSFInstruction", "ShowUpdates",      "WebPageConfirm"};

// The keys of App.ini's [Application] section with their values, in file order.
QStringList StoredLines() {
  // Only lines containing '=' are kept, so the [Application] header and blank lines drop out, and
  // trimming removes stray spaces.
  QStringList lines;
  // The pattern splits on both CRLF and LF, so the check does not depend on which line ending the
  // writer used.
  for (const QString &line : QString::fromUtf8(readFileBytes(AppIniFile)).split(QRegularExpression("\r?\n")))
    if (line.contains(QLatin1Char('=')))
      lines << line.trimmed();
  return lines;
}

// Reads each preference through its member pointer, giving one bool per key in PreferenceKeys
// order.
QList<bool> Fields() {
  QList<bool> f;
  for (const TPreferenceKey &k : PreferenceKeys)
    f << Preferences.*k.FField;
  return f;
}
} // namespace

class TestPreferencesDialog : public QObject {
  Q_OBJECT
  std::unique_ptr<TestEnv> FEnv;

private slots:
  // The environment and app paths are set up once for all tests; InitAppPaths must succeed before
  // AppIniFile can be used.
  void initTestCase() {
    FEnv = std::make_unique<TestEnv>();
    QVERIFY(InitAppPaths(QString(), QStringLiteral("/Vornalk")));
  }
  // Every test starts with no App.ini and default-constructed preferences, so the loading test
  // sees the defaults and the cancel test can check that no file was created.
  void init() {
    QFile::remove(AppIniFile);
    Preferences = TPreferences();
  }

  void loadingGivesDefaultsAndStoredValues() {
    QCOMPARE(Fields(), QList<bool>(8, false)); // all false until loaded
    LoadPreferences();
    QCOMPARE(Fields(), (QList<bool>{true, true, false, false, true, true, true, false}));
    // Written under the lowercase key "showhints", yet ShowHints (index 4) turns false after
    // loading, so keys are matched without regard to case; the stored "2" for WebPageConfirm reads
    // as true.
    IniWriteBool(AppIniFile, QStringLiteral("Application"), QStringLiteral("showhints"), false, false);
    IniWriteString(AppIniFile, QStringLiteral("Application"), QStringLiteral("WebPageConfirm"), QStringLiteral("2"),
                   false);
    IniWriteString(AppIniFile, QStringLiteral("Application"), QStringLiteral("ShowUpdates"), QStringLiteral("yes"),
                   false);
    LoadPreferences();
    QCOMPARE(Fields(), (QList<bool>{true, true, false, false, false, true, true, true}));
  }

  void dialogShowsThePreferences() {
    Preferences.ShowHints = true;
    Preferences.DisableValueAddedTax = true;
    Preferences.WebPageConfirm = true;
    TPreferencesDialog dialog(nullptr);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Preferences"));
    QCOMPARE(dialog.Dialog1ButtonOk->text(), QStringLiteral("Save"));
    QCOMPARE(dialog.Dialog1ButtonCancel->text(), QStringLiteral("Cancel"));
    QVERIFY(!dialog.Dialog1LabelTitleGuidance->isVisible());
    QVERIFY(!dialog.Dialog1LabelInformation->isVisible());
    QVERIFY(dialog.height() < 411);
    QVERIFY(dialog.width() >= 424);
    // Top to bottom, with their captions and states.
    const struct {
      const char *name, *caption, *hintKey;
      bool checked;
    } boxes[] = {
        {"ShowHints", " Show hints ", "Preferences_CheckBox_ShowHints", true},
        {"ShowUpdates", " Show the Update Available window on start-up ", "Preferences_CheckBox_ShowUpdateAvailable",
         false},
        {"ShowSFInstruction", " Show the Select Figures Instruction window ",
         "Preferences_CheckBox_ShowSelectFiguresInstructions", false},
        {"AutoTailorTaxReturn", " Automatically show the Tailor Tax Return window ",
         "Preferences_CheckBox_ShowTailorTaxReturn", false},
        {"BusinessNotFound", " Automatically show the Business Not Found window ", nullptr, false},
        {"DisableIT", " Disable the Income Tax section ", "Preferences_CheckBox_DisableIncomeTax", false},
        {"DisableVAT", " Disable the Value Added Tax section ", "Preferences_CheckBox_DisableValueAddedTax", true},
        {"WebPageConfirm", " Request confirmation before opening web pages ", "Preferences_CheckBox_ConfirmOpenWebPage",
         true},
    };
    // Each box's top edge must be below the previous one, so the boxes appear in the order listed,
    // and each must end above the Save button.
    int lastTop = -1;
    for (const auto &b : boxes) {
      auto *box = dialog.findChild<QCheckBox *>(QString::fromLatin1(b.name));
      QVERIFY2(box, b.name);
      QCOMPARE(box->text(), QString::fromLatin1(b.caption));
      QCOMPARE(box->isChecked(), b.checked);
      // A box without a hint key must have an empty tooltip; for one with a key, the hint must
      // also be non-empty, so that an empty tooltip does not pass just by matching an empty hint.
      const QString hint = b.hintKey ? ObscuredStrings->GetHint(QString::fromLatin1(b.hintKey)) : QString();
      QCOMPARE(box->toolTip(), hint);
      QVERIFY(!b.hintKey || !hint.isEmpty());
      const int top = box->mapTo(&dialog, QPoint(0, 0)).y();
      QVERIFY(top > lastTop);
      lastTop = top;
      QVERIFY(box->mapTo(&dialog, QPoint(0, box->height())).y() < dialog.Dialog1ButtonOk->mapTo(&dialog, QPoint(0, 0)).y());
      // The whole caption fits.
      QVERIFY(box->width() >= box->sizeHint().width());
    }
    QCOMPARE(dialog.Dialog1ButtonOk->toolTip(), ObscuredStrings->GetHint(QStringLiteral("Preferences_Button_Save")));
    // Closes the dialog as a cancel, so this test saves nothing.
    dialog.done(mrCancel);
  }

  void saveWritesAllEightKeysInOrder_data() {
    QTest::addColumn<QStringList>("tick");
    QTest::addColumn<QList<bool>>("expected");
    QTest::newRow("nothing changed") << QStringList{} << QList<bool>{true, true, false, false, true, true, true, false};
    // Starting from the defaults, ShowHints goes from true to false, while DisableIncomeTax and
    // WebPageConfirm go from false to true.
    QTest::newRow("three changed") << QStringList{"ShowHints", "DisableIT", "WebPageConfirm"}
                                   << QList<bool>{true, true, true, false, false, true, true, true};
  }
  void saveWritesAllEightKeysInOrder() {
    QFETCH(QStringList, tick);
    QFETCH(QList<bool>, expected);
    LoadPreferences();
    // The step is queued before ShowPreferencesDialog starts its modal loop; it runs once the
    // dialog is open, ticks the listed boxes and clicks Save, and the call then returns true.
    ModalDriver driver;
    driver.Then(KDialog, [&](QWidget *w) {
      for (const QString &name : tick)
        w->findChild<QCheckBox *>(name)->toggle();
      FindButton(w, QStringLiteral("Save"))->click();
    });
    QVERIFY(ShowPreferencesDialog(nullptr));
    QVERIFY2(driver.Done(), qPrintable(driver.Failure()));
    QCOMPARE(Fields(), expected);
    QStringList lines;
    // Builds lines such as "AutoTailorTaxReturn=1" for each key. All eight are written even when
    // nothing changed, and no other line may appear.
    for (int i = 0; i < 8; ++i)
      lines << QStringLiteral("%1=%2").arg(KKeysInOrder[i]).arg(expected[i] ? 1 : 0);
    QCOMPARE(StoredLines(), lines);
  }

  void cancelChangesNothing() {
    LoadPreferences();
    const QList<bool> before = Fields();
    ModalDriver driver;
    driver.Then(KDialog, [&](QWidget *w) {
      w->findChild<QCheckBox *>(QStringLiteral("ShowHints"))->toggle();
      FindButton(w, QStringLiteral("Cancel"))->click();
    });
    // Cancel makes the call return false; the toggled box changes no field, and App.ini is not
    // created at all.
    QVERIFY(!ShowPreferencesDialog(nullptr));
    QVERIFY2(driver.Done(), qPrintable(driver.Failure()));
    QCOMPARE(Fields(), before);
    QVERIFY(!QFile::exists(AppIniFile));
  }

  void helpOpensThePreferencesPage() {
    UrlRecorder browser;
    // Maps the page key PREFERENCES to an address, so a click on the help label has a URL to open,
    // which the recorder captures.
    ServerUrls = QStringLiteral("{\"PREFERENCES\": \"https://help.example.com/preferences\"}");
    TPreferencesDialog dialog(nullptr);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTest::mouseClick(dialog.Dialog1LabelTitleHelp, Qt::LeftButton);
    QCOMPARE(browser.Opened, QList<QUrl>{QUrl(QStringLiteral("https://help.example.com/preferences"))});
    dialog.done(mrCancel);
    // Cleared so the address does not carry over into other tests.
    ServerUrls.clear();
  }
};

QTEST_MAIN(TestPreferencesDialog)
#include "TestPreferencesDialog.moc"
