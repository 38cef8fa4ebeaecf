// The program's message box and ShowMessageBox: button order and places, modal results for the
// keys and the close box, the size fitted to the text, the "Do not show again" box.
#include "framework/CGenericInformationDialog.h"
#include "framework/CImage.h"
#include "framework/CPanel.h"
#include "support/ModalDriver.h"
#include "support/TestEnv.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace {
const QString KBox = QStringLiteral("GenericInformationDialog");

// The buttons of the row, left to right.
QList<QPushButton *> RowButtons(QWidget *ADialog) {
  auto *panel = ADialog->findChild<TPanel *>(QStringLiteral("ButtonPanel"));
  QList<QPushButton *> buttons = panel->findChildren<QPushButton *>();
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

class TestGenericInformationDialog : public QObject {
  Q_OBJECT
private slots:
  void yesNoBoxAnswersKeysAndCloseBox_data() {
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("result");
    QTest::newRow("Enter presses the focused Yes") << "Enter" << mrYes;
    QTest::newRow("Esc presses the cancel button No") << "Esc" << mrNo;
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
    const int got = ShowMessageBox(&owner, QStringLiteral("Delete the business?"),
                                   TGenericInformationDialog_Type::gidtQuery, {mbYes, mbNo}, {}, mbNo, mbYes);
    QVERIFY2(driver.Done(), qPrintable(driver.Failure()));
    QCOMPARE(got, result);
    QCOMPARE(captions, (QStringList{"Yes", "No"}));
    QCOMPARE(focused, QStringLiteral("Yes"));
    QCOMPARE(title, QStringLiteral(" Confirmation"));
  }

  void buttonsStandRightToLeftWithMillimetreGaps() {
    TGenericInformationDialog dialog(nullptr, QStringLiteral("Question"), QStringLiteral("Text"),
                                     TGenericInformationDialog_Type::gidtQuery, -1);
    QPushButton *first = dialog.AddButton(true, QStringLiteral("Cancel"), QString(), mrCancel);
    QPushButton *second = dialog.AddButton(false, QStringLiteral("A much longer caption"), QString(), mrOk);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const int panelWidth = dialog.ButtonPanel()->width();
    // 1 mm from the panel's right edge, 3 mm between buttons (4 and 11 pixels at 96 per inch).
    QCOMPARE(first->geometry().right() + 1, panelWidth - MMToPixels(&dialog, 1));
    QCOMPARE(first->x() - (second->geometry().right() + 1), MMToPixels(&dialog, 3));
    QCOMPARE(first->width(), 75);
    const int needed = QFontMetrics(dialog.font()).horizontalAdvance(second->text()) + MMToPixels(&dialog, 6);
    QCOMPARE(second->width(), needed);
    QVERIFY(dialog.minimumSize() == dialog.maximumSize());
  }

  void sizeFollowsTheText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("widest");
    QTest::addColumn<int>("labelWidth");
    QTest::addColumn<int>("lines");
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(13);
    const QFontMetrics fm(f);
    // A line 150 mm wide (about 567 pixels): repeated words until it is.
    QString wide;
    while (fm.horizontalAdvance(wide) < MMToPixels(nullptr, 150))
      wide += QStringLiteral("word ");
    wide = wide.trimmed();
    QTest::newRow("short text takes the 80 mm minimum") << "Folder not found." << -1 << MMToPixels(nullptr, 80) << 1;
    QTest::newRow("wide line plus 4 mm") << wide << -1 << fm.horizontalAdvance(wide) + MMToPixels(nullptr, 4) << 1;
    QTest::newRow("fixed 120 mm wraps the wide line") << wide << 120 << MMToPixels(nullptr, 120) << 2;
    QTest::newRow("CR, LF and CR LF each break a line") << "one\rtwo\nthree\r\nfour" << -1 << MMToPixels(nullptr, 80) << 4;
  }
  void sizeFollowsTheText() {
    QFETCH(QString, text);
    QFETCH(int, widest);
    QFETCH(int, labelWidth);
    QFETCH(int, lines);
    TGenericInformationDialog dialog(nullptr, QStringLiteral("Size"), text, TGenericInformationDialog_Type::gidtError,
                                     widest);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const QLabel *label = dialog.InformationLabel();
    const QFontMetrics fm(label->font());
    QCOMPARE(label->width(), labelWidth);
    const int textHeight = fm.boundingRect(QRect(0, 0, labelWidth, fm.height()), Qt::TextWordWrap, label->text()).height();
    QCOMPARE(textHeight / fm.lineSpacing(), lines);
    QCOMPARE(label->height(), textHeight + MMToPixels(&dialog, 8));
    QVERIFY(!label->text().contains(QLatin1Char('\r')));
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
    QCOMPARE(tips, (QStringList{"Yes hint", "No hint"}));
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
      shown = w->findChild<TImage *>(QStringLiteral("InformationImage"))->Rendered();
    });
    driver.Click(KBox, QStringLiteral("OK"));
    QCOMPARE(ShowMessageBox(nullptr, QStringLiteral("x"), TGenericInformationDialog_Type(type), {mbOK}, {}, mbOK, mbOK),
             mrOk);
    QVERIFY2(driver.Done(), qPrintable(driver.Failure()));
    QCOMPARE(driver.Seen(), QStringList{caption});
    TImage expected;
    expected.resize(40, 40);
    LoadImageResource(&expected, icon);
    QCOMPARE(shown.copy(0, 0, 40, 40), expected.Rendered());
  }

  void escWithoutCancelButtonKeepsTheDialogOpen() {
    TGenericInformationDialog dialog(nullptr, QStringLiteral("Keep"), QStringLiteral("Text"),
                                     TGenericInformationDialog_Type::gidtInformation, -1);
    int clicks = 0;
    dialog.AddButton(false, QStringLiteral("Ok"), QString(), mrOk);
    QPushButton *more = dialog.AddButton(false, QStringLiteral("More"), QString(), mrNone, [&] { ++clicks; });
    QCheckBox *box = dialog.AddCheckBox(QStringLiteral(" Do not show again "), QString());
    dialog.ReverseTabOrder();
    ModalDriver driver;
    driver.Key(KBox, Qt::Key_Escape);
    driver.Click(KBox, QStringLiteral("More"));
    driver.Then(KBox, [&](QWidget *w) {
      // Still open after Esc and after the button without a modal result; Tab runs left to right.
      QCOMPARE(box->nextInFocusChain(), static_cast<QWidget *>(more));
      QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
      FindButton(w, QStringLiteral("Ok"))->click();
    });
    QCOMPARE(dialog.exec(), mrOk);
    QVERIFY2(driver.Done(), qPrintable(driver.Failure()));
    QCOMPARE(clicks, 1);
    QVERIFY(box->isChecked());
    QCOMPARE(box->x(), 0);
  }
};

QTEST_MAIN(TestGenericInformationDialog)
#include "TestGenericInformationDialog.moc"
