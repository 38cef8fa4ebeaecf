// The agent, business and taxpayer records: the JSON text they write and what they accept back.
#include "records/CJson_Agent.h"
#include "records/CJson_Business.h"
#include "records/CJson_TaxPayer.h"
#include "records/CShared_Types.h"

#include <QRegularExpression>
#include <QTest>

namespace {
// Reads a record of any kind and writes it again.
QString Rewrite(const QString &AKind, const QString &AJson) {
  // Any kind other than "agent" or "business", a misspelt one included, is read as a taxpayer. The
  // returned pointer is used at once, so this helper only suits texts that yield a record.
  if (AKind == "agent")
    return TJson_Agent::FromJsonString(AJson)->ToJsonString();
  if (AKind == "business")
    return TJson_Business::FromJsonString(AJson)->ToJsonString();
  return TJson_TaxPayer::FromJsonString(AJson)->ToJsonString();
}

// Expected text of the excel member of a business with no boxes set: the flag false and nine empty
// boxes, excel1 to excel9 in that order. Rows whose input has no usable excel member expect it.
const QString EmptyExcel = QStringLiteral("{\"duplicateSheetNames\":false,\"excel1\":\"\",\"excel2\":\"\",\"excel3\":\"\","
                                          "\"excel4\":\"\",\"excel5\":\"\",\"excel6\":\"\",\"excel7\":\"\","
                                          "\"excel8\":\"\",\"excel9\":\"\"}");
} // namespace

// Each private slot is one Qt Test case. The "_data" slots feed the slot of the same name one row
// at a time.
class TestJson_Records : public QObject {
  Q_OBJECT
private slots:
  void writesEveryFieldInDeclaredOrder() {
    TJson_Agent agent;
    agent.SetAccessToken("acc/1");
    agent.SetActive(true);
    // Of the quotes, apostrophe, comma and É here, only the quotes and É are escaped; the
    // apostrophe and comma are written as they stand.
    agent.SetAddress("\"1 Rue de l'\u00c9glise\",Paris");
    agent.SetEnrolledVAT(true);
    agent.SetGUID("{0A1B2C3D-0000-4000-8000-00000000000F}");
    agent.SetName("Ren\u00e9e & Co");
    agent.SetNotes("line1\r\nline2");
    agent.SetRefreshToken("ref");
    agent.SetVrn("123456789");
    // enrolledIT is never set yet appears as false. Active is set explicitly because a new agent
    // starts inactive (see agentsGetTheirOwnGuid).
    QCOMPARE(agent.ToJsonString(),
             QStringLiteral("{\"accessToken\":\"acc\\/1\",\"active\":true,\"address\":\"\\\"1 Rue de l'\\u00C9glise\\\",Paris\","
                            "\"enrolledIT\":false,\"enrolledVAT\":true,\"gUID\":\"{0A1B2C3D-0000-4000-8000-00000000000F}\","
                            "\"name\":\"Ren\\u00E9e & Co\",\"notes\":\"line1\\r\\nline2\",\"refreshToken\":\"ref\","
                            "\"vrn\":\"123456789\"}"));

    // active is never set here but is written as true, so a new business starts active, unlike an
    // agent.
    TJson_Business business;
    business.SetAgentGUID("{G}");
    business.SetConsultationNumber("C-1");
    // Excel() gives access to the nested box object in place, so these setters change the business
    // itself.
    business.Excel().SetDuplicateSheetNames(true);
    business.Excel().SetExcel1("Sheet1|B2");
    business.Excel().SetExcel9("VAT|C10");
    business.SetName("Acme");
    // The seven arguments land in chargeRefNumber, formBundleNumber, paymentIndicator, periodKey,
    // processingDate, receiptID and receiptTimeStamp, in that order. Receipts are written as an
    // array in the order they were added.
    business.AddSubmissionReceipt("XD1", "123", "BANK", "24A1", "2024-05-07T10:00:00Z", "r1", "ts1");
    // An empty charge reference is still written, as "".
    business.AddSubmissionReceipt("", "456", "DD", "24A1", "2024-05-08T10:00:00Z", "r2", "ts2");
    business.SetVrn("987654321");
    QCOMPARE(business.ToJsonString(),
             QStringLiteral("{\"accessToken\":\"\",\"active\":true,\"address\":\"\",\"agentGUID\":\"{G}\","
                            "\"consultationNumber\":\"C-1\",\"excel\":{\"duplicateSheetNames\":true,"
                            "\"excel1\":\"Sheet1|B2\",\"excel2\":\"\",\"excel3\":\"\",\"excel4\":\"\",\"excel5\":\"\","
                            "\"excel6\":\"\",\"excel7\":\"\",\"excel8\":\"\",\"excel9\":\"VAT|C10\"},\"name\":\"Acme\","
                            "\"notes\":\"\",\"refreshToken\":\"\",\"submissionReceipts\":["
                            "{\"chargeRefNumber\":\"XD1\",\"formBundleNumber\":\"123\",\"paymentIndicator\":\"BANK\","
                            "\"periodKey\":\"24A1\",\"processingDate\":\"2024-05-07T10:00:00Z\",\"receiptID\":\"r1\","
                            "\"receiptTimeStamp\":\"ts1\"},"
                            "{\"chargeRefNumber\":\"\",\"formBundleNumber\":\"456\",\"paymentIndicator\":\"DD\","
                            "\"periodKey\":\"24A1\",\"processingDate\":\"2024-05-08T10:00:00Z\",\"receiptID\":\"r2\","
                            "\"receiptTimeStamp\":\"ts2\"}],\"vrn\":\"987654321\"}"));

    // A taxpayer has agentGUID and nin but no gUID of its own, and starts active like a business.
    TJson_TaxPayer taxPayer;
    taxPayer.SetNin("AB123456C");
    taxPayer.SetName("Jo");
    QCOMPARE(taxPayer.ToJsonString(),
             QStringLiteral("{\"accessToken\":\"\",\"active\":true,\"address\":\"\",\"agentGUID\":\"\",\"name\":\"Jo\","
                            "\"nin\":\"AB123456C\",\"notes\":\"\",\"refreshToken\":\"\"}"));
  }

  // Each row: a file's JSON text and the record's text once it has been read and written again.
  void readsAnyLetterCaseAndKeepsDefaults_data() {
    // kind picks the reader through Rewrite, json is the input text, and rewritten is the exact
    // text expected after reading and writing again.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("rewritten");
    // Member names match whatever their letter case. ACTIVE false replaces the default true, and
    // the unknown "Colour" does not come back out.
    QTest::newRow("taxpayer in upper case, unknown member dropped")
        << "taxpayer"
        << "{\"NAME\":\"Jo\",\"NIN\":\"AB123456C\",\"ACTIVE\":false,\"AGENTGUID\":\"{X}\",\"Colour\":\"blue\"}"
        << "{\"accessToken\":\"\",\"active\":false,\"address\":\"\",\"agentGUID\":\"{X}\",\"name\":\"Jo\","
           "\"nin\":\"AB123456C\",\"notes\":\"\",\"refreshToken\":\"\"}";
    // A missing member keeps its default: active true, texts empty.
    QTest::newRow("taxpayer without active is active")
        << "taxpayer" << "{\"name\":\"Jo\"}"
        << "{\"accessToken\":\"\",\"active\":true,\"address\":\"\",\"agentGUID\":\"\",\"name\":\"Jo\","
           "\"nin\":\"\",\"notes\":\"\",\"refreshToken\":\"\"}";
    // "Vrn" still fills vrn. An unknown member is dropped even when it holds nested objects and
    // arrays. A missing excel gives the empty boxes, and missing receipts give an empty array.
    QTest::newRow("business without active or excel")
        << "business" << "{\"Vrn\":\"123456789\",\"extra\":{\"deep\":[1,2]}}"
        << "{\"accessToken\":\"\",\"active\":true,\"address\":\"\",\"agentGUID\":\"\",\"consultationNumber\":\"\","
           "\"excel\":" +
               EmptyExcel +
               ",\"name\":\"\",\"notes\":\"\",\"refreshToken\":\"\",\"submissionReceipts\":[],"
               "\"vrn\":\"123456789\"}";
    // Case is ignored inside the nested object and the receipts too, so "ReceiptId" fills
    // receiptID. "excel10" names no box and is dropped. Members a receipt lacks come out as "".
    QTest::newRow("business boxes and receipts in other case")
        << "business"
        << "{\"EXCEL\":{\"Excel3\":\"S|A1\",\"DUPLICATESHEETNAMES\":true,\"excel10\":\"x\"},"
           "\"SubmissionReceipts\":[{\"PERIODKEY\":\"24A1\",\"ReceiptId\":\"r\"},{\"periodKey\":\"24A2\"}]}"
        << "{\"accessToken\":\"\",\"active\":true,\"address\":\"\",\"agentGUID\":\"\",\"consultationNumber\":\"\","
           "\"excel\":{\"duplicateSheetNames\":true,\"excel1\":\"\",\"excel2\":\"\",\"excel3\":\"S|A1\",\"excel4\":\"\","
           "\"excel5\":\"\",\"excel6\":\"\",\"excel7\":\"\",\"excel8\":\"\",\"excel9\":\"\"},\"name\":\"\",\"notes\":\"\","
           "\"refreshToken\":\"\",\"submissionReceipts\":["
           "{\"chargeRefNumber\":\"\",\"formBundleNumber\":\"\",\"paymentIndicator\":\"\",\"periodKey\":\"24A1\","
           "\"processingDate\":\"\",\"receiptID\":\"r\",\"receiptTimeStamp\":\"\"},"
           "{\"chargeRefNumber\":\"\",\"formBundleNumber\":\"\",\"paymentIndicator\":\"\",\"periodKey\":\"24A2\","
           "\"processingDate\":\"\",\"receiptID\":\"\",\"receiptTimeStamp\":\"\"}],\"vrn\":\"\"}";
    // null counts as a missing member; a number given for a text keeps its digits; a text given
    // for a flag, or an object given for the boxes, is passed over.
    QTest::newRow("business with members of other kinds")
        << "business"
        << "{\"name\":null,\"vrn\":123456789,\"active\":\"no\",\"excel\":\"Sheet1\",\"submissionReceipts\":null,"
           "\"notes\":[\"a\"]}"
        << "{\"accessToken\":\"\",\"active\":true,\"address\":\"\",\"agentGUID\":\"\",\"consultationNumber\":\"\","
           "\"excel\":" +
               EmptyExcel +
               ",\"name\":\"\",\"notes\":\"\",\"refreshToken\":\"\",\"submissionReceipts\":[],"
               "\"vrn\":\"123456789\"}";
    // An agent without active reads as inactive, unlike the other two kinds. "Guid" matches gUID,
    // so this agent keeps "{A}" instead of getting a new GUID.
    QTest::newRow("agent in mixed case without active")
        << "agent"
        << "{\"Guid\":\"{A}\",\"EnrolledIt\":true,\"AccessTOKEN\":\"a\",\"refreshtoken\":\"r\",\"NAME\":\"Ag\"}"
        << "{\"accessToken\":\"a\",\"active\":false,\"address\":\"\",\"enrolledIT\":true,\"enrolledVAT\":false,"
           "\"gUID\":\"{A}\",\"name\":\"Ag\",\"notes\":\"\",\"refreshToken\":\"r\",\"vrn\":\"\"}";
  }
  // Runs once per row of the _data slot above.
  void readsAnyLetterCaseAndKeepsDefaults() {
    QFETCH(QString, kind);
    QFETCH(QString, json);
    QFETCH(QString, rewritten);
    QCOMPARE(Rewrite(kind, json), rewritten);
  }

  // The pattern asks for braces around upper-case hex groups of 8, 4, 4, 4 and 12 digits. Two
  // agents made one after the other must differ, and a new agent is inactive.
  void agentsGetTheirOwnGuid() {
    const QRegularExpression form(QStringLiteral("^\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}$"));
    TJson_Agent first, second;
    QVERIFY(form.match(first.GUID()).hasMatch());
    QVERIFY(first.GUID() != second.GUID());
    QVERIFY(!first.Active());
    // Written and read back, an agent keeps its GUID ...
    QCOMPARE(TJson_Agent::FromJsonString(first.ToJsonString())->GUID(), first.GUID());
    // ... but one without a "gUID" member gets a new one at every reading.
    const QString noGuid = QStringLiteral("{\"name\":\"Ag\"}");
    // Reading the same text twice gives two different GUIDs, so a missing GUID is made afresh at
    // reading, not derived from the text.
    const QString a = TJson_Agent::FromJsonString(noGuid)->GUID();
    const QString b = TJson_Agent::FromJsonString(noGuid)->GUID();
    QVERIFY(form.match(a).hasMatch());
    QVERIFY(a != b);
  }

  // A null QString, whitespace alone, or a JSON null (with or without surrounding whitespace)
  // gives a null pointer for all three kinds, not an exception.
  void emptyTextOrNullGivesNoRecord() {
    for (const QString &text : {QString(), QStringLiteral(" \r\n\t"), QStringLiteral("null"), QStringLiteral(" null\n")}) {
      QVERIFY(!TJson_Agent::FromJsonString(text));
      QVERIFY(!TJson_Business::FromJsonString(text));
      QVERIFY(!TJson_TaxPayer::FromJsonString(text));
    }
    // A top-level array, a truncated object, a string or a boolean throws EConvertError. Only a
    // top-level object is taken as a record, even when the text is otherwise well-formed JSON.
    for (const QString &text : {QStringLiteral("[{\"name\":\"x\"}]"), QStringLiteral("{\"name\":"),
                                QStringLiteral("\"text\""), QStringLiteral("true")}) {
      QVERIFY_THROWS_EXCEPTION(EConvertError, TJson_Agent::FromJsonString(text));
      QVERIFY_THROWS_EXCEPTION(EConvertError, TJson_Business::FromJsonString(text));
      QVERIFY_THROWS_EXCEPTION(EConvertError, TJson_TaxPayer::FromJsonString(text));
    }
  }

  // Two receipts sharing period key 24A1 both survive a round trip, in the order they were added;
  // none replaces another.
  void receiptsForOnePeriodKeyAreAllKept() {
    TJson_Business business;
    business.AddSubmissionReceipt("c1", "f1", "p1", "24A1", "d1", "r1", "t1");
    business.AddSubmissionReceipt("c2", "f2", "p2", "24A1", "d2", "r2", "t2");
    std::unique_ptr<TJson_Business> back = TJson_Business::FromJsonString(business.ToJsonString());
    QCOMPARE(back->SubmissionReceipts().size(), size_t(2));
    const TJson_Business_SubmissionReceipt &first = back->SubmissionReceipts()[0];
    // The getters are listed in AddSubmissionReceipt's argument order, so the expected list
    // matches the call above value for value.
    const QStringList values{first.ChargeRefNumber(), first.FormBundleNumber(), first.PaymentIndicator(),
                             first.PeriodKey(),       first.ProcessingDate(),   first.ReceiptID(),
                             first.ReceiptTimeStamp()};
    // The braced list is wrapped in parentheses because its commas would otherwise split the
    // macro's arguments.
    QCOMPARE(values, (QStringList{"c1", "f1", "p1", "24A1", "d1", "r1", "t1"}));
    QCOMPARE(back->SubmissionReceipts()[1].ReceiptID(), QStringLiteral("r2"));
  }
};

// Runs the slots under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestJson_Records)
#include "TestJson_Records.moc"
