// The side menu on its own: built in a real container on the offscreen platform, clicked by posted
// clicks and by the mouse, with its callback recorded.
#include "mainwindow/CMainForm_Menu.h"

#include <QApplication>
#include <QTest>
#include <QVBoxLayout>

namespace {

struct TClick {
  int Id;
  bool CanSelect, Expanding;
  bool operator==(const TClick &) const = default;
};

char *toString(const TClick &AClick) {
  return QTest::toString(QStringLiteral("(%1,%2,%3)").arg(AClick.Id).arg(AClick.CanSelect).arg(AClick.Expanding));
}

} // namespace

class TestMainForm_Menu : public QObject {
  Q_OBJECT

  QWidget *FWindow = nullptr;
  QWidget *FContainer = nullptr;
  QList<TClick> FClicks;

  void build() {
    FWindow = new QWidget;
    FWindow->resize(220, 700);
    FContainer = new QWidget(FWindow);
    auto *layout = new QVBoxLayout(FContainer);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addStretch(1);
    FContainer->setGeometry(0, 0, 220, 700);
    FClicks.clear();
    MainForm_Menu->Build(FContainer, [this](TMainForm_Menu_Item AId, bool ACanSelect, bool AExpanding) {
      FClicks.append({int(AId), ACanSelect, AExpanding});
    });
    FWindow->show();
  }

  // Delivers every posted click.
  void flush() { QCoreApplication::sendPostedEvents(); }

  TMenuItemPanel *item(int AId) { return MainForm_Menu->ItemPanel(AId); }
  bool selected(int AId) { return TMainForm_Menu::GetTagByte(item(AId)->Tag, mtbSelected) != 0; }

private slots:
  void init() { build(); }
  void cleanup() {
    delete FWindow;
    FWindow = nullptr;
  }

  void buildMakesFiveClosedGroupsAndPostsTheWelcomeClick() {
    const QList<TMenuGroupPanel *> groups = MainForm_Menu->Groups();
    QCOMPARE(groups.size(), 5);
    // Entries per group (header included), each followed by its separator.
    const int entries[] = {1, 8, 5, 7, 4};
    for (int g = 0; g < 5; ++g) {
      QCOMPARE(groups.at(g)->Items().size(), entries[g] * 2);
      QCOMPARE(groups.at(g)->height(), 37);
    }
    // The Welcome header is drawn selected before its click has been delivered.
    QVERIFY(selected(miWelcome));
    QCOMPARE(item(miWelcome)->background(), MenuColours::Selected);
    QCOMPARE(item(miIT)->background(), MenuColours::GroupHeader);
    QVERIFY(FClicks.isEmpty());
    flush();
    // Its group is closed too, so the header's click is posted twice.
    QCOMPARE(FClicks, (QList<TClick>{{miWelcome, true, true}, {miWelcome, true, true}}));
  }

  void clickOnAnEntryOfAClosedGroupPostsTheHeaderFirst() {
    flush();
    FClicks.clear();
    MainForm_Menu->Click(miVATBusinesses);
    QVERIFY(FClicks.isEmpty()); // nothing happens until the loop runs
    flush();
    QCOMPARE(FClicks, (QList<TClick>{{miVAT, true, true}, {miVATBusinesses, true, false}}));
    TMenuGroupPanel *vat = MainForm_Menu->Groups().at(2);
    QCOMPARE(vat->height(), 5 * 37);
    QCOMPARE(MainForm_Menu->Groups().at(0)->height(), 37);
    QVERIFY(selected(miVATBusinesses));
    QVERIFY(selected(miVAT));
    QVERIFY(!selected(miWelcome));
    QCOMPARE(item(miVATBusinesses)->background(), MenuColours::HoverSelected); // drawn as hovered after the click
    QCOMPARE(item(miVATObligations)->background(), 0xFFFFFFu);
    QCOMPARE(item(miVATObligations)->textColour(), 0u);
    QCOMPARE(item(miVATObligations)->Icon->pictureName(), QStringLiteral("Obligations_Green"));

    // A second entry of the open group: one click only.
    FClicks.clear();
    MainForm_Menu->Click(miVATObligations);
    flush();
    QCOMPARE(FClicks, (QList<TClick>{{miVATObligations, true, false}}));
    QVERIFY(!selected(miVATBusinesses));
  }

  void headerOfAClosedGroupIsClickedTwiceAndUnknownIdsPostNothing() {
    flush();
    FClicks.clear();
    MainForm_Menu->Click(miOptions);
    flush();
    QCOMPARE(FClicks, (QList<TClick>{{miOptions, true, true}, {miOptions, true, true}}));
    FClicks.clear();
    MainForm_Menu->Click(99);
    MainForm_Menu->Click(16);
    flush();
    QVERIFY(FClicks.isEmpty());
  }

  void mouseClicksBehaveAsPostedOnes() {
    flush();
    FClicks.clear();
    QTest::mouseClick(item(miSupport), Qt::LeftButton, {}, QPoint(50, 10));
    QCOMPARE(FClicks, (QList<TClick>{{miSupport, true, true}}));
    QCOMPARE(MainForm_Menu->Groups().at(4)->height(), 4 * 37);
    // Clicking the icon or caption counts as clicking the entry.
    QTest::mouseClick(item(miSupportGuides)->Caption, Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(FClicks.last(), (TClick{miSupportGuides, true, false}));
  }

  void backupIsDisabledAndIgnoresClicksAndHover() {
    flush();
    MainForm_Menu->Click(miOptions);
    flush();
    FClicks.clear();
    TMenuItemPanel *backup = item(miOptionsBackup);
    QVERIFY(!backup->Caption->isEnabled());
    QCOMPARE(backup->background(), 0xFFFFFFu);
    QCOMPARE(backup->Icon->pictureName(), QStringLiteral("Backup_Green"));
    MainForm_Menu->Click(miOptionsBackup);
    flush();
    MainForm_Menu->ItemMouseEnter(backup);
    QVERIFY(FClicks.isEmpty());
    QCOMPARE(backup->background(), 0xFFFFFFu);
  }

  void hoverColoursAndLeaveRepaints() {
    flush();
    TMenuItemPanel *header = item(miVAT);
    MainForm_Menu->ItemMouseEnter(header);
    QCOMPARE(header->background(), MenuColours::Hover);
    QCOMPARE(header->Icon->pictureName(), QStringLiteral("Value_Added_Tax_White"));
    MainForm_Menu->ItemMouseEnter(item(miWelcome));
    QCOMPARE(item(miWelcome)->background(), MenuColours::HoverSelected);
    MainForm_Menu->ItemMouseLeave(header);
    QCOMPARE(header->background(), MenuColours::GroupHeader);
    QCOMPARE(item(miWelcome)->background(), MenuColours::Selected);
  }

  void disabledHeaderKeepsItsGroupClosedUntilEnabledAgain() {
    flush();
    TMenuItemPanel *header = item(miVAT);
    MainForm_Menu->Disable(header, true);
    QCOMPARE(header->background(), 0xFFFFFFu);
    QCOMPARE(header->Icon->pictureName(), QStringLiteral("Value_Added_Tax_Green"));
    QVERIFY(!header->isEnabled());
    FClicks.clear();
    MainForm_Menu->Click(miVATObligations);
    flush();
    // The header ignores its posted click; the entry keeps its own state and still answers.
    QCOMPARE(FClicks, (QList<TClick>{{miVATObligations, true, false}}));
    QCOMPARE(MainForm_Menu->Groups().at(2)->height(), 37);

    MainForm_Menu->Disable(header, false);
    QCOMPARE(header->background(), MenuColours::Selected); // its group holds the selection
    QCOMPARE(header->Icon->pictureName(), QStringLiteral("Value_Added_Tax_White"));
    // The three headers Welcome, Options and Support always show their white picture.
    MainForm_Menu->Disable(item(miOptions), true);
    QCOMPARE(item(miOptions)->Icon->pictureName(), QStringLiteral("Options_White"));
  }

  void everyPictureExists() {
    // Each entry shows a picture in both colours (hover and plain).
    for (TMenuGroupPanel *group : MainForm_Menu->Groups())
      for (QWidget *w : group->Items())
        if (auto *panel = dynamic_cast<TMenuItemPanel *>(w)) {
          MainForm_Menu->ItemMouseEnter(panel);
          QVERIFY2(!MenuPicturePath(panel->Icon->pictureName()).isEmpty(), qPrintable(panel->Icon->pictureName()));
          MainForm_Menu->ItemMouseLeave(panel);
          QVERIFY2(!MenuPicturePath(panel->Icon->pictureName()).isEmpty(), qPrintable(panel->Icon->pictureName()));
        }
    QVERIFY(!MenuPicturePath(QStringLiteral("WELCOME_white")).isEmpty());
    QVERIFY(MenuPicturePath(QStringLiteral("NoSuchPicture")).isEmpty());
  }
};

QTEST_MAIN(TestMainForm_Menu)
#include "TestMainForm_Menu.moc"
