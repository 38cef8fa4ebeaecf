// test-option: locale
// Money, date and text routines (the same answers under a comma-decimal locale) and the device
// identifier.
#include "records/CGlobal.h"
#include "records/CShared_Global.h"
#include "records/CShared_INI.h"
#include "records/CUserInterface.h"
#include "support/TestEnv.h"

#include <QRegularExpression>
#include <QTest>

#include <clocale>
#include <cmath>

namespace {
// Stands in for the user interface: each message dialog's text is kept in order so a test can
// check what would have been shown, and the busy markers do nothing.
class RecordingUI : public IUserInterface {
public:
  // Cleared in init, so each test sees only the messages of its own run.
  QStringList messages;
  void ShowMessageDialog(TGenericInformationDialog_Type, const QString &AText) override { messages << AText; }
  void BeginBusy() override {}
  void EndBusy() override {}
};
} // namespace

// Each test runs with a fresh test environment and with RecordingUI set as the interface. cleanup
// undoes init in reverse order: the earlier interface is put back first, and the environment goes
// last.
class TestGlobal : public QObject {
  Q_OBJECT

  std::unique_ptr<TestEnv> FEnv;
  RecordingUI FUI;
  // The interface that SetUserInterface returned in init, so cleanup can restore it.
  IUserInterface *FOldUI = nullptr;

private slots:
  // Runs once before any test, so every test runs under the environment's locale, such as a
  // comma-decimal one. Expected texts with full stops and comma grouping then show that the
  // routines' answers do not change with it.
  void initTestCase() {
    // Qt takes the process locale from the environment; the routines must not follow it.
    std::setlocale(LC_ALL, "");
  }

  // The application paths must be set up on the new environment before any test. The
  // device-identifier tests later read and write AppIniFile.
  void init() {
    FEnv = std::make_unique<TestEnv>();
    FOldUI = SetUserInterface(&FUI);
    FUI.messages.clear();
    QVERIFY(InitAppPaths(QString(), QStringLiteral("/Vornalk")));
  }
  // Restores the interface before the environment is destroyed.
  void cleanup() {
    SetUserInterface(FOldUI);
    FEnv.reset();
  }

  // Rounding is half away from zero on both sides of zero: 0.125 becomes 0.13 and -2.675 becomes
  // -2.68. An amount that rounds to zero is shown without its minus sign.
  void currencyText_data() {
    QTest::addColumn<TMoney>("value");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("expected");
    QTest::newRow("thousands") << TMoney(1234.5) << 2 << QStringLiteral("£1,234.50");
    QTest::newRow("negative") << TMoney(-12) << 2 << QStringLiteral("-£12.00");
    QTest::newRow("zero") << TMoney(0) << 2 << QStringLiteral("£0.00");
    QTest::newRow("half up 0.125") << TMoney(0.125) << 2 << QStringLiteral("£0.13");
    // The double nearest 2.675 lies slightly below it, yet the expected text is still £2.68.
    QTest::newRow("2.675 as a double") << TMoney(2.675) << 2 << QStringLiteral("£2.68");
    // A long double literal, so the same amount is also given at the wider precision.
    QTest::newRow("2.675 as written") << 2.675L << 2 << QStringLiteral("£2.68");
    QTest::newRow("1.005") << TMoney(1.005) << 2 << QStringLiteral("£1.01");
    QTest::newRow("half away from zero below zero") << TMoney(-2.675) << 2 << QStringLiteral("-£2.68");
    QTest::newRow("no negative zero") << TMoney(-0.004) << 2 << QStringLiteral("£0.00");
    QTest::newRow("negative zero itself") << TMoney(-0.0) << 2 << QStringLiteral("£0.00");
    // The carry runs through every nine, adding a digit and a new thousands group: 999999.995
    // becomes £1,000,000.00.
    QTest::newRow("carry through nines") << TMoney(999999.995) << 2 << QStringLiteral("£1,000,000.00");
    QTest::newRow("HMRC's largest") << 9999999999999.99L << 2 << QStringLiteral("£9,999,999,999,999.99");
    QTest::newRow("just under half") << 0.004999999L << 2 << QStringLiteral("£0.00");
    QTest::newRow("sum of tenths") << TMoney(0.1 + 0.2) << 2 << QStringLiteral("£0.30");
    // With no decimals, 1234.5 rounds to the whole pound £1,235.
    QTest::newRow("whole pounds") << TMoney(1234.5) << 0 << QStringLiteral("£1,235");
    QTest::newRow("whole pounds below zero") << TMoney(-0.5) << 0 << QStringLiteral("-£1");
    QTest::newRow("whole pounds small") << TMoney(-0.49) << 0 << QStringLiteral("£0");
    QTest::newRow("tiny") << TMoney(1e-30) << 2 << QStringLiteral("£0.00");
    QTest::newRow("large") << TMoney(1e20) << 2 << QStringLiteral("£100,000,000,000,000,000,000.00");
  }
  // Both routines are checked against one table. The plain text is made by removing the pound sign
  // and the commas, so "-£1,234.50" becomes "-1234.50". MoneyDecimalText must therefore keep the
  // same sign and rounding, with no symbol and no grouping.
  void currencyText() {
    QFETCH(TMoney, value);
    QFETCH(int, decimals);
    QFETCH(QString, expected);
    QCOMPARE(CurrencyText(value, decimals), expected);
    QString plain = expected;
    plain.remove(QStringLiteral("£")).remove(QLatin1Char(','));
    QCOMPARE(MoneyDecimalText(value, decimals), plain);
  }

  // Amounts written as decimal text: rounded on those digits, so a long figure keeps every digit.
  void decimalCurrencyText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("expected");
    QTest::newRow("carry into a new digit") << "9.995" << 2 << QStringLiteral("£10.00");
    QTest::newRow("carry below zero") << "-9.995" << 2 << QStringLiteral("-£10.00");
    QTest::newRow("carry into thousands") << "999.5" << 0 << QStringLiteral("£1,000");
    QTest::newRow("negative rounding to zero") << "-0.004" << 2 << QStringLiteral("£0.00");
    QTest::newRow("negative whole pounds to zero") << "-0.49" << 0 << QStringLiteral("£0");
    QTest::newRow("negative zero written") << "-0.00" << 2 << QStringLiteral("£0.00");
    // This figure has more digits than a double or long double can hold. The .125 still rounds up
    // to .13, and every one of the 30 whole digits survives.
    QTest::newRow("long figure keeps its digits")
        << "-123456789012345678901234567890.125" << 2 << QStringLiteral("-£123,456,789,012,345,678,901,234,567,890.13");
    QTest::newRow("only a fraction") << ".5" << 0 << QStringLiteral("£1");
    QTest::newRow("leading zeros") << "+000012.5" << 2 << QStringLiteral("£12.50");
    QTest::newRow("no decimals asked") << "1234" << 0 << QStringLiteral("£1,234");
    // An empty expected text means the text is refused. Grouped figures, exponents, a lone sign
    // and empty text all give it.
    QTest::newRow("grouped text is no decimal text") << "1,234" << 2 << QString();
    QTest::newRow("exponent") << "1e5" << 2 << QString();
    QTest::newRow("only a sign") << "-" << 2 << QString();
    QTest::newRow("empty") << "" << 2 << QString();
  }
  // The rows cover a leading point, a plus sign and leading zeros, besides carries and the refused
  // forms.
  void decimalCurrencyText() {
    QFETCH(QString, text);
    QFETCH(int, decimals);
    QFETCH(QString, expected);
    QCOMPARE(DecimalCurrencyText(text, decimals), expected);
  }

  void textToMoney_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("shown");
    QTest::newRow("plain") << "1234.50" << true << "£1,234.50";
    QTest::newRow("negative") << "-0.125" << true << "-£0.13";
    QTest::newRow("no whole part") << ".5" << true << "£0.50";
    QTest::newRow("no fraction") << "7." << true << "£7.00";
    QTest::newRow("plus sign") << "+3" << true << "£3.00";
    QTest::newRow("HMRC's largest") << "9999999999999.99" << true << "£9,999,999,999,999.99";
    QTest::newRow("comma decimal") << "1,5" << false << "";
    QTest::newRow("two points") << "1.2.3" << false << "";
    QTest::newRow("exponent") << "1e5" << false << "";
    // A leading blank is enough to refuse the text, so no trimming takes place.
    QTest::newRow("blank") << " 1" << false << "";
    QTest::newRow("only sign") << "-" << false << "";
    QTest::newRow("only point") << "." << false << "";
    QTest::newRow("infinity") << "inf" << false << "";
    QTest::newRow("empty") << "" << false << "";
    QTest::newRow("negative zero") << "-0.00" << true << "£0.00";
    // "1" followed by 999 zeros is exactly 1,000 characters and is accepted, shown as 333 groups
    // of ",000". One more zero, on the next row, is refused.
    QTest::newRow("1,000 characters") << "1" + QString(999, '0') << true
                                      << "£1" + QString(",000").repeated(333) + ".00";
    QTest::newRow("more than 1,000 characters") << "1" + QString(1000, '0') << false << "";
  }
  // The value starts at 42, so a refused text can be seen to leave it untouched. An accepted text
  // is shown with CurrencyText's default decimals. The signbit check shows that "-0.00" is stored
  // as a plain zero.
  void textToMoney() {
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(QString, shown);
    TMoney value = 42;
    QCOMPARE(TryTextToMoney(text, value), ok);
    if (ok) {
      QCOMPARE(CurrencyText(value), shown);
      QVERIFY(value != 0 || !std::signbit(value)); // never a negative zero
    } else
      QCOMPARE(value, TMoney(42));
  }

  // Day zero is 1899-12-30, and an impossible date such as February 30 also encodes as zero.
  // DateText shows zero as empty text and ignores the time of day, such as the 0.75 here.
  void dateTexts() {
    QCOMPARE(DateText(0), QString());
    QCOMPARE(DateText(EncodeDate(2024, 3, 5)), QStringLiteral("05/03/2024"));
    QCOMPARE(DateText(EncodeDate(2024, 3, 5) + 0.75), QStringLiteral("05/03/2024"));
    QCOMPARE(EncodeDate(1899, 12, 30), 0.0);
    QCOMPARE(EncodeDate(2024, 2, 30), 0.0);
    // 0.9375 of a day is 22.5 hours, which is 22:30.
    QCOMPARE(DateTimeToQDateTime(EncodeDate(2024, 3, 31) + 0.9375), QDateTime(QDate(2024, 3, 31), QTime(22, 30)));
    QCOMPARE(DateTimeFromQDateTime(QDateTime(QDate(2024, 3, 31), QTime(12, 0))), EncodeDate(2024, 3, 31) + 0.5);
    QCOMPARE(YesNoText(true), QStringLiteral("Yes"));
    QCOMPARE(YesNoText(false), QStringLiteral("No"));
  }

  // Dates are read day first, with slashes only. A missing year means the current year. A
  // two-digit year stands for a year of this century, here last year written with its last two
  // digits, zero-padded.
  void strToDateOrZero_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("expected");
    const int thisYear = QDate::currentDate().year();
    QTest::newRow("full") << "17/05/2024" << QDate(2024, 5, 17);
    QTest::newRow("single digits") << "1/4/2024" << QDate(2024, 4, 1);
    QTest::newRow("blanks around") << " 01/04/2024 " << QDate(2024, 4, 1);
    QTest::newRow("no such day") << "31/02/2024" << QDate();
    QTest::newRow("leap day") << "29/02/2024" << QDate(2024, 2, 29);
    QTest::newRow("not a leap year") << "29/02/2023" << QDate();
    QTest::newRow("day and month mean this year") << "05/06" << QDate(thisYear, 6, 5);
    QTest::newRow("two-digit year") << QStringLiteral("01/01/%1").arg((thisYear - 1) % 100, 2, 10, QLatin1Char('0'))
                                    << QDate(thisYear - 1, 1, 1);
    QTest::newRow("ISO form") << "2024-05-17" << QDate();
    QTest::newRow("dashes") << "17-05-2024" << QDate();
    QTest::newRow("letters") << "1a/01/2024" << QDate();
    QTest::newRow("empty") << "" << QDate();
  }
  // An invalid expected date stands for a refused text, which must give 0.0.
  void strToDateOrZero() {
    QFETCH(QString, text);
    QFETCH(QDate, expected);
    QCOMPARE(StrToDateOrZero(text), expected.isValid() ? DateTimeFromQDate(expected) : 0.0);
  }

  // Every expected time is in UTC. "23:30-02:30" is 23:30 plus 2 h 30 min, which is 02:00 on the
  // next day.
  void iso8601_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDateTime>("expected"); // in UTC; invalid for 0
    const auto at = [](int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
      return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms));
    };
    QTest::newRow("date alone") << "2024-03-31" << at(2024, 3, 31);
    QTest::newRow("offset converted") << "2024-03-31T23:30:00+01:00" << at(2024, 3, 31, 22, 30);
    QTest::newRow("offset over midnight") << "2024-04-01T00:30:00+01:00" << at(2024, 3, 31, 23, 30);
    QTest::newRow("negative offset") << "2024-03-31T23:30:00-02:30" << at(2024, 4, 1, 2, 0);
    QTest::newRow("HMRC's processing date") << "2018-01-16T08:20:27.895+0000" << at(2018, 1, 16, 8, 20, 27, 895);
    QTest::newRow("Zulu") << "2018-02-14T09:32:15Z" << at(2018, 2, 14, 9, 32, 15);
    QTest::newRow("no offset as written") << "2018-02-14T09:32:15" << at(2018, 2, 14, 9, 32, 15);
    QTest::newRow("minutes only") << "2018-02-14T09:32" << at(2018, 2, 14, 9, 32);
    QTest::newRow("basic form") << "20180214T093215Z" << at(2018, 2, 14, 9, 32, 15);
    // Hour 24 and the leap second both roll over to midnight of the next day. In the millisecond
    // row, .9996 s rounds to a whole second, which carries into the next day.
    QTest::newRow("hour 24") << "2024-12-31T24:00:00Z" << at(2025, 1, 1);
    QTest::newRow("leap second") << "2016-12-31T23:59:60Z" << at(2017, 1, 1);
    QTest::newRow("millisecond rounds up") << "2024-01-01T23:59:59.9996Z" << at(2024, 1, 2);
    QTest::newRow("no date") << "hello" << QDateTime();
    QTest::newRow("empty") << "" << QDateTime();
    QTest::newRow("day 31 of April") << "2024-04-31" << QDateTime();
    QTest::newRow("month 13") << "2024-13-01" << QDateTime();
    QTest::newRow("UK order") << "31/03/2024" << QDateTime();
    QTest::newRow("minute 60") << "2024-03-31T10:60:00Z" << QDateTime();
    QTest::newRow("trailing text") << "2024-03-31T10:00:00Zulu" << QDateTime();
    QTest::newRow("mixed separators") << "2024-0331" << QDateTime();
  }
  // A refused text gives exactly zero. Any other result is turned back into a QDateTime for
  // comparison.
  void iso8601() {
    QFETCH(QString, text);
    QFETCH(QDateTime, expected);
    const TDateTime value = ISO8601ToDateOrZero(text);
    if (!expected.isValid()) {
      QCOMPARE(value, 0.0);
      return;
    }
    // Compared to the millisecond: the value is a fraction of a day.
    QCOMPARE(DateTimeToQDateTime(value), expected);
  }

  // With the third argument true, the texts are kept as written, even "x". With it false, the
  // dates are spelled out in words, and a day that does not exist, 31/06, gives empty text. With
  // the fourth argument 1, the text starts with "Period: ".
  void periodsAndTaxYears() {
    QCOMPARE(PeriodText(QStringLiteral("01/04/2024"), QStringLiteral("30/06/2024"), true, 1),
             QStringLiteral("Period: 01/04/2024 to 30/06/2024"));
    QCOMPARE(PeriodText(QStringLiteral("2024-04-01"), QStringLiteral("x"), true, 0), QStringLiteral("2024-04-01 to x"));
    QCOMPARE(PeriodText(QStringLiteral("01/04/2024"), QStringLiteral("30/06/2024"), false, 0),
             QStringLiteral("01 April 2024 to 30 June 2024"));
    QCOMPARE(PeriodText(QStringLiteral("01/04/2024"), QStringLiteral("31/06/2024"), false, 1), QString());

    // "2023-24" gives April 6 of 2023 to April 5 of 2024. A label with no second year, "20", uses
    // the whole text as both years.
    QString start, end;
    TaxYearDates(QStringLiteral("2023-24"), start, end);
    QCOMPARE(start, QStringLiteral("2023-04-06"));
    QCOMPARE(end, QStringLiteral("2024-04-05"));
    TaxYearDates(QStringLiteral("20"), start, end);
    QCOMPARE(start, QStringLiteral("20-04-06"));
    QCOMPARE(end, QStringLiteral("20-04-05"));
    // Only the end year's last two digits appear in the label, so 2100 gives "00".
    QCOMPARE(TaxYearLabel(QStringLiteral("2023-04-06"), QStringLiteral("2024-04-05")), QStringLiteral("2023-24"));
    QCOMPARE(TaxYearLabel(QStringLiteral("2099-04-06"), QStringLiteral("2100-04-05")), QStringLiteral("2099-00"));
  }

  // NumericChars keeps digits, points and minus signs where they stand, and drops the pound sign,
  // commas, brackets, blanks and letters. Capitalise trims the blanks at both ends, raises the
  // first letter and lowers the rest, including letters outside A to Z.
  void characters_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("numeric");
    QTest::addColumn<QString>("capitalised");
    QTest::newRow("money") << QStringLiteral("£1,234.50") << "1234.50" << QStringLiteral("£1,234.50");
    QTest::newRow("brackets") << "(1,000.00)"
                              << "1000.00"
                              << "(1,000.00)";
    QTest::newRow("minus stays where it stands") << "12-3"
                                                 << "12-3"
                                                 << "12-3";
    QTest::newRow("words") << " \t hELLO wORLD \r\n"
                           << ""
                           << "Hello world";
    QTest::newRow("letters outside A to Z kept") << QStringLiteral("ÉCOLE") << "" << QStringLiteral("École");
    QTest::newRow("empty") << ""
                           << ""
                           << "";
  }
  void characters() {
    QFETCH(QString, text);
    QFETCH(QString, numeric);
    QFETCH(QString, capitalised);
    QCOMPARE(NumericChars(text), numeric);
    QCOMPARE(Capitalise(text), capitalised);
  }

  // A message that ends with a name closes with one full stop, whatever the name ends with.
  void endSentence_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("sentence");
    QTest::newRow("plain name") << "for the business, Acme Trading"
                                << "for the business, Acme Trading.";
    QTest::newRow("name with a full stop") << "for the business, Acme Ltd."
                                           << "for the business, Acme Ltd.";
    QTest::newRow("name with a question mark") << "for the agent, Who?"
                                               << "for the agent, Who?";
    QTest::newRow("name with an exclamation mark") << "for the agent, Yes!"
                                                   << "for the agent, Yes!";
    QTest::newRow("name with an ellipsis")
        << QStringLiteral("for the agent, Smith\u2026") << QStringLiteral("for the agent, Smith\u2026");
    QTest::newRow("name with blanks after its full stop") << "for the agent, Ltd. \t"
                                                          << "for the agent, Ltd.";
    QTest::newRow("name with blanks after it") << "for the agent, Smith  "
                                               << "for the agent, Smith.";
    QTest::newRow("empty") << ""
                           << ".";
  }
  void endSentence() {
    QFETCH(QString, text);
    QFETCH(QString, sentence);
    QCOMPARE(EndSentence(text), sentence);
  }

  // Byte 0 is the lowest byte of the word. Setting byte 1 again replaces its 200 with 7. Index 4
  // is ignored, which leaves 0xFF, 0x00, 0x07, 0x01 from the top down.
  void packedBytes() {
    quint32 packed = 0;
    SetPackedByte(packed, 0, 1);
    SetPackedByte(packed, 1, 200);
    SetPackedByte(packed, 3, 0xFF);
    SetPackedByte(packed, 1, 7);
    SetPackedByte(packed, 4, 9); // no fifth byte
    QCOMPARE(packed, 0xFF000701u);
    QCOMPARE(GetPackedByte(packed, 0), quint8(1));
    QCOMPARE(GetPackedByte(packed, 1), quint8(7));
    QCOMPARE(GetPackedByte(packed, 2), quint8(0));
    QCOMPARE(GetPackedByte(packed, 3), quint8(0xFF));
  }

  void publicIPv4_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("isPublic");
    QTest::newRow("8.8.8.8") << "8.8.8.8" << true;
    QTest::newRow("172.15.0.1") << "172.15.0.1" << true;
    QTest::newRow("172.16.0.1") << "172.16.0.1" << false;
    QTest::newRow("172.31.255.255") << "172.31.255.255" << false;
    QTest::newRow("172.32.0.1") << "172.32.0.1" << true;
    QTest::newRow("192.168.1.1") << "192.168.1.1" << false;
    QTest::newRow("192.169.0.1") << "192.169.0.1" << true;
    QTest::newRow("10.0.0.1") << "10.0.0.1" << false;
    QTest::newRow("127.0.0.1") << "127.0.0.1" << false;
    QTest::newRow("169.254.1.1") << "169.254.1.1" << false;
    QTest::newRow("224.0.0.1") << "224.0.0.1" << false;
    QTest::newRow("255.255.255.255") << "255.255.255.255" << false;
    QTest::newRow("0.0.0.0") << "0.0.0.0" << true;
    QTest::newRow("100.64.0.1") << "100.64.0.1" << true;
    QTest::newRow("three parts") << "1.2.3" << false;
    QTest::newRow("256") << "1.2.3.256" << false;
    QTest::newRow("empty part") << "1..2.3" << false;
    QTest::newRow("IPv6") << "fe80::1" << false;
    QTest::newRow("sign") << "+8.8.8.8" << false;
  }
  void publicIPv4() {
    QFETCH(QString, address);
    QFETCH(bool, isPublic);
    QCOMPARE(IsPublicIPv4(address), isPublic);
  }

  // Each colour channel is scaled by (100 − percent) / 100 and rounded half away from zero.
  // MMToPixelsAt works out millimetres ÷ 25.4 × dots per inch and rounds half to even, a different
  // rule from the colours.
  void coloursAndMillimetres() {
    QCOMPARE(DarkenColor(0x000000, 37), TColor(0x000000));
    QCOMPARE(DarkenColor(0xFFFFFF, 10), TColor(0xE6E6E6)); // white becomes RGB(230, 230, 230)
    QCOMPARE(DarkenColor(0x8C9201, 10), TColor(0x7E8301)); // 140*0.9=126, 146*0.9=131.4, 1*0.9=0.9
    QCOMPARE(DarkenColor(0x050505, 50), TColor(0x030303)); // 2.5 rounds away from zero
    QCOMPARE(DarkenColor(0x123456, 0), TColor(0x123456));
    // 16 ÷ 25.4 × 96 ≈ 60.47, so the result is 60. For 80 mm, the figure is about 302.36, which
    // gives 302.
    QCOMPARE(MMToPixelsAt(96, 16), 60);
    QCOMPARE(MMToPixelsAt(96, 80), 302);
    QCOMPARE(MMToPixelsAt(0, 80), 302);  // no device: 96 per inch
    QCOMPARE(MMToPixelsAt(127, 1), 5);   // exactly 5
    QCOMPARE(MMToPixelsAt(114.3, 1), 4); // 4.5 rounds to even
    QCOMPARE(MMToPixelsAt(190.5, 1), 8); // 7.5 rounds to even
  }

  // ---- device identifier

  void deviceIdIsMadeOnceAndKept() {
    // A new identifier is 32 upper-case hexadecimal digits. It is stored under
    // Application/DeviceId in AppIniFile, and the second call returns the stored one. No message
    // is shown.
    QString first, second;
    GetDeviceId(first);
    QVERIFY2(QRegularExpression(QStringLiteral("^[0-9A-F]{32}$")).match(first).hasMatch(), qPrintable(first));
    GetDeviceId(second);
    QCOMPARE(second, first);
    QCOMPARE(IniReadString(AppIniFile, QStringLiteral("Application"), QStringLiteral("DeviceId"), QString(), false),
             first);
    QVERIFY(FUI.messages.isEmpty());
  }

  // A stored identifier of 32 hexadecimal digits is used as it stands; anything else would spoil
  // every request's headers and is replaced, once, as a missing one is.
  void storedDeviceIdOfAnotherFormIsReplaced_data() {
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<bool>("kept");
    QTest::newRow("upper case") << QByteArray("0123456789ABCDEF0123456789ABCDEF") << true;
    QTest::newRow("lower case") << QByteArray("0123456789abcdef0123456789abcdef") << true;
    QTest::newRow("cut short") << QByteArray("0123456789ABCDEF0123456789ABCDE") << false;
    QTest::newRow("one digit too many") << QByteArray("0123456789ABCDEF0123456789ABCDEF0") << false;
    QTest::newRow("a line break inside") << QByteArray("0123456789ABCDEF\r0123456789ABCDE") << false;
    QTest::newRow("with hyphens") << QByteArray("01234567-89AB-CDEF-0123-456789ABCDEF") << false;
    QTest::newRow("hand-made") << QByteArray("hand-made") << false;
  }
  // Each row writes the INI file holding only the given identifier. An identifier of either case
  // is returned exactly as stored, with no change of case. Any other form is replaced, and the
  // second call returning the same text shows that the replacement happens only once.
  void storedDeviceIdOfAnotherFormIsReplaced() {
    QFETCH(QByteArray, stored);
    QFETCH(bool, kept);
    QVERIFY(writeFileBytes(AppIniFile, "[Application]\nDeviceId=" + stored + "\n"));
    QString first, second;
    GetDeviceId(first);
    GetDeviceId(second);
    QCOMPARE(second, first);
    if (kept) {
      QCOMPARE(first.toUtf8(), stored);
    } else {
      QVERIFY2(QRegularExpression(QStringLiteral("^[0-9A-F]{32}$")).match(first).hasMatch(), qPrintable(first));
      // The file is rewritten with exactly one line, holding the new identifier in place of the
      // old one.
      QCOMPARE(readFileBytes(AppIniFile), "[Application]\nDeviceId=" + first.toUtf8() + "\n");
    }
    QVERIFY(FUI.messages.isEmpty());
  }

  // Must stay the last device-identifier test: the identifier kept for the run outlives it.
  void deviceIdThatCannotBeStoredStaysForTheRun() {
    // "blocked" is a plain file, so no directory can be made for a path beneath it.
    QVERIFY(writeFileBytes(FEnv->path(QStringLiteral("blocked")), "x"));
    const QString oldIni = AppIniFile;
    AppIniFile = FEnv->path(QStringLiteral("blocked/App.ini"));
    QString first, second;
    GetDeviceId(first);
    GetDeviceId(second);
    // AppIniFile is restored before any check, so a failing check cannot leave later tests writing
    // to the blocked path.
    AppIniFile = oldIni;
    QCOMPARE(first.size(), 32);
    QCOMPARE(second, first);
    // Two calls, but the message appears once: the second call reuses the identifier kept in
    // memory and makes no further attempt to store it.
    QCOMPARE(FUI.messages, QStringList{QStringLiteral("Unable to create directory")}); // shown once
  }
};

// Runs the tests without a GUI, under one application object for the whole run.
QTEST_GUILESS_MAIN(TestGlobal)
#include "TestGlobal.moc"
