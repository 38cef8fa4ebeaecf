// The quick JSON reader against the full parser: wherever the quick one answers, its answer must
// be the full parser's, for the value tree and for the members a record takes, from bytes and from
// text. Held to each other over a table of awkward texts and over a fixed, generated and mutated
// corpus; and the quick reader must answer for the plain texts it exists for.
#include "records/CJson_Business.h"
#include "records/CShared_Json.h"
#include "records/CShared_JsonQuick.h"

#include <QTest>
#include <random>

namespace {

// The member names each members comparison asks for. Both readers get the same array and count, so
// their results line up entry for entry. NameCount has to stay equal to the five entries here.
const char *const Names[] = {"name", "vrn", "gUID", "active", "a"};
constexpr int NameCount = 5;

QString Described(const std::optional<std::vector<TJsonMemberValue>> &AValues) {
  if (!AValues)
    return QStringLiteral("<none>");
  QString out;
  for (const TJsonMemberValue &v : *AValues)
    out += QStringLiteral("[%1 %2 %3 %4]")
               .arg(v.HasText)
               .arg(v.HasText ? JsonQuote(v.Text) : QString())
               .arg(v.HasBoolean)
               .arg(v.Boolean);
  return out;
}

QString Described(const std::optional<TJsonValue> &AValue) {
  // The writer's text is one to one with the tree: kinds, names, strings and number texts.
  return AValue ? AValue->ToJsonString() : QStringLiteral("<none>");
}

// Filled in by Mismatch from the byte calls only. The table test requires answers for plain rows,
// and the corpus test counts tree answers.
struct TAnswers {
  bool Tree = false, Members = false; // the quick reader answered (from the bytes)
};

// Where the quick reader answers, from the bytes or from their text, it must give what the full
// parser gives for the bytes. Empty when it does; otherwise what differs.
QString Mismatch(const QByteArray &ABytes, TAnswers &AAnswers) {
  // The full parser's results for the raw bytes judge the quick reader's byte answers and
  // JsonParseUtf8.
  const QString fullTree = Described(JsonParseFull(ABytes));
  const QString fullValues = Described(JsonObjectMembersFull(ABytes, Names, NameCount));
  // Text is read as its UTF-8, as it always was (decoding drops a byte-order mark, which the full
  // parser would skip, and a "-0" right after one reads as 0 there).
  const QString text = QString::fromUtf8(ABytes);
  // The text calls are judged against the full parser run on the re-encoded text, not the raw
  // bytes. fromUtf8 replaces ill-formed sequences, so the re-encoded bytes can differ from the
  // input.
  const QString fullTreeOfText = Described(JsonParseFull(text.toUtf8()));
  const QString fullValuesOfText = Described(JsonObjectMembersFull(text.toUtf8(), Names, NameCount));
  TJsonValue tree, treeOfText;
  std::vector<TJsonMemberValue> values, valuesOfText;
  // Each quick call returns whether it answered, and its output is compared only then, so a
  // refusal is never a mismatch. Only the byte answers are kept in AAnswers; the text answers are
  // checked but not recorded.
  AAnswers.Tree = JsonQuickParse(QByteArrayView(ABytes), tree);
  AAnswers.Members = JsonQuickMembers(QByteArrayView(ABytes), Names, NameCount, values);
  QString problems;
  if (AAnswers.Tree && Described(tree) != fullTree)
    problems += " tree " + Described(tree) + " against " + fullTree;
  if (JsonQuickParse(QStringView(text), treeOfText) && Described(treeOfText) != fullTreeOfText)
    problems += " tree of text " + Described(treeOfText) + " against " + fullTreeOfText;
  if (AAnswers.Members && Described(values) != fullValues)
    problems += " members " + Described(values) + " against " + fullValues;
  if (JsonQuickMembers(QStringView(text), Names, NameCount, valuesOfText) &&
      Described(valuesOfText) != fullValuesOfText)
    problems += " members of text " + Described(valuesOfText) + " against " + fullValuesOfText;
  // And the parser the program calls, whichever reader answers.
  if (Described(JsonParseUtf8(ABytes)) != fullTree)
    problems += " JsonParseUtf8 " + Described(JsonParseUtf8(ABytes)) + " against " + fullTree;
  // An empty result means every comparison agreed. Otherwise the input comes first,
  // percent-encoded, so that NULs, control bytes and invalid UTF-8 stay readable in the failure
  // message.
  return problems.isEmpty() ? problems : QString::fromLatin1(ABytes.toPercentEncoding()) + ":" + problems;
}

// A JSON-like text made of the pieces that matter to the two readers, mostly valid.
class TGenerator {
public:
  // A seeded mt19937, so a given seed produces the same corpus on every run and a failing text
  // comes back the next time.
  explicit TGenerator(unsigned ASeed) : FRandom(ASeed) {}

  QByteArray Document() {
    QByteArray out;
    // A root value followed by an optional blank. With ARoot set, most roots come out as objects.
    Value(out, 0, true);
    Blank(out);
    return out;
  }

  // One to three small damages: a byte changed, dropped or added, or the text cut short.
  QByteArray Mutated(QByteArray ABytes) {
    // Structural, number and blank bytes, DEL, slash and 'u'. The sizeof - 1 leaves out the
    // terminating NUL, so a NUL enters only through the any-byte case.
    static const char Interesting[] = "\"\\{}[],:0-+eE. \t\n\r\x7f/u";
    // One to three damages.
    const int count = 1 + Pick(3);
    // Stops once removals or a cut have emptied the text, because Pick(0) would take a remainder
    // by zero.
    for (int i = 0; i < count && !ABytes.isEmpty(); ++i) {
      // A position in [0, size). A cut at position 0 leaves nothing, which ends the loop.
      const qsizetype at = qsizetype(Pick(int(ABytes.size())));
      switch (Pick(5)) {
      case 0:
        ABytes[at] = Interesting[Pick(int(sizeof Interesting - 1))];
        break;
      case 1:
        // Any byte value, including NUL and bytes above 127.
        ABytes[at] = char(Pick(256));
        break;
      case 2:
        ABytes.remove(at, 1);
        break;
      case 3:
        ABytes.insert(at, Interesting[Pick(int(sizeof Interesting - 1))]);
        break;
      default:
        ABytes.truncate(at);
      }
    }
    return ABytes;
  }

private:
  // A value in [0, AOf). AOf must be positive, since the remainder by zero is undefined.
  int Pick(int AOf) { return int(FRandom() % unsigned(AOf)); }

  void Blank(QByteArray &AOut) {
    // Three of the six choices are empty, so half the slots get no blank. The last choice holds
    // all four JSON blank bytes.
    static const char *const Blanks[] = {"", "", "", " ", "\n", "\r\n\t "};
    AOut += Blanks[Pick(6)];
  }

  void Value(QByteArray &AOut, int ADepth, bool ARoot = false) {
    Blank(AOut);
    // Kinds are 0 and 5 object, 1 array, 2 string, 3 number, 4 literal. A root is an object when
    // Pick(10) is below 8, and otherwise any kind. From depth 4 on, 2 + Pick(3) gives only 2 to 4,
    // so the value is a scalar and nesting stops. For example, at depth 4 Pick(3) = 1 gives kind
    // 3, a number.
    const int kind = ARoot ? (Pick(10) < 8 ? 0 : Pick(6)) : ADepth < 4 ? Pick(6) : 2 + Pick(3);
    switch (kind) {
    case 0:
    case 5: {
      AOut += '{';
      // Zero to five members; zero gives "{}".
      const int count = Pick(6);
      for (int i = 0; i < count; ++i) {
        if (i)
          AOut += ',';
        Blank(AOut);
        // The keys include the wanted names, names that differ only by case, escaping, a trailing
        // space or a non-ASCII escape, an empty key and an escaped NUL. Keys are drawn with
        // repetition, so duplicate members occur too.
        static const char *const Keys[] = {"\"name\"",  "\"NAME\"",        "\"Name\"", "\"vrn\"",        "\"gUID\"",
                                           "\"guid\"",  "\"active\"",      "\"a\"",    "\"n\\u0061me\"", "\"A\"",
                                           "\"other\"", "\"na\\u00efme\"", "\"\"",     "\"name \"",      "\"\\u0000\""};
        AOut += Keys[Pick(int(std::size(Keys)))];
        Blank(AOut);
        AOut += ':';
        // Value's own leading Blank supplies any space after the colon.
        Value(AOut, ADepth + 1);
        Blank(AOut);
      }
      AOut += '}';
      break;
    }
    case 1: {
      AOut += '[';
      // Zero to four elements.
      const int count = Pick(5);
      for (int i = 0; i < count; ++i) {
        if (i)
          AOut += ',';
        Value(AOut, ADepth + 1);
        Blank(AOut);
      }
      AOut += ']';
      break;
    }
    case 2: {
      static const char *const Pieces[] = {"Acme",
                                           " Ltd",
                                           "\\\"",
                                           "\\\\",
                                           "\\/",
                                           "\\b\\f\\n\\r\\t",
                                           "\\u00e9",
                                           "\\u00C9",
                                           "\\u0000",
                                           "\\uD83D\\uDE00",
                                           "\\uDBFF\\uDFFF",
                                           "\\uD800",
                                           "\\uDC00",
                                           "\\u12G4",
                                           "\x7f",
                                           "caf\xC3\xA9",
                                           "\xC0\xAF",
                                           "\xED\xA0\x80",
                                           "\xF4\x90\x80\x80",
                                           "\x01",
                                           "\x1f",
                                           "\\uD800\\uE000",
                                           "\\x",
                                           "'",
                                           "2024-05-07",
                                           "-0"};
      AOut += '"';
      // Zero to three pieces, so the empty string "" is among the outputs.
      const int count = Pick(4);
      for (int i = 0; i < count; ++i)
        AOut += Pieces[Pick(int(std::size(Pieces)))];
      AOut += '"';
      break;
    }
    case 3: {
      // Signed zeros, exponent forms, underflow and overflow, values at and past the 64-bit
      // integer limits, a long mantissa, and forms JSON does not allow, such as a leading zero,
      // bare dots, a plus sign, a lone minus and hex.
      static const char *const Numbers[] = {"0",
                                            "-0",
                                            "-0.0",
                                            "12",
                                            "-12.50",
                                            "1E3",
                                            "1e+3",
                                            "2.5e-3",
                                            "1E-400",
                                            "1e308",
                                            "1e309",
                                            "-1e300",
                                            "9223372036854775807",
                                            "-9223372036854775808",
                                            "-9223372036854775809",
                                            "18446744073709551615",
                                            "18446744073709551616",
                                            "123456789012345678901234567890.5e-10",
                                            "01",
                                            "1.",
                                            ".5",
                                            "+1",
                                            "-",
                                            "1e",
                                            "0x10"};
      AOut += Numbers[Pick(int(std::size(Numbers)))];
      break;
    }
    default: {
      static const char *const Literals[] = {"true", "false", "null", "tru", "nulll", "True"};
      // At depth 0 only the three valid literals are drawn; deeper, the misspellings come in too.
      AOut += Literals[Pick(ADepth == 0 ? 3 : 6)];
    }
    }
  }

  // The generator's only state. Every Pick advances it, so the order of calls fixes the corpus.
  std::mt19937 FRandom;
};

} // namespace

// ALevels objects, each the member "a" of the one around it; with AInner, every other level is that
// kind of container instead (an array holding the next object).
QByteArray Nested(int ALevels, const QByteArray &AInner = QByteArray()) {
  // Openers are appended from the outside in, and closers are prepended so they come out reversed.
  // Nested(3) gives {"a":{"a":{}}}, and Nested(3, "[") gives {"a":[{}]}. Only whether AInner is
  // empty matters.
  QByteArray open, close;
  for (int level = 0; level < ALevels; ++level) {
    const bool inner = !AInner.isEmpty() && level % 2 == 1;
    // An odd level under AInner opens "[" with no member name. An object opens with member "a",
    // except the last level, which is left empty.
    open += inner ? QByteArray("[") : QByteArray(level + 1 < ALevels ? "{\"a\":" : "{");
    close.prepend(inner ? ']' : '}');
  }
  return open + close;
}

class TestShared_JsonQuick : public QObject {
  Q_OBJECT
private slots:
  // "answered": the quick reader must read it itself (tree and members for an object, the tree
  // for other roots); otherwise it may leave it to the full parser.
  void agreesWithTheFullParser_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("answered");
    // A record written by the program's own writer, holding quotes, an ampersand, non-ASCII and
    // astral characters, CR/LF and tab escapes, slashes and backslashes, and an added receipt. It
    // must be answered.
    TJson_Business business;
    business.SetName(QStringLiteral("\"Caf\u00e9\" & Sons \U0001F600 Ltd"));
    business.SetNotes(QStringLiteral("line1\r\nline2\ttab / slash \\ backslash"));
    business.SetVrn(QStringLiteral("123456789"));
    business.SetActive(true);
    business.AddSubmissionReceipt("1", "2", "BANK", "24A1", "2024-05-07T10:12:34.000Z", "r", "t");
    QTest::newRow("a record file") << business.ToJsonString().toUtf8() << true;
    const QByteArray plain[] = {
        "{}",
        "[]",
        " \t{ \"a\" : [ 1 , 2 ] }\r\n",
        "\"x\"",
        "null",
        "true",
        "0",
        "-0",
        "[-0,-0.0,0e0,-0E-0]",
        "{\"a\":-0}",
        "{\"a\":1E-400}",
        "[123456789012345678901234567890,1e299,-1e299]",
        "[9223372036854775807,-9223372036854775808,-9223372036854775809,18446744073709551615,18446744073709551616]",
        "\"\\u0000\\uD83D\\uDE00\\u00e9\\/\\b\\f\\n\\r\\t\\\\\\\"\"",
        "\"\x7f\"",
        "{\"name\":\"a\",\"NAME\":\"b\",\"Name\":null,\"nAme\":{\"name\":\"x\"},\"vrn\":[1],\"vrn\":12.50}",
        "{\"active\":true,\"Active\":\"yes\",\"gUID\":false,\"a\":\"\\u0041\",\"n\\u0061me\":\"escaped name\"}",
        "{\"na\\u00efme\":1,\"name \":2,\"\\u0000\":3}"};
    for (const QByteArray &b : plain)
      QTest::newRow(b.left(40).constData()) << b << true;
    // 512 levels is the deepest nesting these rows require answered.
    QTest::newRow("nesting of 512") << QByteArray(512, '[') + QByteArray(512, ']') << true;
    // The enclosing object adds one level, so 511 arrays make 512 in all.
    QTest::newRow("nesting of 512 in a member")
        << "{\"a\":" + QByteArray(511, '[') + QByteArray(511, ']') + "}" << true;
    QTest::newRow("512 nested objects") << Nested(512) << true;
    // Objects alternate with arrays, still 512 levels in all.
    QTest::newRow("512 levels, arrays in objects") << Nested(512, "[") << true;
    // False here only means no answer is required. Wherever the quick reader does answer, Mismatch
    // still demands the full parser's result.
    const QByteArray unusual[] = {"",
                                  " ",
                                  "{",
                                  "}",
                                  "[1,]",
                                  "{\"a\":1,}",
                                  "{,}",
                                  "01",
                                  "-",
                                  "1.",
                                  ".5",
                                  "1e",
                                  "1e+",
                                  "+1",
                                  "[1e309]",
                                  "[1e308]",
                                  "[-1e400]",
                                  "tru",
                                  "nul",
                                  "truex",
                                  "[true1]",
                                  "[1 2]",
                                  "{\"a\" 1}",
                                  "{a:1}",
                                  "{'a':1}",
                                  "\"\\x\"",
                                  "\"\\u12\"",
                                  "\"\\uD800\"",
                                  "\"\\uDC00\"",
                                  "\"\\uD800\\u0041\"",
                                  "\"\\uD800\\uE000\"",
                                  "\"\\uDBFF\\uDBFF\"",
                                  "\"\\uD800x\"",
                                  "\"\\uD800\\nDC00\"",
                                  "\"\\uDBFF\\uDC00\"",
                                  "\"a\nb\"",
                                  "\"a\tb\"",
                                  "\"a\x1f\"",
                                  "\"unterminated",
                                  "\"\\",
                                  "\xEF\xBB\xBF{}",
                                  "\xEF\xBB\xBF-0",
                                  "\xEF\xBB{}",
                                  "{\"a\":\"caf\xC3\xA9\"}",
                                  "{\"caf\xC3\xA9\":1}",
                                  "\"\xC0\xAF\"",
                                  "\"\xED\xA0\x80\"",
                                  "\"\xF4\x90\x80\x80\"",
                                  "\"\xC3\"",
                                  "{\"a\":1}{}",
                                  "{\"a\":1} x",
                                  "[]]",
                                  "{\"name\":\"x\"",
                                  "\f{}",
                                  "{}\v"};
    for (const QByteArray &b : unusual)
      QTest::newRow(("unusual " + b.toPercentEncoding().left(40)).constData()) << b << false;
    QTest::newRow("only a NUL") << QByteArray(1, '\0') << false;
    // An explicit length, since the literal would otherwise end at its NUL; the same holds for the
    // neighbouring NUL rows.
    QTest::newRow("embedded NUL") << QByteArray("{}\0garbage", 10) << false;
    QTest::newRow("NUL in a string") << QByteArray("\"a\0\"", 4) << false;
    // One level past 512. For the two rows whose tags start with "513", the test below also
    // demands that both readers refuse.
    QTest::newRow("nesting of 513") << QByteArray(513, '[') + QByteArray(513, ']') << false;
    QTest::newRow("nesting of 513 in a member")
        << "{\"a\":" + QByteArray(512, '[') + QByteArray(512, ']') + "}" << false;
    QTest::newRow("513 nested objects") << Nested(513) << false;
    QTest::newRow("513 levels, arrays in objects") << Nested(513, "[") << false;
    // A 401-digit integer.
    QTest::newRow("400 digits") << "[1" + QByteArray(400, '0') + "]" << false;
  }
  void agreesWithTheFullParser() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, answered);
    TAnswers answers;
    const QString mismatch = Mismatch(bytes, answers);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    if (answered) {
      QVERIFY(answers.Tree);
      // For answered rows, members must be answered exactly when the trimmed text is an object.
      // trimmed() strips leading blanks such as " \t" before the '{' test.
      QCOMPARE(answers.Members, bytes.trimmed().startsWith('{'));
    }
    // Nesting deeper than the full parser takes is left to it, which refuses it.
    if (QByteArray(QTest::currentDataTag()).startsWith("513")) {
      QVERIFY(!answers.Tree && !answers.Members);
      QVERIFY(!JsonParseUtf8(bytes));
    }
  }

  void agreesOverAGeneratedAndMutatedCorpus() {
    // A fixed seed, so the same 15000 documents and mutations are checked on every run.
    TGenerator generator(20240507);
    int answered = 0, refused = 0, checked = 0;
    for (int i = 0; i < 15000; ++i) {
      const QByteArray document = generator.Document();
      // Each document is checked as generated and then once more after mutation, giving 30000
      // checks.
      for (const QByteArray &bytes : {document, generator.Mutated(document)}) {
        TAnswers answers;
        const QString mismatch = Mismatch(bytes, answers);
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
        answered += answers.Tree;
        // Counts the full parser's refusals, a separate measure from the quick reader's answers.
        refused += !JsonParseFull(bytes);
        ++checked;
      }
    }
    // Both readers were really put to work: neither every text answered nor every one refused.
    QVERIFY2(answered > checked / 10 && refused > checked / 10,
             qPrintable(QStringLiteral("%1 answered, %2 refused of %3").arg(answered).arg(refused).arg(checked)));
  }
};

QTEST_GUILESS_MAIN(TestShared_JsonQuick)
#include "TestShared_JsonQuick.moc"
