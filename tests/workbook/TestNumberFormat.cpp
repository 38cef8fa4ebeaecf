// test-option: locale
// Number-format cases the fixture workbooks do not reach (their shown texts are checked in
// TestWorkbook): the 1904 date system, fractions of seconds, fractions, exponents in General,
// empty sections and text sections.

#include "workbook/CNumberFormat.h"

#include <QTest>

class TestNumberFormat : public QObject {
  Q_OBJECT
private slots:
  // Each row gives a value, a format code, whether the 1904 date system applies, and the exact
  // text expected from FormatNumberText.
  void numbers_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("format");
    QTest::addColumn<bool>("date1904");
    QTest::addColumn<QString>("text");
    QTest::newRow("1904 date system") << 0.0 << "dd/mm/yyyy" << true << "01/01/1904";
    // 61.25 seconds as a fraction of a day is 1 minute 1.25 seconds; in tenths the .25 shows as
    // .3.
    QTest::newRow("tenths of a second") << (61.25 / 86400) << "mm:ss.0" << false << "01:01.3";
    // With [h] the hours do not wrap at a day: 1.5 days is 36 hours.
    QTest::newRow("elapsed hours") << 1.5 << "[h]:mm:ss" << false << "36:00:00";
    // 0.99999999 of a day is about 86399.999 seconds; the seconds are cut to 59 rather than
    // rounded into the next day.
    QTest::newRow("seconds are cut as the spreadsheet does") << 0.99999999 << "hh:mm:ss" << false << "23:59:59";
    QTest::newRow("fraction") << 1.25 << "# ?/?" << false << "1 1/4";
    QTest::newRow("fraction in eighths") << 0.375 << "?/8" << false << "3/8";
    QTest::newRow("General large") << 1e20 << "General" << false << "1E+20";
    QTest::newRow("General tiny") << 1.5e-12 << "General" << false << "1.5E-12";
    QTest::newRow("General 15 digits") << (0.1 + 0.2) << "General" << false << "0.3";
    QTest::newRow("General negative integer") << -42.0 << "General" << false << "-42";
    QTest::newRow("General in a section") << -5.5 << "General;(General)" << false << "(5.5)";
    QTest::newRow("empty zero section") << 0.0 << "0.00;-0.00;" << false << "";
    QTest::newRow("empty negative section") << -3.0 << "0;;0" << false << "";
    QTest::newRow("condition and else") << 5.0 << "[<=10]\"low\";\"high\"" << false << "low";
    QTest::newRow("condition else branch") << 50.0 << "[<=10]\"low\";\"high\"" << false << "high";
    QTest::newRow("escaped and quoted literals") << 7.0 << "\\#0\" units\"" << false << "#7 units";
    // Rounding 999.995 to two places carries into a fourth integer digit, which also brings in a
    // group separator.
    QTest::newRow("rounding carries into a new digit") << 999.995 << "#,##0.00" << false << "1,000.00";
    // Each "?" with no digit becomes a blank: two before the 1 and one after the 5.
    QTest::newRow("question marks pad with blanks") << 1.5 << "??0.0?" << false << "  1.5 ";
    // Zero placeholders pad 12345 to six digits, and the hyphen is placed after the first three of
    // them.
    QTest::newRow("leading zeros with a separator") << 12345.0 << "000-000" << false << "012-345";
    QTest::newRow("currency code") << 12.0 << "[$USD] 0.00" << false << "USD 12.00";
    QTest::newRow("colour names leave no text") << -1.0 << "[Blue]0;[Red]-0" << false << "-1";
    // A text section is never used for a number: the negative amount keeps its minus.
    QTest::newRow("text as the second section") << -1234.5 << "#,##0.00;@" << false << "-1,234.50";
    // The "@" section is never taken for a number, so the negative serial is still formatted as a
    // date.
    QTest::newRow("date with a text section") << -1.0 << "dd/mm/yyyy;@" << false << "29/12/1899";
    QTest::newRow("text format alone") << -1234.5 << "@" << false << "-1234.5";
    // Conditional sections: the first two add no minus of their own, a catch-all third one does.
    QTest::newRow("condition with its own minus") << -1234.5 << "[<0]-#,##0.00;#,##0.00" << false << "-1,234.50";
    // -26 meets [<-25], so the first section is used, and it shows the magnitude without a minus.
    QTest::newRow("condition chooses the first") << -26.0 << "[<-25]General;[>25]General;General" << false << "26";
    // -1 meets neither condition, so the catch-all third section is used, and it adds the minus.
    QTest::newRow("condition falls to the third") << -1.0 << "[<-25]General;[>25]General;General" << false << "-1";
    // Serials too large for the calendar show as #FMT instead of a month.
    QTest::newRow("month name of a huge serial") << 1e15 << "mmm" << false << "#FMT";
    QTest::newRow("month of a serial past the calendar") << 1e9 << "mmmm" << false << "#FMT";
    // An infinite value shows as #NUM! whatever the format.
    QTest::newRow("not a number") << std::numeric_limits<double>::infinity() << "0.00" << false << "#NUM!";
  }
  void numbers() {
    QFETCH(double, value);
    QFETCH(QString, format);
    QFETCH(bool, date1904);
    QFETCH(QString, text);
    QCOMPARE(FormatNumberText(value, format, date1904), text);
  }

  // The value a figure read from a cell's text must be: the 15 digits the texts are rounded from,
  // never an exponent, never a negative zero.
  void plainNumbers_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    // Rounding 1.2449999999999999 to 15 significant digits gives 1.245, not 1.244.
    QTest::newRow("just below 1.245") << 1.2449999999999999 << "1.245";
    QTest::newRow("0.1 + 0.2") << (0.1 + 0.2) << "0.3";
    QTest::newRow("negative") << -1234.5 << "-1234.5";
    QTest::newRow("negative zero") << -0.0 << "0";
    QTest::newRow("large") << 1e20 << "100000000000000000000";
    QTest::newRow("tiny") << -1.5e-12 << "-0.0000000000015";
    // Past 15 significant digits the figure is rounded and padded with zeros: 123456789012345678
    // becomes 123456789012346000.
    QTest::newRow("more than 15 digits") << 123456789012345678.0 << "123456789012346000";
    // NaN gives an empty text.
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << "";
  }
  void plainNumbers() {
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(PlainNumberText(value), text);
  }

  void texts_data() {
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("text");
    // A format with no text section returns the text unchanged.
    QTest::newRow("no text section") << "0.00" << "Sales";
    QTest::newRow("text format") << "@" << "Sales";
    // The fourth section applies to text: its quoted brackets wrap the "@".
    QTest::newRow("fourth section") << "0;-0;0;\"[\"@\"]\"" << "[Sales]";
    QTest::newRow("text as the second section") << "#,##0.00;@" << "Sales";
    // Each "_-" leaves a blank as wide as "-" on either side of the text from the fourth section.
    QTest::newRow("accounting blanks") << "_-* #,##0_-;\\-* #,##0_-;_-* \"-\"_-;_-@_-" << " Sales ";
  }
  void texts() {
    QFETCH(QString, format);
    QFETCH(QString, text);
    QCOMPARE(FormatTextText(QStringLiteral("Sales"), format), text);
  }
};

// Builds main() without a GUI application object, so the tests can run without a display.
QTEST_GUILESS_MAIN(TestNumberFormat)
#include "TestNumberFormat.moc"
