// test-option: locale
// The JSON value tree: what it keeps from the text, how it writes strings, and the path lookups
// that read single members of HMRC and vendor answers.
#include "records/CShared_Json.h"
#include "records/CShared_Types.h"

#include <QTest>

// Each slot exercises the shared JSON helpers. The _data slots feed rows to the slot of the same
// name without the suffix, so one check runs once per row.
class TestShared_Json : public QObject {
  Q_OBJECT
private slots:
  // The sample holds members that differ only in case, numbers in several spellings and integers
  // too wide for 64 bits, so an exact round trip shows that nothing is reordered, merged or
  // reformatted.
  void keepsMemberOrderDuplicatesAndNumberText() {
    const QString text = QStringLiteral(
        "{\"zeta\":1,\"alpha\":[1.50,-0,0,1E+3,-12,18446744073709551615,123456789012345678901234567890],\"Zeta\":\"second\","
        "\"nested\":{\"b\":true,\"a\":null},\"empty\":{},\"list\":[]}");
    // JsonParse gives an empty optional when the text is refused, so the check guards the
    // dereferences below.
    std::optional<TJsonValue> root = JsonParse(text);
    QVERIFY(root);
    // Identical output means each number is written back from its stored text, so 1.50 stays 1.50
    // and 1E+3 stays 1E+3.
    QCOMPARE(root->ToJsonString(), text);

    QStringList names;
    for (const TJsonMember &m : root->Members())
      names << m.Name;
    QCOMPARE(names, (QStringList{"zeta", "alpha", "Zeta", "nested", "empty", "list"}));
    // The first of two members that differ only in case wins a lookup.
    QCOMPARE(root->Find(u"ZETA")->NumberText(), QStringLiteral("1"));
    QCOMPARE(root->Find(u"alpha")->Items()[0].ToDouble(), 1.5);
    QCOMPARE(root->Find(u"alpha")->Items()[3].ToDouble(), 1000.0);
    // A nested lookup folds case in the same way, so "A" finds the member written "a" and reports
    // its kind as null.
    QCOMPARE(root->Find(u"nested")->Find(u"A")->Kind(), TJsonKind::jkNull);
    // Find returns something that tests false for a missing name, so callers must check it before
    // using it.
    QVERIFY(!root->Find(u"missing"));
    // Only the letters A to Z fold: no other case mapping makes two names equal.
    std::optional<TJsonValue> accented = JsonParse(QStringLiteral("{\"\\u00e9\":1}"));
    QVERIFY(accented && !accented->Find(u"\u00c9") && accented->Find(u"\u00e9"));
  }

  void writesStringsAsAsciiWithTheRecordEscapes_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("literal");
    QTest::newRow("plain") << QStringLiteral("Acme Ltd") << QStringLiteral("\"Acme Ltd\"");
    QTest::newRow("quote backslash solidus") << QStringLiteral("a\"b\\c/d") << QStringLiteral("\"a\\\"b\\\\c\\/d\"");
    QTest::newRow("named controls") << QStringLiteral("\b\t\n\f\r") << QStringLiteral("\"\\b\\t\\n\\f\\r\"");
    QTest::newRow("other controls") << QString(QChar(1)) + QChar(0x1F) << QStringLiteral("\"\\u0001\\u001F\"");
    // 0x7F is not below 0x20, so it passes through unescaped even though it is a control
    // character.
    QTest::newRow("delete stays") << QString(QChar(0x7F)) << QString("\"") + QChar(0x7F) + "\"";
    QTest::newRow("latin letter") << QStringLiteral("Caf\u00e9") << QStringLiteral("\"Caf\\u00E9\"");
    QTest::newRow("pound and euro") << QStringLiteral("\u00a3\u20ac") << QStringLiteral("\"\\u00A3\\u20AC\"");
    // A character outside the BMP is written as its two UTF-16 code units, each escaped on its
    // own.
    QTest::newRow("outside the BMP") << QString::fromUtf8("\xF0\x9F\x98\x80") << QStringLiteral("\"\\uD83D\\uDE00\"");
    // A null QString is written as an empty literal, not refused.
    QTest::newRow("empty") << QString() << QStringLiteral("\"\"");
  }
  void writesStringsAsAsciiWithTheRecordEscapes() {
    QFETCH(QString, value);
    QFETCH(QString, literal);
    QCOMPARE(JsonQuote(value), literal);
    // Quoting the same string as a member name and as a value shows that names and values share
    // one escaping path.
    TJsonValue object = TJsonValue::Object();
    object.Add(value, TJsonValue::String(value));
    const QString text = object.ToJsonString();
    QCOMPARE(text, "{" + literal + ":" + literal + "}");
    // Read back, the text gives the same string.
    std::optional<TJsonValue> back = JsonParse(text);
    QVERIFY(back);
    // The object has one member, so index 0 is the name that was written.
    QCOMPARE(back->Members().at(0).Name, value);
    QCOMPARE(back->Members().at(0).Value.AsString(), value);
  }

  // Each row says whether JsonParse must accept the text. Refusal is all-or-nothing, so a valid
  // prefix followed by anything else still fails.
  void refusesWhatIsNotJson_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("parses");
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("blanks") << QStringLiteral(" \r\n") << false;
    QTest::newRow("opening brace") << QStringLiteral("{") << false;
    QTest::newRow("trailing comma") << QStringLiteral("[1,]") << false;
    QTest::newRow("text after the value") << QStringLiteral("{\"a\":1} x") << false;
    QTest::newRow("leading zero") << QStringLiteral("01") << false;
    QTest::newRow("single quotes") << QStringLiteral("{'a':1}") << false;
    // The text is kept as written, but a number that overflows a double is still refused.
    QTest::newRow("number too large") << QStringLiteral("[1e999]") << false;
    // The nesting limit lies between 500 and 600 levels. Only these two rows pin it, so a change
    // to the limit must keep 500 accepted and 600 refused.
    QTest::newRow("nesting too deep") << QString(600, u'[') + QString(600, u']') << false;
    QTest::newRow("deep but allowed") << QString(500, u'[') + QString(500, u']') << true;
    QTest::newRow("blanks around") << QStringLiteral(" \t{ \"a\" : [ 1 , 2 ] }\r\n") << true;
    // A leading byte-order mark is skipped before parsing.
    QTest::newRow("byte-order mark") << QStringLiteral("\ufeff{}") << true;
    // JsonParse accepts any value as root, unlike JsonValueText, which needs an object.
    QTest::newRow("scalar root") << QStringLiteral("\"x\"") << true;
  }
  void refusesWhatIsNotJson() {
    QFETCH(QString, text);
    QFETCH(bool, parses);
    QCOMPARE(JsonParse(text).has_value(), parses);
  }

  // Paths mix dotted names, numeric indexes and quoted names in brackets. Name steps fold case.
  // The result is a leaf's text: strings unescaped, numbers as written, literals as words.
  // Objects, arrays, misses and malformed paths give an empty string rather than an error.
  void jsonValueTextFollowsPaths_data() {
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");
    const QString answer = QStringLiteral(
        "{\"Code\":\"INVALID_CREDENTIALS\",\"message\":\"a \\\"quoted\\\" \\/ text\",\"amount\":1234.50,\"ok\":true,\"none\":null,"
        "\"target\":{\"address\":{\"line1\":\"1 High St\"}},\"items\":[{\"id\":\"A\"},{\"id\":\"B\"}],\"obj\":{\"x\":1}}");
    QTest::newRow("member in other case") << answer << "code" << "INVALID_CREDENTIALS";
    QTest::newRow("string unescaped") << answer << "message" << "a \"quoted\" / text";
    QTest::newRow("number as written") << answer << "amount" << "1234.50";
    QTest::newRow("true") << answer << "ok" << "true";
    QTest::newRow("null") << answer << "none" << "null";
    QTest::newRow("nested names") << answer << "TARGET.Address.line1" << "1 High St";
    QTest::newRow("array element") << answer << "items[1].id" << "B";
    // A name inside brackets is quoted with single quotes.
    QTest::newRow("quoted name in brackets") << answer << "items[0]['id']" << "A";
    QTest::newRow("object gives empty") << answer << "obj" << "";
    QTest::newRow("missing member") << answer << "target.address.line2" << "";
    QTest::newRow("index out of range") << answer << "items[2].id" << "";
    QTest::newRow("index on an object") << answer << "obj[0]" << "";
    QTest::newRow("name on an array") << answer << "items.id" << "";
    QTest::newRow("bad index") << answer << "items[x]" << "";
    QTest::newRow("empty name") << answer << "target..address" << "";
    QTest::newRow("unclosed bracket") << answer << "items[1" << "";
    // An empty path stops at the root, which is an object and so gives empty text.
    QTest::newRow("empty path gives the root object") << answer << "" << "";
    // Text that does not parse gives an empty result, while text that parses to a non-object root
    // throws, as the next slot shows.
    QTest::newRow("only an opening brace") << "{" << "code" << "";
    QTest::newRow("no JSON at all") << "<html>" << "code" << "";
  }
  void jsonValueTextFollowsPaths() {
    QFETCH(QString, json);
    QFETCH(QString, path);
    QFETCH(QString, expected);
    QCOMPARE(JsonValueText(json, path), expected);
  }

  // Each of these roots parses, yet it is not an object, so JsonValueText raises rather than
  // returning empty text.
  void jsonValueTextRaisesForARootThatIsNoObject() {
    for (const QString &json : {QStringLiteral("[1]"), QStringLiteral("\"text\""), QStringLiteral("12"),
                                QStringLiteral("null")}) {
      try {
        JsonValueText(json, QStringLiteral("code"));
        // QFAIL is reached only when the call returns normally.
        QFAIL(qPrintable("no error for " + json));
      } catch (const EConvertError &e) {
        QCOMPARE(e.message(), QStringLiteral("Invalid class typecast"));
      }
    }
    // JsonFindValue accepts a null value and returns nothing.
    QVERIFY(!JsonFindValue(nullptr, u""));
  }

  // Empty means an empty object, array or string, or text that does not parse at all. 0, null,
  // false, a one-blank string and containers holding only empty children all count as content.
  void isEmptyJson_data() {
    QTest::addColumn<QString>("json");
    QTest::addColumn<bool>("empty");
    QTest::newRow("empty object") << "{ }" << true;
    QTest::newRow("empty array") << "[]" << true;
    QTest::newRow("empty string") << "\"\"" << true;
    QTest::newRow("not JSON") << "{\"a\":" << true;
    QTest::newRow("empty text") << "" << true;
    QTest::newRow("zero") << "0" << false;
    QTest::newRow("null") << "null" << false;
    QTest::newRow("false") << "false" << false;
    QTest::newRow("text") << "\" \"" << false;
    QTest::newRow("object with a member") << "{\"a\":{}}" << false;
    QTest::newRow("array with an element") << "[[]]" << false;
  }
  void isEmptyJson() {
    QFETCH(QString, json);
    QFETCH(bool, empty);
    QCOMPARE(IsEmptyJson(json), empty);
  }

  // No object (blank text or the null literal) gives an empty optional. Text that is broken or
  // holds another kind of value throws instead, so callers can tell the two apart.
  void objectFromStringSeparatesNoObjectFromAWrongOne() {
    QVERIFY(!JsonObjectFromString(QString()));
    QVERIFY(!JsonObjectFromString(QStringLiteral(" \r\n\t")));
    QVERIFY(!JsonObjectFromString(QStringLiteral(" null ")));
    // Count reports the number of top-level members.
    QCOMPARE(JsonObjectFromString(QStringLiteral("{\"a\":1}"))->Count(), 1);
    for (const QString &bad : {QStringLiteral("[]"), QStringLiteral("{"), QStringLiteral("nul"), QStringLiteral("7")}) {
      try {
        JsonObjectFromString(bad);
        QFAIL(qPrintable("no error for " + bad));
      } catch (const EConvertError &e) {
        QCOMPARE(e.message(), QStringLiteral("The input value is not a valid Object"));
      }
    }
  }

  // One member read without the tree, from text and from UTF-8 bytes, as a record would read it.
  void memberTextReadsAsARecordWould_data() {
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("expected"); // "<none>" for no object, "<error>" for the conversion error
    QTest::newRow("plain") << "{\"name\":\"Acme\"}" << "Acme";
    // Unlike Find, JsonObjectMembers lets the last case-folded match win.
    QTest::newRow("last one of that name wins") << "{\"name\":\"a\",\"NAME\":\"b\"}" << "b";
    // Null and object values are skipped, and nested objects are not searched, so the earlier "a"
    // stands.
    QTest::newRow("null and objects pass over") << "{\"name\":\"a\",\"Name\":null,\"nAme\":{\"name\":\"x\"}}" << "a";
    // A number gives its written text, here -0. A string "name" inside an array is not a member.
    QTest::newRow("number and Boolean give their text") << "{\"name\":-0,\"x\":[\"name\"]}" << "-0";
    // Only an exact top-level name matches: "names" and the nested "name" give empty text.
    QTest::newRow("missing") << "{\"names\":\"x\",\"deep\":{\"name\":\"y\"}}" << "";
    QTest::newRow("escapes") << "{\"name\":\"Caf\\u00e9 \\/\"}" << "Caf\u00e9 /";
    QTest::newRow("empty text") << " \r\n" << "<none>";
    QTest::newRow("null") << "null" << "<none>";
    QTest::newRow("array") << "[{\"name\":\"x\"}]" << "<error>";
    QTest::newRow("broken") << "{\"name\":\"x\"" << "<error>";
  }
  void memberTextReadsAsARecordWould() {
    QFETCH(QString, json);
    QFETCH(QString, expected);
    // Every row runs through both the QString and the UTF-8 byte overloads, which must agree.
    for (bool bytes : {false, true}) {
      QString got;
      try {
        // The result vector is indexed like the names array, whose length is passed as the count.
        const char *names[] = {"name"};
        const std::optional<std::vector<TJsonMemberValue>> values =
            bytes ? JsonObjectMembers(QByteArrayView(json.toUtf8()), names, 1) : JsonObjectMembers(json, names, 1);
        got = values ? (*values)[0].Text : QStringLiteral("<none>");
      } catch (const EConvertError &) {
        got = QStringLiteral("<error>");
      }
      QCOMPARE(got, expected);
    }
  }

  void numbersMadeInCodeAreChecked() {
    for (const QString &good : {QStringLiteral("0"), QStringLiteral("-0.5"), QStringLiteral("1E3"),
                                QStringLiteral("12.00"), QStringLiteral("1e-7")})
      QCOMPARE(TJsonValue::Number(good).NumberText(), good);
    // Number checks the JSON number grammar, so signs, bare points, leading zeros, commas, blanks
    // and NaN throw rather than produce invalid output.
    for (const QString &bad : {QStringLiteral(""), QStringLiteral("1."), QStringLiteral("+1"), QStringLiteral(".5"),
                               QStringLiteral("01"), QStringLiteral("1,5"), QStringLiteral(" 1"), QStringLiteral("NaN")})
      QVERIFY_THROWS_EXCEPTION(EConvertError, TJsonValue::Number(bad));
    // Amounts read back the same under any process locale.
    QCOMPARE(TJsonValue::Number(QStringLiteral("1234.56")).ToDouble(), 1234.56);
  }
};

// The tests need no GUI, so the GUI-less main is used.
QTEST_GUILESS_MAIN(TestShared_Json)
#include "TestShared_Json.moc"
