// The VAT answer models: HMRC's answers as the stand-in gives them, the date order of the lists,
// members in any letter case, null members, and the texts that give no model or raise.
#include "online/CJson_API_VAT.h"

#include "standins/HmrcStandin.h"

#include <QTest>

namespace {
// HmrcStandin's answers are UTF-8 bytes, while the models read QString, so each answer is decoded
// first.
QString Text(const QByteArray &AJson) { return QString::fromUtf8(AJson); }
} // namespace

class TestJson_API_VAT : public QObject {
  Q_OBJECT

private slots:
  // The member name is matched in any letter case, so periodKey, PeriodKey and PERIODKEY all land
  // in FPeriodKey; extra members are skipped.
  void obligationsAreSortedByStartThenEnd() {
    const auto o = TJson_VAT_Obligations::FromJsonString(QStringLiteral(R"({"obligations":[
      {"start":"2024-04-01","end":"2024-06-30","due":"2024-08-07","status":"O","periodKey":"24A2","received":null},
      {"start":"2024-01-01T10:00:00Z","end":"2024-03-31","status":"F","PeriodKey":"24A1","received":"2024-05-01"},
      {"start":"2024-01-01","end":"2024-01-31","status":"F","PERIODKEY":"24M1","extra":{"x":1}},
      {"start":"not a date","end":"2023-12-31","periodKey":"BAD1"},
      {"end":"2023-11-30","periodKey":"NONE"}]})"));
    QVERIFY(o);
    QStringList keys;
    for (const TJson_VAT_Obligation &ob : o->FObligations)
      keys << ob.FPeriodKey;
    // No start (or none that parses) comes first, in either order; the same start day sorts by end.
    QCOMPARE(QSet<QString>(keys.cbegin(), keys.cbegin() + 2), (QSet<QString>{"BAD1", "NONE"}));
    // 24M1 and 24A1 both start on 2024-01-01, and the time on 24A1's start is not counted, so 24M1
    // comes first because it ends sooner.
    QCOMPARE(keys.mid(2), (QStringList{"24M1", "24A1", "24A2"}));
    // After sorting, index 3 is 24A1 and index 4 is 24A2, so these checks show that each entry's
    // other fields move with it.
    QCOMPARE(o->FObligations[3].FReceived, QStringLiteral("2024-05-01"));
    QCOMPARE(o->FObligations[4].FReceived, QString()); // null is as if absent
    QCOMPARE(o->FObligations[4].FDue, QStringLiteral("2024-08-07"));
  }

  // Each of HmrcStandin's canned VAT answers must parse into its model, with the counts and the
  // chosen fields below.
  void standInAnswersParse() {
    const auto o = TJson_VAT_Obligations::FromJsonString(Text(HmrcStandin::obligationsAnswer()));
    QVERIFY(o);
    QCOMPARE(o->FObligations.size(), size_t(4));
    QCOMPARE(o->FObligations.front().FPeriodKey, QStringLiteral("17A4"));
    QCOMPARE(o->FObligations.back().FPeriodKey, QStringLiteral("#003"));

    const auto l = TJson_VAT_Liabilities::FromJsonString(Text(HmrcStandin::liabilitiesAnswer()));
    QVERIFY(l);
    QCOMPARE(l->FLiabilities.size(), size_t(2));
    QCOMPARE(l->FLiabilities[0].FTaxPeriod.FFrom, QStringLiteral("2018-01-01"));
    QCOMPARE(l->FLiabilities[1].FType, QStringLiteral("VAT Return Debit Charge"));
    QCOMPARE(l->FLiabilities[1].FOriginalAmount, TMoney(6000.3L));
    QCOMPARE(l->FLiabilities[1].FOutstandingAmount, TMoney(100.51L));
    QCOMPARE(l->FLiabilities[1].FDue, QStringLiteral("2018-07-06"));

    const auto p = TJson_VAT_Payments::FromJsonString(Text(HmrcStandin::paymentsAnswer()));
    QVERIFY(p);
    QCOMPARE(p->FPayments.size(), size_t(2));
    QCOMPARE(p->FPayments[0].FReceived, QStringLiteral("2018-02-01"));
    QCOMPARE(p->FPayments[1].FAmount, TMoney(100.05L));
  }

  // A liability with no taxPeriod, or with a null one, gets an empty period and sorts ahead of
  // every dated one; dated ones order by from, then to, so D comes before A.
  void liabilityWithoutTaxPeriodHasAnEmptyOneAndComesFirst() {
    const auto l = TJson_VAT_Liabilities::FromJsonString(QStringLiteral(R"({"liabilities":[
      {"taxPeriod":{"from":"2018-04-06","to":"2018-07-06"},"type":"A","originalAmount":1},
      {"type":"B","originalAmount":"12.5","outstandingAmount":null},
      {"taxPeriod":null,"type":"C"},
      {"taxPeriod":{"from":"2018-04-06","to":"2018-05-06"},"type":"D"}]})"));
    QVERIFY(l);
    QStringList types;
    for (const TJson_VAT_Liability &li : l->FLiabilities)
      types << li.FType;
    // B and C both lack a period, so their order relative to each other is not fixed, and a set
    // compares them.
    QCOMPARE(QSet<QString>(types.cbegin(), types.cbegin() + 2), (QSet<QString>{"B", "C"}));
    QCOMPARE(types.mid(2), (QStringList{"D", "A"}));
    // Indexes 0 and 1 are B and C in either order; a null taxPeriod reads as if it were absent,
    // leaving both dates empty.
    for (int i = 0; i < 2; ++i) {
      QCOMPARE(l->FLiabilities[i].FTaxPeriod.FFrom, QString());
      QCOMPARE(l->FLiabilities[i].FTaxPeriod.FTo, QString());
      QCOMPARE(l->FLiabilities[i].FOriginalAmount, TMoney(0)); // text where a number belongs: left alone
    }
  }

  // Outcome 0 covers text with nothing in it, outcome 1 any JSON object whether or not it holds
  // the lists, and outcome 2 any top level that is not an object.
  void textsThatGiveNoModelOrRaise_data() {
    QTest::addColumn<QString>("json");
    QTest::addColumn<int>("outcome"); // 0 no model, 1 empty model, 2 raises
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("blanks") << " \r\n " << 0;
    QTest::newRow("null") << "null" << 0;
    QTest::newRow("empty object") << "{}" << 1;
    QTest::newRow("empty list") << R"({"obligations":[],"liabilities":[],"payments":[]})" << 1;
    QTest::newRow("null list") << R"({"obligations":null,"liabilities":null,"payments":null})" << 1;
    // HMRC's error body is still an object, so it parses like any object without the lists: empty
    // models and no error.
    QTest::newRow("HMRC's 404 text") << R"({"code":"NOT_FOUND","message":"no data"})" << 1;
    QTest::newRow("array") << "[]" << 2;
    QTest::newRow("number") << "5" << 2;
    QTest::newRow("not JSON") << "<html>Server Error</html>" << 2;
  }

  void textsThatGiveNoModelOrRaise() {
    QFETCH(QString, json);
    QFETCH(int, outcome);
    // All five models raise EConvertError on the same texts; only the obligations model's message
    // is checked afterwards.
    if (outcome == 2) {
      QVERIFY_THROWS_EXCEPTION(EConvertError, TJson_VAT_Obligations::FromJsonString(json));
      QVERIFY_THROWS_EXCEPTION(EConvertError, TJson_VAT_Liabilities::FromJsonString(json));
      QVERIFY_THROWS_EXCEPTION(EConvertError, TJson_VAT_Payments::FromJsonString(json));
      QVERIFY_THROWS_EXCEPTION(EConvertError, TJson_VAT_Penalties::FromJsonString(json));
      QVERIFY_THROWS_EXCEPTION(EConvertError, TJson_VAT_FinancialDetails::FromJsonString(json));
      // The raise is already proven above; this repeat catches it so the message can be read.
      try {
        TJson_VAT_Obligations::FromJsonString(json);
      } catch (const EConvertError &e) {
        QCOMPARE(e.message(), QStringLiteral("The input value is not a valid Object"));
      }
      // Rows that raise stop here, since there is no model to inspect.
      return;
    }
    const auto o = TJson_VAT_Obligations::FromJsonString(json);
    const auto l = TJson_VAT_Liabilities::FromJsonString(json);
    const auto p = TJson_VAT_Payments::FromJsonString(json);
    const auto pe = TJson_VAT_Penalties::FromJsonString(json);
    const auto f = TJson_VAT_FinancialDetails::FromJsonString(json);
    // bool() tests the returned pointer, which is set only for outcome 1.
    QCOMPARE(bool(o), outcome == 1);
    QCOMPARE(bool(l), outcome == 1);
    QCOMPARE(bool(p), outcome == 1);
    QCOMPARE(bool(pe), outcome == 1);
    QCOMPARE(bool(f), outcome == 1);
    // Even models made from an object without their lists hold nested summaries and totalisations,
    // with zero counts, zero amounts and empty text.
    if (outcome == 1) {
      QVERIFY(o->FObligations.empty() && l->FLiabilities.empty() && p->FPayments.empty());
      QVERIFY(pe->FLatePaymentPenalty.FDetails.empty() && pe->FLateSubmissionPenalty.FDetails.empty());
      QCOMPARE(pe->FLateSubmissionPenalty.FSummary.FActivePenaltyPoints, 0);
      QCOMPARE(pe->FLateSubmissionPenalty.FSummary.FRegimeThreshold, 0);
      QCOMPARE(pe->FLateSubmissionPenalty.FSummary.FPeriodOfComplianceAchievement, QString());
      QCOMPARE(pe->FTotalisations.FPenalisedPrincipalTotal, TMoney(0));
      QVERIFY(f->FDocumentDetails.empty());
      QCOMPARE(f->FTotalisations.FAdditionalReceivableTotalisations.FTotalAccountPostedInterest, TMoney(0));
    }
  }

  // Walks every level of the penalties answer: the totalisations, the late submission summary, its
  // details with their nested lists, and the late payment details.
  void penaltiesReadEveryMember() {
    const auto p = TJson_VAT_Penalties::FromJsonString(Text(HmrcStandin::penaltiesAnswer()));
    QVERIFY(p);
    QCOMPARE(p->FTotalisations.FLateSubmissionPenaltyTotalValue, TMoney(400));
    QCOMPARE(p->FTotalisations.FLatePaymentPenaltyEstimateTotal, TMoney(54.32L));
    const TJson_VAT_LateSubmissionPenalty_Summary &s = p->FLateSubmissionPenalty.FSummary;
    QCOMPARE(s.FActivePenaltyPoints, 4);
    QCOMPARE(s.FInactivePenaltyPoints, 1);
    QCOMPARE(s.FRegimeThreshold, 4);
    QCOMPARE(s.FPenaltyChargeAmount, TMoney(200));
    QCOMPARE(s.FPeriodOfComplianceAchievement, QStringLiteral("2025-03-31"));
    QCOMPARE(p->FLateSubmissionPenalty.FDetails.size(), size_t(1));
    const TJson_VAT_LateSubmissionPenalty_Details &d = p->FLateSubmissionPenalty.FDetails[0];
    QCOMPARE(d.FPenaltyNumber, QStringLiteral("123456789012"));
    QCOMPARE(d.FChargeReference, QStringLiteral("XM002610011594"));
    QCOMPARE(d.FChargeOutstandingAmount, TMoney(200));
    QCOMPARE(d.FLateSubmissions.size(), size_t(1));
    QCOMPARE(d.FLateSubmissions[0].FReturnReceiptDate, QStringLiteral("2023-05-12"));
    QCOMPARE(d.FLateSubmissions[0].FLateSubmissionID, QStringLiteral("001"));
    QCOMPARE(d.FAppealInformation.size(), size_t(1));
    QCOMPARE(d.FAppealInformation[0].FAppealStatus, QStringLiteral("A"));
    QCOMPARE(p->FLatePaymentPenalty.FDetails.size(), size_t(1));
    const TJson_VAT_LatePaymentPenalty_Details &lp = p->FLatePaymentPenalty.FDetails[0];
    QCOMPARE(lp.FPenaltyCategory, QStringLiteral("LPP1"));
    QCOMPARE(lp.FPenaltyAmountPosted, TMoney(123.45L));
    // A percentage is held as TMoney too, so 2 compares against TMoney(2).
    QCOMPARE(lp.FLatePaymentPenalty1LowerRatePercentage, TMoney(2));
    // The day count is kept as the text "31", not as a number.
    QCOMPARE(lp.FLatePaymentPenalty2Days, QStringLiteral("31"));
    QCOMPARE(lp.FPrincipalChargeLatestClearing, QStringLiteral("2023-06-10"));
    QCOMPARE(lp.FTimeToPay.size(), size_t(1));
    QCOMPARE(lp.FTimeToPay[0].FTimeToPayEndDate, QStringLiteral("2023-09-15"));
    QCOMPARE(lp.FAppealInformation[0].FAppealLevel, QStringLiteral("02"));
  }

  // A top-level member written all in capitals is still found, a null latePaymentPenalty leaves
  // its details empty, and a summary missing from the answer reads as zero.
  void penaltiesWithPartsMissingOrInAnotherCase() {
    const auto p = TJson_VAT_Penalties::FromJsonString(QStringLiteral(
        R"({"LATESUBMISSIONPENALTY":{"details":[{"lateSubmissions":[{"LateSubmissionID":"007"}]}]},)"
        R"("latePaymentPenalty":null,"totalisations":{"penalisedPrincipalTotal":12,"penalisedPrincipalTotal":13}})"));
    QVERIFY(p);
    QVERIFY(p->FLatePaymentPenalty.FDetails.empty());
    QCOMPARE(p->FLateSubmissionPenalty.FDetails.at(0).FLateSubmissions.at(0).FLateSubmissionID, QStringLiteral("007"));
    QCOMPARE(p->FLateSubmissionPenalty.FSummary.FActivePenaltyPoints, 0); // summary made, not in the answer
    QCOMPARE(p->FTotalisations.FPenalisedPrincipalTotal, TMoney(13));     // the later member wins
  }

  // Follows documentDetails down to a line item's interest details, then checks that members
  // missing from a sparse answer read as zero or empty.
  void financialDetailsReadEveryMember() {
    const auto f = TJson_VAT_FinancialDetails::FromJsonString(Text(HmrcStandin::financialDetailsAnswer()));
    QVERIFY(f);
    QCOMPARE(f->FTotalisations.FTotalBalance, TMoney(300.30L));
    QCOMPARE(f->FTotalisations.FAdditionalReceivableTotalisations.FTotalAccountAccruingInterest, TMoney(1.23L));
    QCOMPARE(f->FDocumentDetails.size(), size_t(1));
    const TDocumentDetails &d = f->FDocumentDetails[0];
    QCOMPARE(d.FIssueDate, QStringLiteral("2023-06-02"));
    QCOMPARE(d.FDocumentInterestTotals.FInterestPostedAmount, TMoney(3.21L));
    QCOMPARE(d.FLineItemDetails.size(), size_t(1));
    QCOMPARE(d.FLineItemDetails[0].FChargeDescription, QStringLiteral("VAT Return"));
    QCOMPARE(d.FLineItemDetails[0].FLineItemInterestDetails.FCurrentInterestRate, TMoney(7.5L));
    QCOMPARE(d.FLineItemDetails[0].FLineItemInterestDetails.FInterestStartDate, QStringLiteral("2023-05-08"));

    // The first document's line item has only an amount and the second document is an empty
    // object, so their nested parts are built with default values.
    const auto bare = TJson_VAT_FinancialDetails::FromJsonString(
        QStringLiteral(R"({"documentDetails":[{"documentTotalAmount":5,"lineItemDetails":[{"amount":2}]},{}]})"));
    QVERIFY(bare);
    QCOMPARE(bare->FDocumentDetails.size(), size_t(2));
    QCOMPARE(bare->FDocumentDetails[0].FLineItemDetails[0].FLineItemInterestDetails.FInterestAccruingAmount, TMoney(0));
    QCOMPARE(bare->FDocumentDetails[0].FLineItemDetails[0].FLineItemInterestDetails.FInterestStartDate, QString());
    // A document without lineItemDetails has an empty list.
    QVERIFY(bare->FDocumentDetails[1].FLineItemDetails.empty());
  }
};

QTEST_GUILESS_MAIN(TestJson_API_VAT)
#include "TestJson_API_VAT.moc"
