// The Income Tax answer models: what they take from HMRC's answers, their period and name orders,
// the made-up names of unnamed businesses, and the answers that give no model or an error.
#include "online/CJson_API_IT_BusinessDetails.h"
#include "online/CJson_API_IT_IndividualCalculations.h"
#include "online/CJson_API_IT_Obligations.h"
#include "records/CShared_Types.h"

#include <QTest>

namespace {

// "start/end" of each final declaration, in the model's order.
QStringList FinalPeriods(const QString &AJson, bool AAscending) {
  QStringList out;
  // The second argument chooses the period order, true for ascending; FromJsonString gives null
  // for empty, blank or JSON null text, so callers here pass an object.
  auto model = TIT_O_FinalDeclarationObligations::FromJsonString(AJson, AAscending);
  for (const auto &o : model->Obligations())
    out << o.PeriodStartDate() + "/" + o.PeriodEndDate();
  return out;
}

// Due date and status are fixed, so items built here differ only in their period start and end.
QString Obligation(const QString &AStart, const QString &AEnd) {
  // The two dates are placed into the JSON text as they are, start for %1 and end for %2.
  return QStringLiteral(R"({"periodStartDate":"%1","periodEndDate":"%2","dueDate":"x","status":"open"})").arg(AStart, AEnd);
}

QStringList TradingNames(const QString &AJson) {
  QStringList out;
  // The names come back in the model's order, which for this model is sorted by name, with made-up
  // names included.
  auto model = TIT_BD_ListAllBusinesses::FromJsonString(AJson);
  for (const auto &b : model->ListOfBusinesses())
    out << b.TradingName();
  return out;
}

} // namespace

class TestJson_API_IT : public QObject {
  Q_OBJECT
private slots:
  // Unknown members, both nested inside an obligation and beside the list, are skipped without an
  // error.
  void finalDeclarationsReadEveryMember() {
    auto model = TIT_O_FinalDeclarationObligations::FromJsonString(
        R"({"obligations":[{"periodStartDate":"2024-04-06","periodEndDate":"2025-04-05","dueDate":"2026-01-31",
            "receivedDate":"2026-01-20","status":"Fulfilled","unknown":{"a":1}}],"other":true})",
        true);
    QVERIFY(model);
    QCOMPARE(model->Obligations().size(), 1u);
    const auto &o = model->Obligations()[0];
    QCOMPARE(o.PeriodStartDate(), "2024-04-06");
    QCOMPARE(o.PeriodEndDate(), "2025-04-05");
    QCOMPARE(o.DueDate(), "2026-01-31");
    QCOMPARE(o.ReceivedDate(), "2026-01-20");
    QCOMPARE(o.Status(), "Fulfilled");
  }

  // Each row gives periods in the answer's order, then the orders the model must give when sorting
  // ascending and descending.
  void finalDeclarationsSortByPeriod_data() {
    QTest::addColumn<QStringList>("periods"); // in the answer's order, "start/end"
    QTest::addColumn<QStringList>("ascending");
    QTest::addColumn<QStringList>("descending");
    QTest::newRow("two tax years") << QStringList{"2025-04-06/2026-04-05", "2024-04-06/2025-04-05"}
                                   << QStringList{"2024-04-06/2025-04-05", "2025-04-06/2026-04-05"}
                                   << QStringList{"2025-04-06/2026-04-05", "2024-04-06/2025-04-05"};
    // All three periods share a start, so only the end dates order them: July, then October, then
    // January of the next year.
    QTest::newRow("same start, end decides")
        << QStringList{"2026-04-06/2027-01-05", "2026-04-06/2026-07-05", "2026-04-06/2026-10-05"}
        << QStringList{"2026-04-06/2026-07-05", "2026-04-06/2026-10-05", "2026-04-06/2027-01-05"}
        << QStringList{"2026-04-06/2027-01-05", "2026-04-06/2026-10-05", "2026-04-06/2026-07-05"};
    // A start that is no date counts as day 0; a time of day does not part two equal days, so the
    // end date decides.
    QTest::newRow("bad date and times")
        << QStringList{"2024-04-06T01:00:00Z/2025-04-05", "soon/2020-01-01", "2024-04-06T23:00:00Z/2025-01-05"}
        << QStringList{"soon/2020-01-01", "2024-04-06T23:00:00Z/2025-01-05", "2024-04-06T01:00:00Z/2025-04-05"}
        << QStringList{"2024-04-06T01:00:00Z/2025-04-05", "2024-04-06T23:00:00Z/2025-01-05", "soon/2020-01-01"};
  }
  // Builds one answer from the row's periods and checks both sort directions on that same text.
  void finalDeclarationsSortByPeriod() {
    QFETCH(QStringList, periods);
    QFETCH(QStringList, ascending);
    QFETCH(QStringList, descending);
    QStringList items;
    // section('/', 0, 0) is the text before the first slash and section('/', 1, 1) the text after
    // it, so "soon/2020-01-01" gives the start "soon".
    for (const QString &p : periods)
      items << Obligation(p.section('/', 0, 0), p.section('/', 1, 1));
    // The items are wrapped as the obligations array of one object, the shape that FromJsonString
    // reads.
    const QString json = "{\"obligations\":[" + items.join(',') + "]}";
    QCOMPARE(FinalPeriods(json, true), ascending);
    QCOMPARE(FinalPeriods(json, false), descending);
  }

  // Only the quarters inside each business are sorted; the businesses keep the answer's order, so
  // XPIS0002 stays ahead of XAIS0001.
  void incomeAndExpenditureSortsQuartersButKeepsBusinessOrder() {
    const QString quartersReversed = Obligation("2026-04-06", "2027-04-05") + "," + Obligation("2026-04-06", "2027-01-05") +
                                     "," + Obligation("2026-04-06", "2026-10-05") + "," +
                                     Obligation("2026-04-06", "2026-07-05");
    // %1 appears twice, so both businesses get the same four quarters in reverse end order; the
    // second also carries a null and a number among its details, and the third has null for both
    // type and details.
    const QString json = QStringLiteral(R"({"obligations":[
        {"typeOfBusiness":"uk-property","businessId":"XPIS0002","obligationDetails":[%1]},
        {"typeOfBusiness":"self-employment","businessId":"XAIS0001","obligationDetails":[%1,null,7]},
        {"typeOfBusiness":null,"businessId":"XAIS0003","obligationDetails":null}]})")
                             .arg(quartersReversed);
    auto model = TIT_O_IncAndExp_Obligations_TY_2026_27_Onwards::FromJsonString(json, true);
    QVERIFY(model);
    const auto &businesses = model->Obligations();
    QCOMPARE(businesses.size(), 3u);
    QCOMPARE(businesses[0].BusinessId(), "XPIS0002");
    QCOMPARE(businesses[0].TypeOfBusiness(), "uk-property");
    QCOMPARE(businesses[1].BusinessId(), "XAIS0001");
    QCOMPARE(businesses[2].TypeOfBusiness(), QString()); // null is as good as absent
    // Null obligationDetails gives an empty list rather than an error.
    QCOMPARE(businesses[2].ObligationDetails().size(), 0u);
    // Both of the first two businesses end up with exactly the four quarters, so the null and the
    // 7 in the second one's details were dropped.
    for (int b = 0; b < 2; ++b) {
      QStringList ends;
      for (const auto &q : businesses[b].ObligationDetails())
        ends << q.PeriodEndDate();
      QCOMPARE(ends, (QStringList{"2026-07-05", "2026-10-05", "2027-01-05", "2027-04-05"}));
    }
    // Descending order puts the latest end first within the first business.
    auto descending = TIT_O_IncAndExp_Obligations_TY_2026_27_Onwards::FromJsonString(json, false);
    QCOMPARE(descending->Obligations()[0].ObligationDetails()[0].PeriodEndDate(), "2027-04-05");
  }

  // Rows pair a listOfBusinesses array with the trading names the model must give in its order; a
  // missing, null or empty name gets a made-up "Business N".
  void businessesGetMadeUpNamesAndSortByName_data() {
    QTest::addColumn<QString>("list");
    QTest::addColumn<QStringList>("names");
    // Only the unnamed entries are counted: B1 and B3 become Business 1 and 2 without B2 using up
    // a number, and both names sort ahead of "Zed Plumbing".
    QTest::newRow("unnamed around a named one")
        << R"([{"businessId":"B1"},{"businessId":"B2","tradingName":"Zed Plumbing"},{"businessId":"B3","tradingName":""}])"
        << QStringList{"Business 1", "Business 2", "Zed Plumbing"};
    QTest::newRow("one unnamed") << R"([{"businessId":"P1","typeOfBusiness":"uk-property"}])"
                                 << QStringList{"Business 1"};
    // Sorting ignores letter case, so "alpha" comes before "Beta" even though 'B' has a lower code
    // than 'a'.
    QTest::newRow("letter case ignored") << R"([{"tradingName":"Beta"},{"tradingName":"alpha"}])"
                                         << QStringList{"alpha", "Beta"};
    // Made-up names sort like real ones; characters beyond z compare by their code.
    QTest::newRow("made-up names take part")
        << R"([{"tradingName":null},{"tradingName":"Zoo"},{"tradingName":"\u00c9clair"},{"tradingName":"b"},{}])"
        << QStringList{"b", "Business 1", "Business 2", "Zoo", "\u00c9clair"};
    // Names compare as text rather than as numbers, so "Business 10" falls between "Business 1"
    // and "Business 2".
    QTest::newRow("counter runs past nine")
        << R"([{},{},{},{},{},{},{},{},{},{}])"
        << QStringList{"Business 1",  "Business 10", "Business 2", "Business 3", "Business 4",
                       "Business 5", "Business 6",  "Business 7", "Business 8", "Business 9"};
    // An empty array gives a model whose list is empty, not a null model.
    QTest::newRow("empty list") << "[]" << QStringList{};
  }
  void businessesGetMadeUpNamesAndSortByName() {
    QFETCH(QString, list);
    QFETCH(QStringList, names);
    // The row's array becomes the value of listOfBusinesses inside one object.
    QCOMPARE(TradingNames("{\"listOfBusinesses\":" + list + "}"), names);
  }

  // Sorting moves whole entries, so each business's id and type travel with its name: the unnamed
  // property business becomes "Business 1" and moves ahead of "Zed".
  void businessTypeAndIdFollowTheirName() {
    auto model = TIT_BD_ListAllBusinesses::FromJsonString(
        R"({"listOfBusinesses":[{"typeOfBusiness":"self-employment","businessId":"XAIS1","tradingName":"Zed"},
            {"typeOfBusiness":"uk-property","businessId":"XPIS2"}]})");
    const auto &list = model->ListOfBusinesses();
    QCOMPARE(list[0].TradingName(), "Business 1");
    QCOMPARE(list[0].BusinessId(), "XPIS2");
    QCOMPARE(list[0].TypeOfBusiness(), "uk-property");
    QCOMPARE(list[1].BusinessId(), "XAIS1");
    QCOMPARE(list[1].TypeOfBusiness(), "self-employment");
  }

  // This model keeps the answer's order: c2, c1, c3 come back as given, although neither their ids
  // nor their timestamps run that way.
  void calculationsKeepTheAnswersOrder() {
    auto model = TIT_IC_List_Calcs_TY_2025_26_Onwards::FromJsonString(
        R"({"calculations":[
          {"calculationId":"c2","calculationTimestamp":"2026-06-01T10:00:00.000Z","calculationType":"in-year",
           "calculationTrigger":"attended","calculationOutcome":"PROCESSED","fromDate":"2026-04-06","toDate":"2027-04-05",
           "liabilityAmount":1234.565},
          {"calculationId":"c1","calculationTimestamp":"2026-05-01T10:00:00.000Z","liabilityAmount":null},
          {"calculationId":"c3","calculationTimestamp":"2026-07-01T10:00:00.000Z","liabilityAmount":-5E2}]})");
    QVERIFY(model);
    const auto &calcs = model->Calculations();
    QCOMPARE(calcs.size(), 3u);
    QCOMPARE(calcs[0].CalculationId(), "c2");
    QCOMPARE(calcs[1].CalculationId(), "c1");
    QCOMPARE(calcs[2].CalculationId(), "c3");
    QCOMPARE(calcs[0].CalculationTimestamp(), "2026-06-01T10:00:00.000Z");
    QCOMPARE(calcs[0].CalculationType(), "in-year");
    QCOMPARE(calcs[0].CalculationTrigger(), "attended");
    QCOMPARE(calcs[0].CalculationOutcome(), "PROCESSED");
    QCOMPARE(calcs[0].FromDate(), "2026-04-06");
    QCOMPARE(calcs[0].ToDate(), "2027-04-05");
    // Read from the number's text, so the amount is as exact as the money type allows.
    QCOMPARE(calcs[0].LiabilityAmount(), 1234.565L);
    // A null liability amount reads as zero.
    QCOMPARE(calcs[1].LiabilityAmount(), 0.0L);
    // Exponent notation is read too, so -5E2 gives -500.
    QCOMPARE(calcs[2].LiabilityAmount(), -500.0L);
  }

  // Rows pair an answer text with whether the models raise EConvertError on it; empty text, blank
  // text and JSON null must give a null model instead.
  void answersThatGiveNoModelOrFail_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("raises");
    QTest::newRow("empty") << "" << false;
    QTest::newRow("blanks") << " \r\n\t" << false;
    QTest::newRow("null") << "null" << false;
    QTest::newRow("array") << "[]" << true;
    QTest::newRow("string") << "\"x\"" << true;
    QTest::newRow("not JSON") << "<html>Bad gateway</html>" << true;
  }
  void answersThatGiveNoModelOrFail() {
    QFETCH(QString, text);
    QFETCH(bool, raises);
    // Each lambda runs one model's FromJsonString and reports whether it returned null, so one
    // loop checks all four models alike.
    const QList<std::function<bool()>> parsers = {
        [&] { return TIT_O_FinalDeclarationObligations::FromJsonString(text, true) == nullptr; },
        [&] { return TIT_O_IncAndExp_Obligations_TY_2026_27_Onwards::FromJsonString(text, true) == nullptr; },
        [&] { return TIT_BD_ListAllBusinesses::FromJsonString(text) == nullptr; },
        [&] { return TIT_IC_List_Calcs_TY_2025_26_Onwards::FromJsonString(text) == nullptr; },
    };
    for (const auto &parse : parsers) {
      // An array, a string and text that is not JSON all raise, because the top level must be an
      // object.
      if (raises) {
        try {
          parse();
          // This line is reached only when parse() returns instead of raising.
          QFAIL("no error raised");
        } catch (const EConvertError &e) {
          // All four models give this same message.
          QCOMPARE(e.message(), "The input value is not a valid Object");
        }
      } else {
        QVERIFY(parse());
      }
    }
  }

  // A model is still made, with an empty list, when the list is missing, null, or an object where
  // an array belongs.
  void emptyObjectGivesEmptyLists() {
    QCOMPARE(TIT_O_FinalDeclarationObligations::FromJsonString("{}", true)->Obligations().size(), 0u);
    QCOMPARE(TIT_O_IncAndExp_Obligations_TY_2026_27_Onwards::FromJsonString("{\"obligations\":null}", true)
                 ->Obligations()
                 .size(),
             0u);
    // An object where the array belongs is not an error; the list simply stays empty.
    QCOMPARE(TIT_BD_ListAllBusinesses::FromJsonString("{\"listOfBusinesses\":{}}")->ListOfBusinesses().size(), 0u);
    QCOMPARE(TIT_IC_List_Calcs_TY_2025_26_Onwards::FromJsonString("{}")->Calculations().size(), 0u);
  }
};

// QTEST_GUILESS_MAIN runs the slots under a QCoreApplication, without any GUI.
QTEST_GUILESS_MAIN(TestJson_API_IT)
#include "TestJson_API_IT.moc"
