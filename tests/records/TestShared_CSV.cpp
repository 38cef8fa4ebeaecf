// Fields of separated texts, as settings values ("|"), versions (".") and figure lines (",") use them.
#include "records/CShared_CSV.h"
#include "records/CShared_Types.h"

#include <QTest>

class TestShared_CSV : public QObject {
  Q_OBJECT
private slots:
  // Fields are counted from 0, and the text is split at every separator with no trimming and no
  // quote handling. A text with n separators therefore has n+1 fields, and an index past the last
  // one raises. For example, "12|" has the fields "12" and "", so index 1 gives "". Plain "12" has
  // only field 0, so index 1 raises.
  void fields_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("field"); // "<error>" when "CSV variable not found." is raised
    const QString error = QStringLiteral("<error>");
    // Empty text still yields one empty field 0 here, although CSVFieldCount reports 0 fields for
    // it.
    QTest::newRow("field 0 of empty") << ""
                                      << "|" << 0 << "";
    QTest::newRow("field 1 of empty") << ""
                                      << "|" << 1 << error;
    QTest::newRow("field 1 of 12") << "12"
                                   << "|" << 1 << error;
    QTest::newRow("field 1 of 12|") << "12|"
                                    << "|" << 1 << "";
    QTest::newRow("middle field") << "a|bc|d"
                                  << "|" << 1 << "bc";
    QTest::newRow("last field") << "a|bc|d"
                                << "|" << 2 << "d";
    QTest::newRow("beyond last") << "a|bc|d"
                                 << "|" << 3 << error;
    QTest::newRow("empty middle") << "1..3"
                                  << "." << 1 << "";
    QTest::newRow("no trimming") << " 1 , 2 "
                                 << "," << 1 << " 2 ";
    // Splitting `"a,b",c` at every comma gives `"a`, `b"` and `c`, so field 1 keeps the stray
    // quote.
    QTest::newRow("no quoting") << "\"a,b\",c"
                                << "," << 1 << "b\"";
    // An index below 0 is not an error; it reads as field 0.
    QTest::newRow("negative index is field 0") << "a|b"
                                               << "|" << -1 << "a";
  }
  void fields() {
    QFETCH(QString, text);
    QFETCH(QString, separator);
    QFETCH(int, index);
    QFETCH(QString, field);
    // The sentinel row value picks the branch that expects the exception instead of a field.
    if (field == QLatin1String("<error>")) {
      try {
        // Only the first character of the separator column is used, and every row gives a single
        // character.
        CSVVariable(index, text, separator.at(0));
        // This line is only reached when CSVVariable returned normally, which is the failure this
        // row tests for.
        QFAIL("no error raised");
      } catch (const EVornalkError &error) {
        QCOMPARE(error.message(), QStringLiteral("CSV variable not found."));
      }
    } else {
      QCOMPARE(CSVVariable(index, text, separator.at(0)), field);
    }
  }

  void counts_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("count");
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("one") << "1" << 1;
    // Two separators give three fields even when they are empty. The text ".." counts 3, like
    // "1..3", while the empty text counts 0.
    QTest::newRow("empty field between") << "1..3" << 3;
    QTest::newRow("only separators") << ".." << 3;
  }
  void counts() {
    QFETCH(QString, text);
    QFETCH(int, count);
    QCOMPARE(CSVFieldCount(text, QLatin1Char('.')), count);
  }

  // Positions are 1-based character offsets. In "ab|c|def", field 0 starts at 1, field 1 at 4 and
  // field 2 at 6.
  void positions() {
    QCOMPARE(CSVFieldStart(0, QString(), QLatin1Char('|')), 1);
    QCOMPARE(CSVFieldStart(2, QStringLiteral("ab|c|def"), QLatin1Char('|')), 6);
    QCOMPARE(CSVFieldLength(6, QStringLiteral("ab|c|def"), QLatin1Char('|')), 3);
    // Position 3 is the first separator itself, so the field starting there is empty. A start past
    // the end of the text also gives length 0.
    QCOMPARE(CSVFieldLength(3, QStringLiteral("ab|c|def"), QLatin1Char('|')), 0);
    QCOMPARE(CSVFieldLength(20, QStringLiteral("ab"), QLatin1Char('|')), 0);
  }

  void integers_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("value");
    QTest::newRow("plain") << "42" << true << 42;
    QTest::newRow("signs") << "-7" << true << -7;
    QTest::newRow("plus") << "+7" << true << 7;
    // The smallest int is written as -2147483647 - 1 because the literal 2147483648 does not fit
    // in an int before it is negated.
    QTest::newRow("smallest") << "-2147483648" << true << int(-2147483647 - 1);
    QTest::newRow("largest") << "2147483647" << true << 2147483647;
    // One past the largest int is rejected rather than wrapped, and so is a far longer digit run.
    QTest::newRow("too large") << "2147483648" << false << 0;
    QTest::newRow("very long") << "99999999999999999999999" << false << 0;
    // A leading blank makes the text invalid: the whole text must be the number.
    QTest::newRow("blank") << " 1" << false << 0;
    QTest::newRow("letters") << "1a" << false << 0;
    QTest::newRow("empty") << "" << false << 0;
    QTest::newRow("sign alone") << "-" << false << 0;
  }
  void integers() {
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(int, value);
    // The default -99 matches no value in the table, so a wrong fallback cannot pass as a parsed
    // result.
    QCOMPARE(StrToIntDef(text, -99), ok ? value : -99);
    if (ok) {
      QCOMPARE(StrToInt(text), value);
    } else {
      try {
        StrToInt(text);
        QFAIL("no error raised");
      } catch (const EConvertError &error) {
        // The message quotes the text exactly as given, blanks and all.
        QCOMPARE(error.message(), QStringLiteral("'%1' is not a valid integer value").arg(text));
      }
    }
  }
};

QTEST_GUILESS_MAIN(TestShared_CSV)
#include "TestShared_CSV.moc"
