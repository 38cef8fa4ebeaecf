// test-option: locale
// The general number text in which calculated boxes are compared: at most fifteen significant
// digits, plain decimals whatever the process locale, no exponent and no negative zero.
#include "vat/CVAT_ReturnBoxes.h"

#include <QTest>

#include <limits>

class TestVAT_ReturnBoxes : public QObject {
  Q_OBJECT

private slots:
  void generalText_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("whole") << "5000" << "5000";
    QTest::newRow("half") << "1000.5" << "1000.5";
    QTest::newRow("negative") << "-70" << "-70";
    QTest::newRow("zero") << "0" << "0";
    QTest::newRow("negative zero") << "-0" << "0";
    QTest::newRow("tiny fraction below a penny") << "0.00001234" << "0.00001234";
    QTest::newRow("sixteen digits rounded to fifteen") << "123456789012345.67" << "123456789012346";
    QTest::newRow("beyond fifteen digits without exponent") << "1e20" << "100000000000000000000";
    QTest::newRow("nines carry") << "9999999999999999" << "10000000000000000";
  }
  void generalText() {
    QFETCH(QString, value);
    QFETCH(QString, text);
    // QString::toDouble reads "." whatever the process locale is.
    bool ok = false;
    const TMoney number = value.toDouble(&ok);
    QVERIFY(ok);
    QCOMPARE(FloatToGeneralText(number), text);
  }

  void sumsAgreeByTheirGeneralText() {
    // 0.1 + 0.2 is not 0.3 in binary, but the box checks compare what the user would read.
    QVERIFY(VAT_FiguresAgree(0.1L + 0.2L, 0.3L));
    QVERIFY(VAT_FiguresAgree(1000.5L + 0.0L, 1000.5L));
    QVERIFY(!VAT_FiguresAgree(120.0L, 125.0L));
    QVERIFY(!VAT_FiguresAgree(0.01L, 0.0L));
    QVERIFY(!VAT_FiguresAgree(std::numeric_limits<TMoney>::quiet_NaN(), 0.0L));
    QCOMPARE(FloatToGeneralText(std::numeric_limits<TMoney>::quiet_NaN()), QStringLiteral("NAN"));
  }
};

QTEST_GUILESS_MAIN(TestVAT_ReturnBoxes)
#include "TestVAT_ReturnBoxes.moc"
