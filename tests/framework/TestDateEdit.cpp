// The date picker in a real window on the offscreen platform, driven by real key events: a whole
// date typed over any selection is exactly that date, a section typed alone still changes only
// that section, a text that is no date gives back the date from before, and a pasted date is taken
// whole. Each finished edit is reported once.
#include "framework/CDateEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

namespace {
const QDate KStart(2026, 6, 30);
const QDate KMinimum(2000, 1, 1);

// What is selected before the keys: the whole text, one section, or nothing (the text cursor at
// the end).
enum class TSelection { All, Day, Month, Year, None };

struct TPicker {
  QWidget Window;
  TDateEdit *Edit;
  QLineEdit *Other; // takes the focus away
  TPicker() {
    Edit = new TDateEdit(&Window);
    Edit->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    Edit->setMinimumDate(KMinimum);
    Edit->setCalendarPopup(true);
    Edit->setGeometry(10, 10, 130, 26);
    Other = new QLineEdit(&Window);
    Other->setGeometry(10, 50, 130, 26);
    Window.resize(200, 100);
    Window.show();
  }
  QLineEdit *Text() const { return Edit->findChild<QLineEdit *>(); }
  void Select(TSelection ASelection) {
    Edit->setDate(KStart);
    Edit->activateWindow();
    Edit->setFocus();
    switch (ASelection) {
    case TSelection::All:
      QTest::keyClick(Edit, Qt::Key_A, Qt::ControlModifier);
      break;
    case TSelection::Day:
      Edit->setSelectedSection(QDateTimeEdit::DaySection);
      break;
    case TSelection::Month:
      Edit->setSelectedSection(QDateTimeEdit::MonthSection);
      break;
    case TSelection::Year:
      Edit->setSelectedSection(QDateTimeEdit::YearSection);
      break;
    case TSelection::None:
      Text()->deselect();
      Text()->end(false);
      break;
    }
  }
};
} // namespace

Q_DECLARE_METATYPE(TSelection)

class TestDateEdit : public QObject {
  Q_OBJECT
private slots:
  void typedDatesAreTakenExactly_data() {
    QTest::addColumn<TSelection>("selection");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<bool>("byFocus"); // the edit ends by the focus leaving, not by Enter
    QTest::addColumn<QDate>("expected");
    const auto all = TSelection::All;
    // A whole date over the whole text.
    QTest::newRow("day and month both new") << all << "15/03/2026" << false << QDate(2026, 3, 15);
    QTest::newRow("a day the old month lacks") << all << "31/12/2025" << false << QDate(2025, 12, 31);
    QTest::newRow("29 February of a leap year") << all << "29/02/2028" << true << QDate(2028, 2, 29);
    QTest::newRow("no leading zeros") << all << "1/3/2026" << false << QDate(2026, 3, 1);
    QTest::newRow("no separators") << all << "15032026" << true << QDate(2026, 3, 15);
    QTest::newRow("a slip mended with Backspace") << all << "15/03/2027\b6" << false << QDate(2026, 3, 15);
    // A whole date over one section: as after moving into the edit with Tab.
    QTest::newRow("over the day") << TSelection::Day << "15/03/2026" << false << QDate(2026, 3, 15);
    QTest::newRow("over the year") << TSelection::Year << "31/01/2025" << true << QDate(2025, 1, 31);
    QTest::newRow("over the month, no separators") << TSelection::Month << "31012025" << false << QDate(2025, 1, 31);
    // One section typed alone changes that section only.
    QTest::newRow("day alone") << TSelection::Day << "15" << false << QDate(2026, 6, 15);
    QTest::newRow("month alone") << TSelection::Month << "03" << true << QDate(2026, 3, 30);
    QTest::newRow("year alone") << TSelection::Year << "2025" << false << QDate(2025, 6, 30);
    // Texts that are no date: the date from before stays.
    QTest::newRow("29 February of another year") << all << "29/02/2025" << false << KStart;
    QTest::newRow("month 13") << all << "15/13/2026" << true << KStart;
    QTest::newRow("two-digit year") << all << "15/03/26" << false << KStart;
    QTest::newRow("letters refused") << all << "15/03/2O26" << false << KStart;
    QTest::newRow("a digit past the end") << TSelection::None << "1" << false << KStart;
    // Without separators every part has all its digits: six or seven digits are no date, though
    // they could be read as one with a short day or month.
    QTest::newRow("six digits") << all << "152026" << false << KStart;
    QTest::newRow("seven digits") << all << "1532026" << true << KStart;
    QTest::newRow("the day before the minimum") << all << "31/12/1999" << false << KStart;
    QTest::newRow("the minimum itself") << all << "01/01/2000" << false << KMinimum;
  }
  void typedDatesAreTakenExactly() {
    QFETCH(TSelection, selection);
    QFETCH(QString, keys);
    QFETCH(bool, byFocus);
    QFETCH(QDate, expected);
    TPicker picker;
    QVERIFY(QTest::qWaitForWindowExposed(&picker.Window));
    picker.Select(selection);
    QSignalSpy finished(picker.Edit, &QDateTimeEdit::editingFinished);
    for (QChar c : keys) {
      if (c == QLatin1Char('\b'))
        QTest::keyClick(picker.Edit, Qt::Key_Backspace);
      else
        QTest::keyClicks(picker.Edit, QString(c));
    }
    if (byFocus)
      picker.Other->setFocus();
    else
      QTest::keyClick(picker.Edit, Qt::Key_Return);
    QCOMPARE(picker.Edit->date(), expected);
    QCOMPARE(picker.Edit->text(), expected.toString(QStringLiteral("dd/MM/yyyy")));
    QCOMPARE(finished.count(), 1);
    // Finished, the edit is the platform's again: Up steps the section the cursor is in.
    picker.Edit->setFocus();
    picker.Edit->setSelectedSection(QDateTimeEdit::YearSection);
    QTest::keyClick(picker.Edit, Qt::Key_Up);
    QCOMPARE(picker.Edit->date(), expected.addYears(1));
  }

  void pastedDatesAreTakenWhole_data() {
    QTest::addColumn<TSelection>("selection");
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<bool>("fromMenu"); // the context menu's Paste rather than the paste keys
    QTest::addColumn<QDate>("expected");
    QTest::newRow("over the whole text") << TSelection::All << "15/03/2026" << false << QDate(2026, 3, 15);
    QTest::newRow("over one section") << TSelection::Day << "15/03/2026" << false << QDate(2026, 3, 15);
    QTest::newRow("with no selection") << TSelection::None << "31/12/2025" << false << QDate(2025, 12, 31);
    QTest::newRow("copied from a cell") << TSelection::All << " 1/3/2026\n" << false << QDate(2026, 3, 1);
    QTest::newRow("menu, over the whole text") << TSelection::All << "1/3/2026" << true << QDate(2026, 3, 1);
    QTest::newRow("no date") << TSelection::All << "March 2026" << false << KStart;
    QTest::newRow("an impossible date") << TSelection::All << "31/02/2026" << false << KStart;
    QTest::newRow("menu, an impossible date") << TSelection::All << "31/02/2026" << true << KStart;
  }
  void pastedDatesAreTakenWhole() {
    QFETCH(TSelection, selection);
    QFETCH(QString, clipboard);
    QFETCH(bool, fromMenu);
    QFETCH(QDate, expected);
    TPicker picker;
    QVERIFY(QTest::qWaitForWindowExposed(&picker.Window));
    picker.Select(selection);
    QApplication::clipboard()->setText(clipboard);
    QSignalSpy finished(picker.Edit, &QDateTimeEdit::editingFinished);
    if (fromMenu)
      picker.Text()->paste();
    else
      QTest::keyClick(picker.Edit, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(picker.Edit->date(), expected);
    QTest::keyClick(picker.Edit, Qt::Key_Return);
    QCOMPARE(picker.Edit->date(), expected);
    QCOMPARE(picker.Edit->text(), expected.toString(QStringLiteral("dd/MM/yyyy")));
    QCOMPARE(finished.count(), 1);
  }
};

QTEST_MAIN(TestDateEdit)
#include "TestDateEdit.moc"
