// The shared window routines: millimetres on screen and printer, centring, enabling with
// exceptions, the drop-down width, the memo, the required edit and the A4 picture.
#include "framework/CShared_Window.h"

#include "framework/CImage.h"
#include "support/ModalDriver.h"
#include "support/TestEnv.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QTest>

class TestShared_Window : public QObject {
  Q_OBJECT
private slots:
  void millimetresToPixels() {
    // Every expected value below assumes 96 logical dots per inch, and this compare stops the test
    // on any other screen.
    QCOMPARE(QGuiApplication::primaryScreen()->logicalDotsPerInchX(), 96.0);
    // At 96 per inch a millimetre is 96 / 25.4, about 3.78 pixels: 16 mm is 60.47, 80 mm is
    // 302.36, 1 mm is 3.78 and 3 mm is 11.34. The expected values 60, 302, 4 and 11 show rounding
    // to nearest, not truncation.
    QCOMPARE(MMToPixels(nullptr, 16), 60);
    QCOMPARE(MMToPixels(nullptr, 80), 302);
    QCOMPARE(MMToPixels(nullptr, 1), 4);
    QCOMPARE(MMToPixels(nullptr, 3), 11);
  }

  void centringOverlapsANarrowerControlEvenly() {
    QWidget parent;
    QWidget control(&parent);
    control.setGeometry(100, 50, 201, 40);
    QWidget form;
    form.resize(300, 100);
    // (201 - 300) / 2 rounds toward zero: -49.
    QCOMPARE(CentreRect(&form, &control), QPoint(100 - 49, 50 - 30));
    QWidget owner;
    owner.setGeometry(10, 20, 800, 600);
    QWidget child(&owner, Qt::Window);
    child.resize(201, 101);
    CentreOnOwner(&child);
    // (800 - 201) / 2 is 299 and (600 - 101) / 2 truncates 249.5 to 249; both offsets are added to
    // the owner's position of 10, 20.
    QCOMPARE(child.pos(), QPoint(10 + 299, 20 + 249));
  }

  void enablingLeavesExceptionsAlone() {
    QWidget parent;
    auto *a = new QPushButton(&parent);
    auto *panel = new QWidget(&parent);
    auto *inside = new QPushButton(panel);
    auto *group = new QWidget(&parent);
    auto *deep = new QPushButton(group);
    inside->setEnabled(false);
    // The panel in the exception list stays enabled, and the button inside it keeps its earlier
    // disabled state. The group is disabled, and so is the button inside it. The parent passed in
    // keeps its own state.
    SetControlsEnabled(&parent, false, false, {panel});
    QVERIFY(!a->isEnabled() && !group->isEnabled() && !deep->isEnabled());
    QVERIFY(panel->isEnabled() && !inside->isEnabled());
    QVERIFY(parent.isEnabled());
    // With no exceptions, enabling also turns on the button that was disabled by hand before the
    // first call.
    SetControlsEnabled(&parent, true, true, {});
    QVERIFY(a->isEnabled() && deep->isEnabled() && inside->isEnabled() && parent.isEnabled());
  }

  void dropDownWidth() {
    QComboBox combo;
    combo.resize(120, 25);
    SetComboDropDownWidth(&combo, -1, 10); // no items: nothing happens
    QCOMPARE(combo.view()->minimumWidth(), 0);
    combo.addItems({"", ""});
    SetComboDropDownWidth(&combo, -1, 10); // texts measuring 0: the combo's own width, no extra
    QCOMPARE(combo.view()->minimumWidth(), 120);
    combo.addItem(QStringLiteral("A rather long sheet name"));
    SetComboDropDownWidth(&combo, -1, 10);
    QCOMPARE(combo.view()->minimumWidth(),
             QFontMetrics(combo.font()).horizontalAdvance(QStringLiteral("A rather long sheet name")) + 10);
    // With no extra, a given width of 200 becomes the minimum as it stands.
    SetComboDropDownWidth(&combo, 200, 0);
    QCOMPARE(combo.view()->minimumWidth(), 200);
  }

  void memoAppend() {
    QPlainTextEdit memo;
    MemoAppend(QString(), true, &memo);
    QCOMPARE(memo.toPlainText(), QString());
    MemoAppend(QStringLiteral("one"), false, &memo);
    MemoAppend(QString(), false, &memo);
    // Of the two empty appends between "one" and "two", the expected text holds only one blank
    // line.
    MemoAppend(QString(), true, &memo);
    MemoAppend(QStringLiteral("two"), false, &memo);
    QCOMPARE(memo.toPlainText(), QStringLiteral("one\n\ntwo"));
  }

  void requiredEditText() {
    QWidget window;
    auto *edit = new QLineEdit(&window);
    auto *other = new QLineEdit(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // Focus is put on the other edit first, so the final check proves that the failed requirement
    // moved focus to the edit.
    other->setFocus();
    edit->setText(QStringLiteral("  VAT 123  "));
    // Surrounding blanks are trimmed and the trimmed text is written back into the edit.
    QVERIFY(RequireEditText(edit, QStringLiteral("Business"), QStringLiteral("Enter a name.")));
    QCOMPARE(edit->text(), QStringLiteral("VAT 123"));
    // A text of blanks only counts as empty and brings up the message box.
    edit->setText(QStringLiteral("   "));
    ModalDriver driver;
    QString text;
    driver.Then(QStringLiteral("GenericInformationDialog"), [&](QWidget *w) {
      text = w->findChild<QLabel *>(QStringLiteral("InformationLabel"))->text();
      FindButton(w, QStringLiteral("OK"))->click();
    });
    QVERIFY(!RequireEditText(edit, QStringLiteral("Business"), QStringLiteral("Enter a name.")));
    QVERIFY2(driver.Done(), qPrintable(driver.Failure()));
    // The box is seen once, titled with the caption passed in after a leading space.
    QCOMPARE(driver.Seen(), QStringList{" Business"});
    QCOMPARE(text, QStringLiteral("Enter a name."));
    QCOMPARE(edit->text(), QString());
    QCOMPARE(window.focusWidget(), static_cast<QWidget *>(edit));
  }

  void printerMillimetresAndTheA4Picture() {
    TestEnv env;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(env.path(QStringLiteral("page.pdf")));
    printer.setResolution(300);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageMargins(QMarginsF(10, 20, 10, 10), QPageLayout::Millimeter);
    // Without margins, 25.4 mm is one inch, which is 300 pixels at 300 per inch, and 50.8 mm is
    // 600.
    QCOMPARE(MMToPrinterX(&printer, false, 25.4), 300);
    QCOMPARE(MMToPrinterY(&printer, false, 50.8), 600);
    // 10 mm and 20 mm at 300 per inch are 118 and 236 pixels (give or take the PDF printer's
    // rounding of its margins to whole points).
    QVERIFY(qAbs(MMToPrinterX(&printer, true, 25.4) - (300 - 118)) <= 2);
    QVERIFY(qAbs(MMToPrinterY(&printer, true, 25.4) - (300 - 236)) <= 2);
    TImage picture;
    LoadImageResource(&picture, QStringLiteral("warning_orange"));
    QPainter painter(&printer);
    PrintImageA4(&picture, &painter, &printer);
    // The painter must end before the file is read back, because that is when the PDF is finished
    // on disk.
    QVERIFY(painter.end());
    const QByteArray pdf = readFileBytes(env.path(QStringLiteral("page.pdf")));
    QVERIFY(pdf.startsWith("%PDF"));
    // The three endings after the page marker keep the catalogue's "/Type /Pages" entry out of the
    // count, so exactly one page is required.
    QCOMPARE(pdf.count("/Type /Page\n") + pdf.count("/Type /Page\r") + pdf.count("/Type /Page "), 1);
  }
};

QTEST_MAIN(TestShared_Window)
#include "TestShared_Window.moc"
