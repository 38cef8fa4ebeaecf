// The figures reader's window side: a figure's message on the panel's hint and the label's colour,
// and the sheet names in a combo box. What is read and how is TestFiguresReader.

#include "framework/CShared_Window.h"
#include "vat/CFiguresIO.h"

#include <QComboBox>
#include <QLabel>
#include <QTest>

namespace {

QString Fixture(const QString &AName) { return QStringLiteral(VORNALK_FIXTURES_DIR "/workbooks/") + AName; }

// The panel and label a caller gives for one figure.
struct TShown {
  QWidget Panel;
  QLabel Indicator;
  QColor Colour() const {
    return Indicator.autoFillBackground() ? Indicator.palette().color(QPalette::Window) : QColor();
  }
};

const QColor Red = TColorToQColor(0x1500D7);
const QColor Orange = TColorToQColor(0x3A6CFF);

} // namespace

class TestFiguresIO : public QObject {
  Q_OBJECT
private slots:
  void figuresShowTheirMessage() {
    TFiguresIO Figures(2);
    Figures.SetInputFile(Fixture("formats.xlsx"));
    TShown Error, Warning, Good;
    Figures.ReadXLSFigure(0, 2, false, QString(), &Error.Panel, &Error.Indicator, "Kinds", "B5");
    QCOMPARE(Error.Panel.toolTip(), QStringLiteral("[ERROR]The specified figure is not a monetary value."));
    QCOMPARE(Error.Colour(), Red);
    Figures.ReadXLSFigure(1, 2, true, QStringLiteral("Taken as zero."), &Warning.Panel, &Warning.Indicator, "", "");
    QCOMPARE(Warning.Panel.toolTip(), QStringLiteral("[WARNING]Taken as zero."));
    QCOMPARE(Warning.Colour(), Orange);
    // A good figure leaves its panel and label as the caller set them.
    Figures.ReadXLSFigure(0, 2, false, QString(), &Good.Panel, &Good.Indicator, "VAT Return", "B2");
    QCOMPARE(Figures.DataOutAsString(0), QStringLiteral("£1,000.50"));
    QCOMPARE(Good.Panel.toolTip(), QString());
    QCOMPARE(Good.Colour(), QColor());
  }

  void hintsAndSets() {
    TFiguresIO Figures(300);
    TShown Shown;
    Figures.SetDataHint(3, "bad", &Shown.Panel, &Shown.Indicator, true);
    QCOMPARE(Shown.Colour(), Red);
    Figures.SetDataHint(3, "careful", &Shown.Panel, &Shown.Indicator, false);
    // An error then a warning: in both sets, orange, showing the warning.
    QVERIFY(Figures.Errors().contains(3) && Figures.Warnings().contains(3));
    QCOMPARE(Shown.Colour(), Orange);
    QCOMPARE(Shown.Panel.toolTip(), QStringLiteral("[WARNING]careful"));
    // Beyond 255 a figure is marked but in neither set.
    Figures.SetDataHint(299, "far", &Shown.Panel, &Shown.Indicator, true);
    QCOMPARE(Shown.Panel.toolTip(), QStringLiteral("[ERROR]far"));
    QCOMPARE(Shown.Colour(), Red);
    QCOMPARE(Figures.Errors().size(), 1);
  }

  void sheetNamesAreAddedToTheCombo() {
    TFiguresIO Figures(1);
    Figures.SetInputFile(Fixture("formats.xlsm"));
    QComboBox Combo;
    Combo.addItem("kept");
    Figures.XLS_GetSheetNames(&Combo);
    QStringList Items;
    for (int i = 0; i < Combo.count(); ++i)
      Items << Combo.itemText(i);
    QCOMPARE(Items, (QStringList{"kept", "Matrix", "Kinds", "VAT Return", "Q1|2024"}));
  }
};

QTEST_MAIN(TestFiguresIO)
#include "TestFiguresIO.moc"
