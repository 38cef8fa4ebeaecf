// Comma text, the one-text form of the address and notes lines of a record.
#include "records/CCommaText.h"

#include <QTest>

class TestCommaText : public QObject {
  Q_OBJECT
private slots:
  // Each row is checked both ways in writesAndReadsLinesBack: the lines give the text, and that
  // text read back gives the same lines, trailing empty ones included.
  void writesAndReadsLinesBack_data() {
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("text");
    QTest::newRow("no lines") << QStringList{} << "";
    // A single empty line is written as two quotes; written bare, it would be the empty text of
    // the row above, which reads back as no lines.
    QTest::newRow("one empty line") << QStringList{""} << "\"\"";
    QTest::newRow("plain lines") << QStringList{"Flat1", "London"} << "Flat1,London";
    QTest::newRow("blank, comma and quote are quoted")
        << QStringList{"1 High St", "Leeds, West", "the \"Old\" Mill"}
        << "\"1 High St\",\"Leeds, West\",\"the \"\"Old\"\" Mill\"";
    QTest::newRow("empty lines between and at the end") << QStringList{"a", "", "b", ""} << "a,,b,";
    QTest::newRow("tab is quoted") << QStringList{"a\tb"} << "\"a\tb\"";
    QTest::newRow("accented letters stay bare") << QStringList{"Cr\u00e8me"} << "Cr\u00e8me";
  }
  void writesAndReadsLinesBack() {
    QFETCH(QStringList, lines);
    QFETCH(QString, text);
    QCOMPARE(CommaTextFromLines(lines), text);
    QCOMPARE(CommaTextToLines(text), lines);
  }

  // Text that the writer would not make, as an edited file might hold it.
  void readsLooseText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lines");
    // These rows are only read, never written back: an unquoted blank ends a line just as a comma
    // does, so a street written bare splits into three lines.
    QTest::newRow("bare blanks split lines") << "1 High St" << QStringList{"1", "High", "St"};
    QTest::newRow("blanks around commas skipped") << "  a ,  b  " << QStringList{"a", "b"};
    QTest::newRow("unclosed quote takes the rest") << "a,\"b, c" << QStringList{"a", "b, c"};
    // After a closing quote, further text starts a new line rather than joining the quoted one.
    QTest::newRow("text after a closing quote") << "\"a\"b" << QStringList{"a", "b"};
  }
  void readsLooseText() {
    QFETCH(QString, text);
    QFETCH(QStringList, lines);
    QCOMPARE(CommaTextToLines(text), lines);
  }
};

QTEST_GUILESS_MAIN(TestCommaText)
#include "TestCommaText.moc"
