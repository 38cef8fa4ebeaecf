// The base dialog and the base window (size, results, placement in App.ini, the wheel step,
// hints), the image that greys when disabled and the combo box that drops its selection.
#include "framework/CApplication.h"
#include "framework/CCombo.h"
#include "framework/CFormStyle_Dialog1.h"
#include "framework/CFormStyle_Form1.h"
#include "framework/CImage.h"
#include "framework/CPanel.h"
#include "records/CShared_Types.h"
#include "framework/CShared_Window.h"
#include "records/CShared_Global.h"
#include "records/CShared_INI.h"
#include "support/ModalDriver.h"
#include "support/TestEnv.h"

#include <QHelpEvent>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QToolTip>
#include <algorithm>
#include <memory>

namespace {
// Dialog subclass that counts SetHints calls and can veto one Ok press, so dialogResults can check
// both the hint call count and a descendant keeping the dialog open.
class THintedDialog : public TFormStyle_Dialog1 {
public:
  using TFormStyle_Dialog1::TFormStyle_Dialog1;
  // Counts SetHints calls; dialogResults expects exactly 1 after a full exec, whichever way the
  // dialog was closed.
  int FHintCalls = 0;
  // When true, the next Ok click is turned back into mrNone and the flag is cleared, so only the
  // first Ok is refused and a second Ok closes with mrOk.
  bool FRefuseOk = false;

protected:
  // Overrides without calling the base, so the title labels' hints that dialogResults still finds
  // must be set somewhere other than SetHints.
  void SetHints() override {
    ++FHintCalls;
    Dialog1ButtonOk->setToolTip(QStringLiteral("Save the changes"));
  }
  // The base FormCreate runs first, and this handler is connected after it. Qt calls slots in
  // connection order, so any clicked handler the base connected runs before this one, and this
  // one's mrNone overwrites the result.
  void FormCreate() override {
    TFormStyle_Dialog1::FormCreate();
    // A descendant that validates: Ok keeps the dialog open while the check fails.
    connect(Dialog1ButtonOk, &QPushButton::clicked, this, [this] {
      if (FRefuseOk) {
        FRefuseOk = false;
        SetModalResult(mrNone);
      }
    });
  }
};

// Window subclass that only counts SetHints calls; windowPlacement expects one call during
// EnsureCreated.
class THintedWindow : public TFormStyle_Form1 {
public:
  using TFormStyle_Form1::TFormStyle_Form1;
  int FHintCalls = 0;

protected:
  void SetHints() override { ++FHintCalls; }
};

// Reads a key from the TestForm section of AppIniFile, which is the section the window named
// TestForm writes its placement to. It returns an empty string when the key is absent.
QString Stored(const char *AKey) {
  return IniReadString(AppIniFile, QStringLiteral("TestForm"), QString::fromLatin1(AKey), QString(), false);
}
// Seeds a placement value in the same section, so the window finds it when it is created.
void Store(const char *AKey, const QString &AValue) {
  IniWriteString(AppIniFile, QStringLiteral("TestForm"), QString::fromLatin1(AKey), AValue, false);
}
} // namespace

class TestFormStyle : public QObject {
  Q_OBJECT
  std::unique_ptr<TestEnv> FEnv;
  // Shown owner at (100, 80), 1000 by 800, so its centre is (600, 480). The centring checks in
  // dialogIsFixedAndWindowResizable and windowPlacement are computed from these numbers.
  std::unique_ptr<QWidget> FOwner;

private slots:
  void initTestCase() {
    FEnv = std::make_unique<TestEnv>();
    // AppIniFile is only usable once the application paths are set.
    QVERIFY(InitAppPaths(QString(), QStringLiteral("/Vornalk")));
    FOwner = std::make_unique<QWidget>();
    FOwner->setGeometry(100, 80, 1000, 800);
    FOwner->show();
  }

  void dialogIsFixedAndWindowResizable() {
    TFormStyle_Dialog1 dialog(FOwner.get());
    // The two false flags are savePosition and saveSize, as in windowPlacement, so the window
    // keeps its design size of 566 by 422 and nothing is read.
    TFormStyle_Form1 window(FOwner.get(), false, false);
    for (QWidget *w : {static_cast<QWidget *>(&dialog), static_cast<QWidget *>(&window)}) {
      QVERIFY(!(w->windowFlags() & Qt::WindowMinimizeButtonHint));
      QVERIFY(!(w->windowFlags() & Qt::WindowMaximizeButtonHint));
      QVERIFY(w->windowFlags() & Qt::WindowCloseButtonHint);
    }
    // Equal minimum and maximum sizes fix the dialog at 586 by 350.
    QCOMPARE(dialog.minimumSize(), QSize(586, 350));
    QCOMPARE(dialog.maximumSize(), QSize(586, 350));
    QCOMPARE(window.size(), QSize(566, 422));
    // The window stays resizable: its maximum width is above the design width and its minimum
    // width is below it.
    QVERIFY(window.maximumSize().width() > 566 && window.minimumSize().width() < 566);
    // The design's layout: content framed between the title lines and the button row.
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Cancel is 75 by 25 with 16 pixel margins at the bottom right: (586-16-75, 350-16-25) = (495,
    // 309).
    QCOMPARE(dialog.Dialog1ButtonCancel->mapTo(&dialog, QPoint(0, 0)), QPoint(586 - 16 - 75, 350 - 16 - 25));
    // Ok sits one button width plus an 8 pixel gap to the left of Cancel: 586-16-75-75-8 = 412.
    QCOMPARE(dialog.Dialog1ButtonOk->mapTo(&dialog, QPoint(0, 0)).x(), 586 - 16 - 75 - 75 - 8);
    // The help label, 24 pixels wide, sits at the top right: x = 586-16-24 = 546, y = 8.
    QCOMPARE(dialog.Dialog1LabelTitleHelp->mapTo(&dialog, QPoint(0, 0)), QPoint(586 - 16 - 24, 8));
    // The guidance label is 4 pixels left of the help label: 546-4-24 = 518.
    QCOMPARE(dialog.Dialog1LabelTitleGuidance->mapTo(&dialog, QPoint(0, 0)).x(), 586 - 16 - 24 - 4 - 24);
    // The content panel ends 16 pixels above the button row: 350-16-25-16 = 293.
    QCOMPARE(dialog.Dialog1ContentPanel->geometry().bottom() + 1, 350 - 16 - 25 - 16);
    QCOMPARE(dialog.Dialog1ContentDetailsPanel->geometry().left(), 16);
    // Centred on its owner.
    QCOMPARE(dialog.frameGeometry().center(), FOwner->frameGeometry().center());
    dialog.done(mrCancel);
  }

  void dialogResults_data() {
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("result");
    QTest::addColumn<bool>("refuseOnce");
    QTest::newRow("Ok") << "Dialog1ButtonOk" << mrOk << false;
    QTest::newRow("Cancel") << "Dialog1ButtonCancel" << mrCancel << false;
    QTest::newRow("Esc") << "Esc" << mrCancel << false;
    QTest::newRow("close box") << "CloseBox" << mrCancel << false;
    // Two Ok clicks are set up for this row; THintedDialog refuses the first, so exec only returns
    // on the second.
    QTest::newRow("Ok refused by the descendant, then Ok") << "Dialog1ButtonOk" << mrOk << true;
  }
  void dialogResults() {
    QFETCH(QString, answer);
    QFETCH(int, result);
    QFETCH(bool, refuseOnce);
    THintedDialog dialog(FOwner.get());
    dialog.setObjectName(QStringLiteral("HintedDialog"));
    dialog.FRefuseOk = refuseOnce;
    // The driver's actions are arranged before exec, because exec blocks until the dialog closes.
    ModalDriver driver;
    if (refuseOnce)
      driver.Click(QStringLiteral("HintedDialog"), answer);
    if (answer == QLatin1String("Esc"))
      driver.Key(QStringLiteral("HintedDialog"), Qt::Key_Escape);
    else if (answer == QLatin1String("CloseBox"))
      driver.CloseBox(QStringLiteral("HintedDialog"));
    else
      driver.Click(QStringLiteral("HintedDialog"), answer);
    // Esc and the close box both give mrCancel, the same result as the Cancel button.
    QCOMPARE(dialog.exec(), result);
    QVERIFY2(driver.Done(), qPrintable(driver.Failure()));
    QCOMPARE(dialog.FHintCalls, 1);
    // The override's own hint replaces any base text on Ok, while the two title labels keep the
    // base hints.
    QCOMPARE(dialog.Dialog1ButtonOk->toolTip(), QStringLiteral("Save the changes"));
    QCOMPARE(dialog.Dialog1LabelTitleHelp->toolTip(), KHelpImageHint);
    QCOMPARE(dialog.Dialog1LabelTitleGuidance->toolTip(), KGuidanceImageHint);
  }

  void hintsFollowTheApplicationSwitch() {
    THintedDialog dialog(FOwner.get());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    for (bool on : {false, true}) {
      // Application-wide switch: with it off, a button's ToolTip event must not produce its hint.
      SetShowHints(on);
      const QPoint at = dialog.Dialog1ButtonOk->mapToGlobal(QPoint(5, 5));
      // A tip that only a hint shown in its place would replace.
      QToolTip::showText(at, QStringLiteral("marker"), &dialog);
      // Synthetic tooltip request at (5, 5) inside Ok, with the matching global position.
      QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), at);
      QCoreApplication::sendEvent(dialog.Dialog1ButtonOk, &help);
      QCOMPARE(QToolTip::text(), on ? QStringLiteral("Save the changes") : QStringLiteral("marker"));
    }
    // Restores the switch and hides the tip so later tests start with hints on.
    SetShowHints(true);
    QToolTip::hideText();
    dialog.done(mrCancel);
  }

  void windowPlacement_data() {
    QTest::addColumn<bool>("savePosition");
    QTest::addColumn<bool>("saveSize");
    QTest::addColumn<QString>("storedPosition");
    QTest::addColumn<bool>("maximised");
    // "40|50" is the valid left|top form; the row with "40;50" uses the wrong separator and is
    // treated as no stored position.
    QTest::newRow("position and size") << true << true << "40|50" << false;
    QTest::newRow("position only") << true << false << "40|50" << false;
    QTest::newRow("neither: centred, nothing written") << false << false << "40|50" << false;
    QTest::newRow("malformed position counts as absent") << true << true << "40;50" << false;
    QTest::newRow("closed maximised keeps the last normal placement") << true << true << "40|50" << true;
  }
  void windowPlacement() {
    QFETCH(bool, savePosition);
    QFETCH(bool, saveSize);
    QFETCH(QString, storedPosition);
    QFETCH(bool, maximised);
    // Seeded before construction, because placement is read while the window is created.
    Store("LeftTop", storedPosition);
    Store("WidthHeight", QStringLiteral("700|500"));
    THintedWindow window(FOwner.get(), savePosition, saveSize);
    // The object name decides the section the window reads and writes, matching the section Stored
    // and Store use.
    window.setObjectName(QStringLiteral("TestForm"));
    // Runs creation without showing, so size, position and hints are already applied when they are
    // checked below.
    window.EnsureCreated();
    const bool validPosition = storedPosition == QLatin1String("40|50");
    // A saved size of 700|500 is applied only when saveSize is set; otherwise the design size of
    // 566 by 422 stays.
    const QSize expectedSize = saveSize ? QSize(700, 500) : QSize(566, 422);
    QCOMPARE(window.size(), expectedSize);
    if (savePosition && validPosition) {
      QCOMPARE(window.pos(), QPoint(40, 50));
    } else {
      // Centred on the owner (with the size it had when it was centred).
      QCOMPARE(window.pos(), QPoint(100 + (1000 - 566) / 2, 80 + (800 - 422) / 2));
    }
    QCOMPARE(window.FHintCalls, 1);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Moved and resized after showing, so a write on close records 60|70 and 640|480.
    window.move(60, 70);
    window.resize(640, 480);
    if (maximised)
      window.setWindowState(Qt::WindowMaximized);
    window.done(mrCancel);
    // Closing maximised writes nothing, so both keys keep their seeded values, including the
    // malformed "40;50". A cleared save flag also leaves its key untouched.
    const bool writes = !maximised;
    QCOMPARE(Stored("LeftTop"), savePosition && writes ? QStringLiteral("60|70") : storedPosition);
    QCOMPARE(Stored("WidthHeight"), saveSize && writes ? QStringLiteral("640|480") : QStringLiteral("700|500"));
  }

  void windowWithoutOwnerReportsTheError() {
    // Centring needs an owner window: the creation handler's error is reported and the window
    // still opens.
    ModalDriver driver;
    QString message;
    // Captures the error box's text and answers it, so the non-modal show can continue.
    driver.Then(QStringLiteral("MessageDialog"), [&](QWidget *w) {
      message = w->property("text").toString();
      FindButton(w, QStringLiteral("OK"))->click();
    });
    TFormStyle_Form1 window(nullptr, false, false);
    window.show();
    // show does not block, so the event loop has to run before the error box appears and is
    // answered.
    QTRY_VERIFY(driver.Done());
    QCOMPARE(message, QStringLiteral("Invalid class typecast"));
    // The window stays open after the reported error.
    QVERIFY(window.isVisible());
    window.done(mrCancel);
  }

  void eachWheelEventScrollsSixteenMillimetres() {
    TFormStyle_Form1 window(FOwner.get(), false, false);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QScrollBar *bar = window.Form1ContentScrollBox->verticalScrollBar();
    // The range must allow three 60 pixel steps without clamping at either end.
    QVERIFY(bar->maximum() > 3 * 60);
    // 16 mm is 60 pixels here. Each wheel event moves by this amount, whatever the size of its
    // delta.
    QCOMPARE(MMToPixels(&window, 16), 60);
    QWidget *viewport = window.Form1ContentScrollBox->viewport();
    const struct {
      int delta;
      int expected;
    } steps[] = {{-120, 60}, {-1, 120}, {-960, 180}, {360, 120}, {0, 180}, {1, 120}};
    for (const auto &step : steps) {
      QWheelEvent wheel(QPointF(10, 10), viewport->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, step.delta),
                        Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
      QCoreApplication::sendEvent(viewport, &wheel);
      QCOMPARE(bar->value(), step.expected);
    }
    window.done(mrCancel);
  }

  void disabledImageIsGreyedAndRestored() {
    TImage image;
    image.resize(40, 40);
    LoadImageResource(&image, QStringLiteral("INFO_GREEN"));
    // Captures the image as painted while enabled, for comparison below.
    const QImage normal = image.Rendered();
    image.setEnabled(false);
    const QImage greyed = image.Rendered();
    QVERIFY(greyed != normal);
    int coloured = 0;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 40; ++x) {
        const QRgb before = normal.pixel(x, y), after = greyed.pixel(x, y);
        // Each greyed pixel has equal red, green and blue.
        QVERIFY(qRed(after) == qGreen(after) && qGreen(after) == qBlue(after));
        // Alpha is cut to at most 40 percent of the original, plus 1 for rounding.
        QVERIFY(qAlpha(after) <= qAlpha(before) * 0.4 + 1);
        // Counts visibly coloured pixels in the original, so the grey checks are not passing on an
        // already grey picture.
        coloured += qAlpha(before) > 0 && qRed(before) != qBlue(before);
      }
    QVERIFY(coloured > 100);
    image.setEnabled(true);
    // Re-enabling restores the exact original rendering.
    QCOMPARE(image.Rendered(), normal);
    // An unknown resource name throws rather than leaving the image blank.
    QVERIFY_THROWS_EXCEPTION(EVornalkError, LoadImageResource(&image, QStringLiteral("No_Such_Picture")));
  }

  // Icons drawn for the menu and the pages are kept for the sizes asked last, not for every size a
  // window being resized passes through. The cache's own copy is seen through the pixmaps handed
  // out: one nobody else holds any more is detached.
  void drawnIconsKeepOnlyTheLatestSizes() {
    ImageResourceData(QStringLiteral("Info_Green")); // registers the pictures
    const QString path = QStringLiteral(":/images/info_green.svg");
    // One picture shown at two sizes at once is drawn once for each, however often it is asked.
    const QPixmap small = CachedSvgPixmap(path, QSize(16, 16), 1);
    const QPixmap tall = CachedSvgPixmap(path, QSize(24, 36), 1);
    QVERIFY(!small.isNull() && !tall.isNull());
    for (int i = 0; i < 3; ++i) {
      // The same cacheKey means the cached pixmap is handed back rather than drawn again.
      QCOMPARE(CachedSvgPixmap(path, QSize(16, 16), 1).cacheKey(), small.cacheKey());
      QCOMPARE(CachedSvgPixmap(path, QSize(24, 36), 1).cacheKey(), tall.cacheKey());
    }
    QList<QPixmap> resized;
    // 400 distinct sizes from 20 to 419, as a window being resized would ask for.
    for (int side = 20; side < 420; ++side)
      resized << CachedSvgPixmap(path, QSize(side, side), 1);
    // A pixmap that is not detached still shares its data with the cache's copy, so this counts
    // the sizes the cache kept; it must be between 1 and 8.
    const auto kept = std::count_if(resized.cbegin(), resized.cend(), [](const QPixmap &p) { return !p.isDetached(); });
    QVERIFY2(kept >= 1 && kept <= 8, qPrintable(QString::number(kept)));
    QVERIFY(!resized.constLast().isDetached());
    // The last size asked for is still cached and is returned as the same pixmap.
    QCOMPARE(CachedSvgPixmap(path, QSize(419, 419), 1).cacheKey(), resized.constLast().cacheKey());
    // The 16 and 24 by 36 entries were dropped, leaving the local copies as their only holders.
    QVERIFY(small.isDetached() && tall.isDetached());
  }

  void comboDropsItsSelectionAfterResizeUnlessFocused() {
    QWidget window;
    auto *other = new QLineEdit(&window);
    auto *combo = new TCombo(&window, QStringLiteral("VAT100Box1Sheet"));
    combo->setEditable(true);
    combo->setGeometry(0, 40, 160, 25);
    // "Sheet1" is 6 characters long, so once the selection is dropped the cursor is at its end,
    // position 6.
    combo->setEditText(QStringLiteral("Sheet1"));
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    for (bool focused : {false, true}) {
      if (focused)
        combo->setFocus();
      else
        other->setFocus();
      // Focus changes go through the event loop, hence the polling compare.
      QTRY_COMPARE(combo->hasFocus(), focused);
      combo->lineEdit()->selectAll();
      // Widening by 20 pixels is the resize that makes an unfocused combo drop its selection.
      combo->resize(combo->width() + 20, combo->height());
      QCOMPARE(combo->lineEdit()->hasSelectedText(), focused);
      if (!focused)
        QCOMPARE(combo->lineEdit()->cursorPosition(), 6);
    }
  }
};

QTEST_MAIN(TestFormStyle)
#include "TestFormStyle.moc"
