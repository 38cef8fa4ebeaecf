// The program's message box and ShowMessageBox: button order and places, modal results for the
// keys and the close box, the size fitted to the text, the "Do not show again" box; and every
// canned message with its texts, its buttons and its effect on the settings file and links.
#include "framework/CApplication.h"
#include "framework/CGenericInformationDialog.h"
#include "framework/CImage.h"
#include "framework/CPanel.h"
#include "records/CGlobal.h"
#include "records/CObscuredStrings.h"
#include "records/CPreferences.h"
#include "records/CShared_Global.h"
#include "support/ModalDriver.h"
#include "support/TestEnv.h"
#include "support/UrlRecorder.h"

#include <QCheckBox>
#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <memory>

namespace {
// Object name of the message dialog, by which the driver finds the open box.
const QString KBox = QStringLiteral("GenericInformationDialog");

// The buttons of the row, left to right.
QList<QPushButton *> RowButtons(QWidget *ADialog) {
  // The buttons are children of the panel named ButtonPanel; a dialog without it would crash here.
  auto *panel = ADialog->findChild<TPanel *>(QStringLiteral("ButtonPanel"));
  QList<QPushButton *> buttons = panel->findChildren<QPushButton *>();
  // Sorted by x, because the order findChildren returns does not follow the on-screen order.
  std::sort(buttons.begin(), buttons.end(), [](QPushButton *a, QPushButton *b) { return a->x() < b->x(); });
  return buttons;
}

QStringList Captions(const QList<QPushButton *> &AButtons) {
  QStringList captions;
  for (QPushButton *b : AButtons)
    captions << b->text();
  return captions;
}
} // namespace

namespace {
// The main window's part in these tests: it records the posted actions.
class TMainFormStandIn : public QWidget {
public:
  // WParam and LParam of each WM_MAIN_FORM_ACTION received, in arrival order.
  QList<QPair<qintptr, qintptr>> FActions;

protected:
  // Consumes only the main form action type and passes every other event to QWidget.
  bool event(QEvent *AEvent) override {
    if (AEvent->type() == WM_MAIN_FORM_ACTION) {
      // This relies on events of that type being TPostedMessage.
      auto *m = static_cast<TPostedMessage *>(AEvent);
      FActions.append({m->WParam, m->LParam});
      return true;
    }
    return QWidget::event(AEvent);
  }
};

// JSON table of link names to pages, assigned to ServerUrls before each test;
// linkButtonsOpenTheirPages and learnMoreKeepsTheMessageOpen expect the page listed under each
// button's link name.
const QString KLinks = QStringLiteral(
    "{\"connecting_with_hmrc\": \"https://help.example.com/connecting\", \"Download\": \"https://example.com/dl\", "
    "\"release_notes\": \"https://example.com/notes\", \"locked_data\": \"https://help.example.com/locked\", "
    "\"connection_with_hmrc_failed\": \"https://help.example.com/failed\"}");

// Line endings are normalised to LF, so the comparison with "[Application]\n...=0" holds whatever
// the file was written with.
QString AppIniText() { return QString::fromUtf8(readFileBytes(AppIniFile)).replace(QStringLiteral("\r\n"), QStringLiteral("\n")); }

// Snapshot taken while the box is open, since the dialog no longer exists once its Show function
// returns.
struct TMessageView {
  QString title, text;
  QStringList buttons, hints;
  QString focused;
  bool checkBox = false;
  int labelWidth = 0;
};

TMessageView Look(QWidget *AWindow) {
  TMessageView v;
  v.title = AWindow->windowTitle();
  v.text = AWindow->findChild<QLabel *>(QStringLiteral("InformationLabel"))->text();
  // Width of the text label, compared with a millimetre width for messages that have a fixed one.
  v.labelWidth = AWindow->findChild<QLabel *>(QStringLiteral("InformationLabel"))->width();
  for (QPushButton *b : RowButtons(AWindow)) {
    v.buttons << b->text();
    v.hints << b->toolTip();
  }
  // Caption of the focused widget, or empty when nothing has focus.
  v.focused = AWindow->focusWidget() ? AWindow->focusWidget()->property("text").toString() : QString();
  // A check box is present only on messages that offer "Do not show again".
  v.checkBox = AWindow->findChild<QCheckBox *>() != nullptr;
  return v;
}

// Looks up a button hint by key, so the expected hints follow the program's own strings.
QString Hint(const char *AKey) { return ObscuredStrings->GetHint(QString::fromLatin1(AKey)); }
} // namespace

class TestGenericInformationDialog : public QObject {
  Q_OBJECT
  std::unique_ptr<TestEnv> FEnv;
  // Collects the URLs the code under test opens, in Opened, instead of launching a browser.
  std::unique_ptr<UrlRecorder> FBrowser;
  std::unique_ptr<TMainFormStandIn> FMainForm;

private slots:
  void initTestCase() {
    FEnv = std::make_unique<TestEnv>();
    QVERIFY(InitAppPaths(QString(), QStringLiteral("/Vornalk")));
    FBrowser = std::make_unique<UrlRecorder>();
    FMainForm = std::make_unique<TMainFormStandIn>();
    // Makes the posted main form actions reach FMainForm.
    SetApplicationMainForm(FMainForm.get());
  }

  void init() {
    // Each test starts without a settings file and with preferences reloaded from that state. This
    // lets the later checks that the file does not exist prove nothing was written.
    QFile::remove(AppIniFile);
    LoadPreferences();
    // The link table is restored each time because one linkButtonsOpenTheirPages row clears it.
    ServerUrls = KLinks;
    FBrowser->Opened.clear();
    FMainForm->FActions.clear();
  }

  void cannedMessagesShowTheirTexts() {
    const struct {
      const char *name;
      std::function<void()> show;
      QString title;
      QStringList textParts;
      QStringList buttons; // left to right
      QStringList hints;
      QString focused;
      bool checkBox;
      int widthMM; // -1: fitted
    } messages[] = {
        {"NotConnectedWithHMRC", [] { ShowNotConnectedWithHMRC(nullptr, TMTD_Type::mtdVAT, QStringLiteral("Acme Ltd")); },
         " Not Connected with HMRC",
         {"Connection has expired or you have not connected Vornalk with HMRC for the business, Acme Ltd, or the "
          "agent it might be associated with.\n\nVornalk must be connected",
          "credentials associated with the mentioned business, or the agent",
          "\n\nWould you like to connect with HMRC now?"},
         {"Learn More", "Yes", "No"},
         {Hint("NotConnectedWithHMRC_Button_LearnMore"), Hint("NotConnectedWithHMRC_Button_Yes"),
          Hint("NotConnectedWithHMRC_Button_No")},
         "Yes", false, 140},
        {"NotConnectedWithHMRC for a taxpayer",
         [] { ShowNotConnectedWithHMRC(nullptr, TMTD_Type::mtdIT, QStringLiteral("%1 Jo")); },
         " Not Connected with HMRC",
         {"for the taxpayer, %1 Jo, or the agent", "with the mentioned taxpayer, or"},
         {"Learn More", "Yes", "No"},
         {Hint("NotConnectedWithHMRC_Button_LearnMore"), Hint("NotConnectedWithHMRC_Button_Yes"),
          Hint("NotConnectedWithHMRC_Button_No")},
         "Yes", false, 140},
        {"BusinessNotFound", [] { ShowBusinessNotFound(nullptr); }, " Business Not Found",
         {"You have not yet added a business to Vornalk.\n\nWould you like to do this now?"},
         {"Yes", "No"}, {"", ""}, "Yes", true, -1},
        {"HMRCConnectFailed", [] { ShowHMRCConnectFailed(nullptr); }, " Connection With HMRC Failed",
         {QStringLiteral("credentials didn\u2019t match the business, taxpayer, or agent you're trying to connect."),
          "\n\nIf the connection continues to fail, click the Learn More button to discover more ways to resolve this."},
         {"Learn More", "Ok"}, {"", ""}, "Ok", false, 120},
        {"LockedData", [] { ShowLockedData(nullptr, QStringLiteral("alice")); }, " Locked Data",
         {"The Vornalk data is locked and in use by \"alice\"."}, {"Learn More", "Exit"},
         {Hint("LockedData_Button_LearnMore"), Hint("LockedData_Button_Exit")}, "Exit", false, -1},
        {"PeriodNotEnded", [] { ShowPeriodNotEnded(nullptr); }, " Period Not Ended",
         {"The period for the open obligation has not yet ended\nso the associated VAT return cannot be submitted."},
         {"Ok"}, {""}, "Ok", false, -1},
        {"UpdateAvailable", [] { ShowUpdateAvailable(nullptr, QStringLiteral("2.1"), true); }, " Update Available",
         {"Vornalk version 2.1 is available."}, {"Release Notes", "Download", "Ok"},
         {Hint("UpdateAvailableLaunch_Button_ReleaseNotes"), Hint("UpdateAvailableLaunch_Button_Download"),
          Hint("UpdateAvailableLaunch_Button_OK")},
         "Download", true, 120},
        {"UpdateAvailable without the box", [] { ShowUpdateAvailable(nullptr, QStringLiteral("2.1"), false); },
         " Update Available", {"Vornalk version 2.1 is available."}, {"Release Notes", "Download", "Ok"},
         {Hint("UpdateAvailableLaunch_Button_ReleaseNotes"), Hint("UpdateAvailableLaunch_Button_Download"),
          Hint("UpdateAvailableLaunch_Button_OK")},
         "Download", false, 120},
        {"CriticalUpdateRequired", [] { ShowCriticalUpdateRequired(nullptr, QStringLiteral("2.0")); },
         " Critical Update Required", {"To continue using Vornalk it must be updated to version 2.0"},
         {"Release Notes", "Download", "Exit"},
         {Hint("CriticalUpdateRequired_Button_ReleaseNotes"), Hint("CriticalUpdateRequired_Button_Update"),
          Hint("CriticalUpdateRequired_Button_Exit")},
         "Download", false, -1},
        {"UpdateUnavailable", [] { ShowUpdateUnavailable(nullptr, QStringLiteral("1.3")); }, " Update Unavailable",
         {"A Vornalk update is unavailable at this time.\n\nThe current Vornalk version is 1.3."}, {"Ok"},
         {Hint("UpdateUnavailable_Button_OK")}, "Ok", false, -1},
        {"VrnNotFound", [] { ShowVrnNotFound(nullptr); }, " Not Found",
         {"The VAT registration number does not match\nany UK-VAT registered business."}, {"Ok"}, {""}, "Ok", false,
         -1},
        {"ConfirmOpenWebPage", [] { ConfirmOpenWebPage(nullptr); }, " Open Web Page in Browser",
         {"Are you sure you want to open the web page in the default browser?"}, {"Yes", "No"},
         {Hint("OpenWebPageInBrowser_Button_Yes"), Hint("OpenWebPageInBrowser_Button_No")}, "Yes", false, -1},
        {"SelectFiguresInstructions", [] { ShowSelectFiguresInstructions(nullptr); }, " Select Figures Instructions",
         {"Right-click a figure in the spreadsheet then select the corresponding box number or description from the "
          "pop-up menu to update the associated Sheet Name, Cell and figure.\n\nRepeat this for all applicable "
          "figures then click the Close button."},
         {"Ok"}, {Hint("SelectFiguresInstructions_Button_OK")}, "Ok", true, 140},
    };
    // Each entry is shown once: a snapshot is taken and the box is closed with the close box.
    for (const auto &m : messages) {
      ModalDriver driver;
      TMessageView seen;
      driver.Then(KBox, [&](QWidget *w) { seen = Look(w); });
      // The close box is used so that no button's action runs; the checks after the loop rely on
      // that.
      driver.CloseBox(KBox);
      m.show();
      QVERIFY2(driver.Done(), m.name);
      QVERIFY2(seen.title == m.title, m.name);
      for (const QString &part : m.textParts)
        QVERIFY2(seen.text.contains(part), qPrintable(QStringLiteral("%1: %2").arg(m.name, seen.text)));
      QVERIFY2(seen.buttons == m.buttons, qPrintable(QStringLiteral("%1: %2").arg(m.name, seen.buttons.join('/'))));
      QVERIFY2(seen.hints == m.hints, qPrintable(QStringLiteral("%1: %2").arg(m.name, seen.hints.join('/'))));
      QVERIFY2(seen.focused == m.focused, m.name);
      QVERIFY2(seen.checkBox == m.checkBox, m.name);
      // Messages whose label is fitted to the text (widthMM -1) skip the width check.
      if (m.widthMM > 0)
        QVERIFY2(seen.labelWidth == MMToPixels(nullptr, m.widthMM), m.name);
    }
    // Closing with the close box acts on nothing.
    QVERIFY(FBrowser->Opened.isEmpty());
    QVERIFY(FMainForm->FActions.isEmpty());
    QVERIFY(!QFile::exists(AppIniFile));
    // Guards the hint comparisons above: if hints failed to load, empty strings on both sides
    // would compare equal.
    QVERIFY(!Hint("NotConnectedWithHMRC_Button_Yes").isEmpty());
  }

  void doNotShowAgainClearsItsPreference_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("tick");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("written"); // the one key written, empty for none
    QTest::newRow("Business Not Found, ticked, No") << "BusinessNotFound" << true << "No" << "BusinessNotFound";
    // Not ticked, nothing is written, even though Yes was chosen.
    QTest::newRow("Business Not Found, not ticked, Yes") << "BusinessNotFound" << false << "Yes" << "";
    QTest::newRow("Update Available, ticked, Ok") << "UpdateAvailable" << true << "Ok" << "ShowUpdates";
    // A ticked box is honoured whichever button closes the message, including Download.
    QTest::newRow("Update Available, ticked, Download") << "UpdateAvailable" << true << "Download" << "ShowUpdates";
    QTest::newRow("Select Figures, ticked") << "SelectFiguresInstructions" << true << "Ok" << "ShowSFInstruction";
    QTest::newRow("Select Figures, not ticked") << "SelectFiguresInstructions" << false << "Ok" << "";
  }
  void doNotShowAgainClearsItsPreference() {
    QFETCH(QString, message);
    QFETCH(bool, tick);
    QFETCH(QString, button);
    QFETCH(QString, written);
    ModalDriver driver;
    driver.Then(KBox, [&](QWidget *w) {
      // Ticked before the click, so the box is already checked when the message closes.
      if (tick)
        w->findChild<QCheckBox *>()->setChecked(true);
      FindButton(w, button)->click();
    });
    // Copy used to prove that the preferences other than the written one are unchanged.
    const TPreferences before = Preferences;
    if (message == QLatin1String("BusinessNotFound"))
      QCOMPARE(ShowBusinessNotFound(nullptr), button == QLatin1String("Yes"));
    else if (message == QLatin1String("UpdateAvailable"))
      ShowUpdateAvailable(nullptr, QStringLiteral("2.1"), true);
    else
      ShowSelectFiguresInstructions(nullptr);
    QVERIFY2(driver.Done(), qPrintable(driver.Failure()));
    // The file holds exactly one key, set to 0 under [Application], or nothing at all when no key
    // is written.
    QCOMPARE(AppIniText().trimmed(),
             written.isEmpty() ? QString() : QStringLiteral("[Application]\n%1=0").arg(written));
    // The in-memory preference is cleared only for the key that was written.
    QCOMPARE(Preferences.BusinessNotFound, written == QLatin1String("BusinessNotFound") ? false : before.BusinessNotFound);
    QCOMPARE(Preferences.ShowUpdates, written == QLatin1String("ShowUpdates") ? false : before.ShowUpdates);
    QCOMPARE(Preferences.ShowSFInstruction, written == QLatin1String("ShowSFInstruction") ? false : before.ShowSFInstruction);
  }

  void linkButtonsOpenTheirPages_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("emptyTable");
    QTest::addColumn<QString>("opened");
    QTest::newRow("Not Connected: Learn More") << "NotConnected" << "Learn More" << false
                                               << "https://help.example.com/connecting";
    QTest::newRow("Update Available: Download") << "UpdateAvailable" << "Download" << false << "https://example.com/dl";
    QTest::newRow("Update Available: Release Notes") << "UpdateAvailable" << "Release Notes" << false
                                                     << "https://example.com/notes";
    QTest::newRow("Critical Update: Download") << "CriticalUpdate" << "Download" << false << "https://example.com/dl";
    QTest::newRow("Critical Update: Exit") << "CriticalUpdate" << "Exit" << false << "";
    // With an empty link table, Download still closes the message but opens nothing.
    QTest::newRow("empty link table: Download still closes") << "CriticalUpdate" << "Download" << true << "";
  }
  void linkButtonsOpenTheirPages() {
    QFETCH(QString, message);
    QFETCH(QString, button);
    QFETCH(bool, emptyTable);
    QFETCH(QString, opened);
    if (emptyTable)
      ServerUrls.clear();
    ModalDriver driver;
    driver.Click(KBox, button);
    if (message == QLatin1String("NotConnected"))
      ShowNotConnectedWithHMRC(nullptr, TMTD_Type::mtdIT, QStringLiteral("Jo"));
    else if (message == QLatin1String("UpdateAvailable"))
      ShowUpdateAvailable(nullptr, QStringLiteral("2.1"), false);
    else
      ShowCriticalUpdateRequired(nullptr, QStringLiteral("2.1"));
    QVERIFY2(driver.Done(), qPrintable(driver.Failure()));
    // Exactly one page opened, or none for Exit and for the empty table.
    QCOMPARE(FBrowser->Opened, opened.isEmpty() ? QList<QUrl>() : QList<QUrl>{QUrl(opened)});
    QVERIFY(FMainForm->FActions.isEmpty());
    // Link buttons neither post actions nor write settings.
    QVERIFY(!QFile::exists(AppIniFile));
  }

  void learnMoreKeepsTheMessageOpen_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("closer");
    QTest::addColumn<QString>("opened");
    QTest::newRow("Locked Data") << "LockedData" << "Exit" << "https://help.example.com/locked";
    QTest::newRow("Connection With HMRC Failed") << "ConnectFailed" << "Ok" << "https://help.example.com/failed";
  }
  void learnMoreKeepsTheMessageOpen() {
    QFETCH(QString, message);
    QFETCH(QString, closer);
    QFETCH(QString, opened);
    // Makes Learn More ask for confirmation before opening the page.
    Preferences.WebPageConfirm = true;
    ModalDriver driver;
    // Learn More does not close the message, so the next actions still find a box named KBox.
    driver.Click(KBox, QStringLiteral("Learn More"));
    // With WebPageConfirm set, the question comes over the message first.
    driver.Click(KBox, QStringLiteral("Yes"));
    // Runs on the message once it is back on top, checks that the page is already open, then
    // closes it with the row's button.
    driver.Then(KBox, [&](QWidget *w) {
      QCOMPARE(FBrowser->Opened, QList<QUrl>{QUrl(opened)});
      FindButton(w, closer)->click();
    });
    if (message == QLatin1String("LockedData"))
      ShowLockedData(nullptr, QStringLiteral("bob"));
    else
      ShowHMRCConnectFailed(nullptr);
    QVERIFY2(driver.Done(), qPrintable(driver.Failure()));
    const QString title = message == QLatin1String("LockedData") ? QStringLiteral(" Locked Data")
                                                                  : QStringLiteral(" Connection With HMRC Failed");
    // Titles in the order the boxes appeared: the message, the confirmation over it, then the same
    // message again.
    QCOMPARE(driver.Seen(), (QStringList{title, " Open Web Page in Browser", title}));
    // Cleared again so later tests open pages without asking.
    Preferences.WebPageConfirm = false;
  }

  void yesPostsTheConnectActionToTheMainWindow() {
    ModalDriver driver;
    driver.Click(KBox, QStringLiteral("Yes"));
    ShowNotConnectedWithHMRC(nullptr, TMTD_Type::mtdVAT, QStringLiteral("Acme Ltd"));
    QVERIFY2(driver.Done(), qPrintable(driver.Failure()));
    // Posted, not sent: the main window acts after the message has returned.
    QVERIFY(FMainForm->FActions.isEmpty());
    QTRY_COMPARE(FMainForm->FActions.size(), 1);
    // WParam is 1 and LParam is the tax type passed in.
    QCOMPARE(FMainForm->FActions.first(), (QPair<qintptr, qintptr>(1, qintptr(TMTD_Type::mtdVAT))));
  }

  void yesNoBoxAnswersKeysAndCloseBox_data() {
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("result");
    QTest::newRow("Enter presses the focused Yes") << "Enter" << mrYes;
    // Esc presses the button given as the cancel button, here No.
    QTest::newRow("Esc presses the cancel button No") << "Esc" << mrNo;
    // The close box gives mrCancel even though the box has no Cancel button.
    QTest::newRow("close box gives Cancel") << "CloseBox" << mrCancel;
    QTest::newRow("click No") << "No" << mrNo;
  }
  void yesNoBoxAnswersKeysAndCloseBox() {
    QFETCH(QString, answer);
    QFETCH(int, result);
    QWidget owner;
    owner.resize(800, 600);
    owner.show();
    ModalDriver driver;
    QStringList captions;
    QString focused, title;
    driver.Then(KBox, [&](QWidget *w) {
      captions = Captions(RowButtons(w));
      focused = w->focusWidget() ? w->focusWidget()->property("text").toString() : QString();
      title = w->windowTitle();
    });
    if (answer == QLatin1String("Enter"))
      driver.Key(KBox, Qt::Key_Return);
    else if (answer == QLatin1String("Esc"))
      driver.Key(KBox, Qt::Key_Escape);
    else if (answer == QLatin1String("CloseBox"))
      driver.CloseBox(KBox);
    else
      driver.Click(KBox, answer);
    // Yes and No with no hints; mbNo is the button Esc presses and mbYes is the default that has
    // focus and answers Enter.
    const int got = ShowMessageBox(&owner, QStringLiteral("Delete the business?"),
                                   TGenericInformationDialog_Type::gidtQuery, {mbYes, mbNo}, {}, mbNo, mbYes);
    QVERIFY2(driver.Done(), qPrintable(driver.Failure()));
    QCOMPARE(got, result);
    QCOMPARE(captions, (QStringList{"Yes", "No"}));
    QCOMPARE(focused, QStringLiteral("Yes"));
    // The query type's title, with a leading space like every other title.
    QCOMPARE(title, QStringLiteral(" Confirmation"));
  }

  void buttonsStandRightToLeftWithMillimetreGaps() {
    TGenericInformationDialog dialog(nullptr, QStringLiteral("Question"), QStringLiteral("Text"),
                                     TGenericInformationDialog_Type::gidtQuery, -1);
    // The first button added stands rightmost; later ones go to its left.
    QPushButton *first = dialog.AddButton(true, QStringLiteral("Cancel"), QString(), mrCancel);
    QPushButton *second = dialog.AddButton(false, QStringLiteral("A much longer caption"), QString(), mrOk);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const int panelWidth = dialog.ButtonPanel()->width();
    // 1 mm from the panel's right edge, 3 mm between buttons (4 and 11 pixels at 96 per inch).
    QCOMPARE(first->geometry().right() + 1, panelWidth - MMToPixels(&dialog, 1));
    QCOMPARE(first->x() - (second->geometry().right() + 1), MMToPixels(&dialog, 3));
    // A short caption keeps the 75 pixel minimum width.
    QCOMPARE(first->width(), 75);
    // A longer caption gets its text width plus 6 mm of padding.
    const int needed = QFontMetrics(dialog.font()).horizontalAdvance(second->text()) + MMToPixels(&dialog, 6);
    QCOMPARE(second->width(), needed);
    // The box has a fixed size.
    QVERIFY(dialog.minimumSize() == dialog.maximumSize());
  }

  void sizeFollowsTheText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("widest");
    QTest::addColumn<int>("labelWidth");
    QTest::addColumn<int>("lines");
    // The rows are computed with DejaVu Sans at 13 pixels and rely on it matching the dialog's
    // font.
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(13);
    const QFontMetrics fm(f);
    // A line 150 mm wide (about 567 pixels): repeated words until it is.
    QString wide;
    // Adds words until the line reaches 150 mm; trimmed then drops the trailing space.
    while (fm.horizontalAdvance(wide) < MMToPixels(nullptr, 150))
      wide += QStringLiteral("word ");
    wide = wide.trimmed();
    // Short text leaves the label at its 80 mm minimum width.
    QTest::newRow("short text takes the 80 mm minimum") << "Folder not found." << -1 << MMToPixels(nullptr, 80) << 1;
    // A fitted label is as wide as the widest line plus 4 mm, so the line stays on one line.
    QTest::newRow("wide line plus 4 mm") << wide << -1 << fm.horizontalAdvance(wide) + MMToPixels(nullptr, 4) << 1;
    // A fixed 120 mm width wraps the 150 mm line onto 2 lines.
    QTest::newRow("fixed 120 mm wraps the wide line") << wide << 120 << MMToPixels(nullptr, 120) << 2;
    // Four lines, and no CR may remain in the label text afterwards.
    QTest::newRow("CR, LF and CR LF each break a line") << "one\rtwo\nthree\r\nfour" << -1 << MMToPixels(nullptr, 80) << 4;
  }
  void sizeFollowsTheText() {
    QFETCH(QString, text);
    QFETCH(int, widest);
    QFETCH(int, labelWidth);
    QFETCH(int, lines);
    // The last argument is the fixed width in mm, or -1 to fit the text.
    TGenericInformationDialog dialog(nullptr, QStringLiteral("Size"), text, TGenericInformationDialog_Type::gidtError,
                                     widest);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const QLabel *label = dialog.InformationLabel();
    const QFontMetrics fm(label->font());
    QCOMPARE(label->width(), labelWidth);
    // Height of the text wrapped at the label's width.
    const int textHeight = fm.boundingRect(QRect(0, 0, labelWidth, fm.height()), Qt::TextWordWrap, label->text()).height();
    // Line count is the wrapped height divided by the line spacing.
    QCOMPARE(textHeight / fm.lineSpacing(), lines);
    // The label is 8 mm taller than its text.
    QCOMPARE(label->height(), textHeight + MMToPixels(&dialog, 8));
    QVERIFY(!label->text().contains(QLatin1Char('\r')));
  }

  // A message wider than the screen (a user name of 256 wide characters, a long line of words)
  // keeps its box on the screen, buttons included: the text wraps, a long word anywhere, and reads
  // the same.
  void boxFitsTheScreen_data() {
    QTest::addColumn<QString>("name");
    // 256 copies of one wide character, with no space to break at.
    QTest::newRow("256 wide characters") << QString(256, QChar(0x5BEC));
    QTest::newRow("long line of words") << QStringLiteral("word ").repeated(400).trimmed();
  }
  void boxFitsTheScreen() {
    QFETCH(QString, name);
    // Available geometry leaves out the parts of the screen reserved for panels and taskbars.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    ModalDriver driver;
    QSize size;
    QString shown;
    int exitRight = 0;
    bool fits = false;
    driver.Then(KBox, [&](QWidget *w) {
      // Frame size, so the title bar counts against the screen height.
      size = w->frameGeometry().size();
      const QLabel *label = w->findChild<QLabel *>(QStringLiteral("InformationLabel"));
      shown = label->text();
      // Every line, wrapped, fits the label: nothing is cut off.
      const QRect text = label->fontMetrics().boundingRect(QRect(0, 0, label->width(), 0), Qt::TextWordWrap, shown);
      fits = text.width() <= label->width() && text.height() <= label->height();
      QAbstractButton *exit = FindButton(w, QStringLiteral("Exit"));
      // The Exit button's right edge, in dialog coordinates, must lie within the frame width.
      exitRight = exit->mapTo(w, QPoint(exit->width(), 0)).x();
      exit->click();
    });
    ShowLockedData(nullptr, name);
    QVERIFY2(driver.Done(), qPrintable(driver.Failure()));
    QVERIFY2(size.width() <= area.width() && size.height() <= area.height(),
             qPrintable(QStringLiteral("%1x%2").arg(size.width()).arg(size.height())));
    QVERIFY(exitRight <= size.width());
    QVERIFY(fits);
    // U+200B is the zero-width space; with these break points removed, the text reads exactly as
    // the plain message.
    QCOMPARE(shown.remove(QChar(0x200B)), QStringLiteral("The Vornalk data is locked and in use by \"%1\".").arg(name));
  }

  void hintsAreReadOnlyForTheButtonsPresent() {
    ModalDriver driver;
    QStringList tips;
    driver.Then(KBox, [&](QWidget *w) {
      for (QPushButton *b : RowButtons(w))
        tips << b->toolTip();
    });
    driver.Click(KBox, QStringLiteral("Yes"));
    // Two hints, indexed by the kinds Yes (0) and No (1): enough for a Yes/No box.
    const int got =
        ShowMessageBox(nullptr, QStringLiteral("Sure?"), TGenericInformationDialog_Type::gidtWarning, {mbNo, mbYes},
                       {QStringLiteral("Yes hint"), QStringLiteral("No hint")}, mbNo, mbYes, QStringLiteral("Own"));
    QVERIFY2(driver.Done(), qPrintable(driver.Failure()));
    QCOMPARE(got, mrYes);
    // Yes still stands left of No, and each button carries the hint at its kind's index.
    QCOMPARE(tips, (QStringList{"Yes hint", "No hint"}));
    // The own caption gets the same leading space as the built-in ones.
    QCOMPARE(driver.Seen(), QStringList{" Own"});
  }

  void everyTypeHasItsIconAndCaption_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("icon");
    QTest::newRow("error") << int(TGenericInformationDialog_Type::gidtError) << " Error" << "Error_Red";
    QTest::newRow("information") << int(TGenericInformationDialog_Type::gidtInformation) << " Information"
                                 << "Info_Green";
    QTest::newRow("query") << int(TGenericInformationDialog_Type::gidtQuery) << " Confirmation" << "Help_Green";
    QTest::newRow("warning") << int(TGenericInformationDialog_Type::gidtWarning) << " Warning" << "Warning_Orange";
  }
  void everyTypeHasItsIconAndCaption() {
    QFETCH(int, type);
    QFETCH(QString, caption);
    QFETCH(QString, icon);
    ModalDriver driver;
    QImage shown;
    driver.Then(KBox, [&](QWidget *w) {
      // Captured while the box is open; the image may be larger than the 40 pixel icon.
      shown = w->findChild<TImage *>(QStringLiteral("InformationImage"))->Rendered();
    });
    driver.Click(KBox, QStringLiteral("OK"));
    // The int column is cast back to the type enum.
    QCOMPARE(ShowMessageBox(nullptr, QStringLiteral("x"), TGenericInformationDialog_Type(type), {mbOK}, {}, mbOK, mbOK),
             mrOk);
    QVERIFY2(driver.Done(), qPrintable(driver.Failure()));
    QCOMPARE(driver.Seen(), QStringList{caption});
    TImage expected;
    expected.resize(40, 40);
    LoadImageResource(&expected, icon);
    // Only the top-left 40 by 40 area is compared with the icon loaded on its own.
    QCOMPARE(shown.copy(0, 0, 40, 40), expected.Rendered());
  }

  void escWithoutCancelButtonKeepsTheDialogOpen() {
    TGenericInformationDialog dialog(nullptr, QStringLiteral("Keep"), QStringLiteral("Text"),
                                     TGenericInformationDialog_Type::gidtInformation, -1);
    int clicks = 0;
    // Neither button is flagged as cancel, so Esc has no button to press.
    dialog.AddButton(false, QStringLiteral("Ok"), QString(), mrOk);
    // mrNone plus a callback: the click runs the callback and leaves the box open.
    QPushButton *more = dialog.AddButton(false, QStringLiteral("More"), QString(), mrNone, [&] { ++clicks; });
    QCheckBox *box = dialog.AddCheckBox(QStringLiteral(" Do not show again "), QString());
    // Buttons are placed right to left, so reversing the tab order makes Tab run left to right.
    dialog.ReverseTabOrder();
    ModalDriver driver;
    driver.Key(KBox, Qt::Key_Escape);
    driver.Click(KBox, QStringLiteral("More"));
    driver.Then(KBox, [&](QWidget *w) {
      // Still open after Esc and after the button without a modal result; Tab runs left to right.
      QCOMPARE(box->nextInFocusChain(), static_cast<QWidget *>(more));
      // Clicked 8 pixels from the left, on the indicator, so the box toggles.
      QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
      FindButton(w, QStringLiteral("Ok"))->click();
    });
    QCOMPARE(dialog.exec(), mrOk);
    QVERIFY2(driver.Done(), qPrintable(driver.Failure()));
    QCOMPARE(clicks, 1);
    QVERIFY(box->isChecked());
    // The check box stands at the left edge of its parent.
    QCOMPARE(box->x(), 0);
  }
};

QTEST_MAIN(TestGenericInformationDialog)
#include "TestGenericInformationDialog.moc"
