/*
 * Builds made-up income-and-expenditure obligations answers for sandbox testing. A fixed table
 * gives each scenario a caption, a simulated date and, for each of four quarters, a received date
 * and a status; the quarter periods and due dates come from QuarterDates and are the same in every
 * scenario. TestScenarioFillCombo lists the captions in table order, so a combo index is also a
 * scenario index for TestScenarioObligationsJson, which turns that scenario into one answer text
 * plus its date.
 */
#include "mainwindow/CTestData_IT_BF_QuarterlyUpdates.h"

#include "records/CGlobal.h"

#include <QComboBox>
#include <QDate>
#include <array>
#include <cmath>

namespace {

// The four quarters of every scenario: each starts on the first day of the tax year and grows by
// three months. Period start, period end and due date.
const char *const QuarterDates[4][3] = {{"2026-04-06", "2026-07-05", "2026-08-07"},
                                        {"2026-04-06", "2026-10-05", "2026-11-07"},
                                        {"2026-04-06", "2027-01-05", "2027-02-07"},
                                        {"2026-04-06", "2027-04-05", "2027-05-07"}};

// One quarter's state within a scenario; both texts are copied unchanged into the answer.
struct TTestScenarioQuarter {
  const char *ReceivedDate; // empty when not received
  const char *Status;       // "open" or "fulfilled"
};

// Caption goes to the combo; the quarter states feed the answer built by
// TestScenarioObligationsJson.
struct TTestScenario {
  const char *Caption;
  const char *Date; // the simulated date, yyyy-mm-dd
  std::array<TTestScenarioQuarter, 4> Quarters;
};

// Order is the combo's order. The 29 entries form five groups of four (Q1 to Q4) and three groups
// of three (Q1 to Q3). In the "later quarter is submitted" rows an earlier quarter is fulfilled
// with no received date: the first has Q1 fulfilled without a date and Q2 received 2026-10-10,
// seen on 2026-10-11.
const std::array<TTestScenario, KTestScenarioCount> TestScenarios = {{
    {"Q1 - not submitted, end date has not passed", "2026-07-05",
     {{{"", "open"}, {"", "open"}, {"", "open"}, {"", "open"}}}},
    {"Q2 - not submitted, end date has not passed", "2026-10-05",
     {{{"", "open"}, {"", "open"}, {"", "open"}, {"", "open"}}}},
    {"Q3 - not submitted, end date has not passed", "2027-01-05",
     {{{"", "open"}, {"", "open"}, {"", "open"}, {"", "open"}}}},
    {"Q4 - not submitted, end date has not passed", "2027-04-05",
     {{{"", "open"}, {"", "open"}, {"", "open"}, {"", "open"}}}},
    {"Q1 - not submitted, later quarter is submitted", "2026-10-11",
     {{{"", "fulfilled"}, {"2026-10-10", "fulfilled"}, {"", "open"}, {"", "open"}}}},
    {"Q2 - not submitted, later quarter is submitted", "2027-01-11",
     {{{"", "fulfilled"}, {"", "fulfilled"}, {"2027-01-10", "fulfilled"}, {"", "open"}}}},
    {"Q3 - not submitted, later quarter is submitted", "2027-04-11",
     {{{"", "fulfilled"}, {"", "fulfilled"}, {"", "fulfilled"}, {"2027-04-10", "fulfilled"}}}},
    {"Q1 - not submitted, end date passed, due date not passed", "2026-07-06",
     {{{"", "open"}, {"", "open"}, {"", "open"}, {"", "open"}}}},
    {"Q2 - not submitted, end date passed, due date not passed", "2026-10-06",
     {{{"", "open"}, {"", "open"}, {"", "open"}, {"", "open"}}}},
    {"Q3 - not submitted, end date passed, due date not passed", "2027-01-06",
     {{{"", "open"}, {"", "open"}, {"", "open"}, {"", "open"}}}},
    {"Q4 - not submitted, end date passed, due date not passed", "2027-04-06",
     {{{"", "open"}, {"", "open"}, {"", "open"}, {"", "open"}}}},
    {"Q1 - not submitted, due date has passed", "2026-08-08",
     {{{"", "open"}, {"", "open"}, {"", "open"}, {"", "open"}}}},
    {"Q2 - not submitted, due date has passed", "2026-11-08",
     {{{"", "open"}, {"", "open"}, {"", "open"}, {"", "open"}}}},
    {"Q3 - not submitted, due date has passed", "2027-02-08",
     {{{"", "open"}, {"", "open"}, {"", "open"}, {"", "open"}}}},
    {"Q4 - not submitted, due date has passed", "2027-05-08",
     {{{"", "open"}, {"", "open"}, {"", "open"}, {"", "open"}}}},
    {"Q1 - submitted, later quarter is submitted", "2026-10-11",
     {{{"2026-07-06", "fulfilled"}, {"2026-10-10", "fulfilled"}, {"", "open"}, {"", "open"}}}},
    {"Q2 - submitted, later quarter is submitted", "2027-01-11",
     {{{"2026-07-06", "fulfilled"}, {"2026-10-06", "fulfilled"}, {"2027-01-10", "fulfilled"}, {"", "open"}}}},
    {"Q3 - submitted, later quarter is submitted", "2027-04-11",
     {{{"2026-07-06", "fulfilled"}, {"2026-10-06", "fulfilled"}, {"2027-01-06", "fulfilled"}, {"2027-04-10", "fulfilled"}}}},
    {"Q1 - submitted, no later quarter is submitted", "2026-07-06",
     {{{"2026-07-06", "fulfilled"}, {"", "open"}, {"", "open"}, {"", "open"}}}},
    {"Q2 - submitted, no later quarter is submitted", "2026-10-06",
     {{{"2026-07-06", "fulfilled"}, {"2026-10-06", "fulfilled"}, {"", "open"}, {"", "open"}}}},
    {"Q3 - submitted, no later quarter is submitted", "2027-01-06",
     {{{"2026-07-06", "fulfilled"}, {"2026-10-06", "fulfilled"}, {"2027-01-06", "fulfilled"}, {"", "open"}}}},
    {"Q4 - submitted, no later quarter exists", "2027-04-06",
     {{{"2026-07-06", "fulfilled"}, {"2026-10-06", "fulfilled"}, {"2027-01-06", "fulfilled"}, {"2027-04-06", "fulfilled"}}}},
    {"Q1 - not submitted, today equals due date", "2026-08-07",
     {{{"", "open"}, {"", "open"}, {"", "open"}, {"", "open"}}}},
    {"Q2 - not submitted, today equals due date", "2026-11-07",
     {{{"", "open"}, {"", "open"}, {"", "open"}, {"", "open"}}}},
    {"Q3 - not submitted, today equals due date", "2027-02-07",
     {{{"", "open"}, {"", "open"}, {"", "open"}, {"", "open"}}}},
    {"Q4 - not submitted, today equals due date", "2027-05-07",
     {{{"", "open"}, {"", "open"}, {"", "open"}, {"", "open"}}}},
    {"Q1 - not submitted, later quarter submitted wins while end date has not passed", "2026-07-05",
     {{{"", "fulfilled"}, {"2026-10-10", "fulfilled"}, {"", "open"}, {"", "open"}}}},
    {"Q2 - not submitted, later quarter submitted wins while end date has not passed", "2026-10-05",
     {{{"", "fulfilled"}, {"", "fulfilled"}, {"2027-01-10", "fulfilled"}, {"", "open"}}}},
    {"Q3 - not submitted, later quarter submitted wins while end date has not passed", "2027-01-05",
     {{{"", "fulfilled"}, {"", "fulfilled"}, {"", "fulfilled"}, {"2027-04-10", "fulfilled"}}}},
}};

// Latin-1 is enough here, as every text in the table is plain ASCII.
QString Text(const char *AText) { return QString::fromLatin1(AText); }

// The JSON object of quarter AQuarter (0 to 3) of a scenario. The texts are the table's own, so
// none of them needs escaping.
void TestScenarioObligationDetail(const TTestScenario &AScenario, int AQuarter, QString &AJson) {
  // AQuarter picks both the scenario's quarter and the matching QuarterDates row, so it must be 0
  // to 3.
  const TTestScenarioQuarter &q = AScenario.Quarters[AQuarter];
  const char *const *dates = QuarterDates[AQuarter];
  // Example: scenario 4, quarter 1 gives start 2026-04-06, end 2026-10-05, due 2026-11-07,
  // received 2026-10-10 and status fulfilled. An unreceived quarter is written with
  // "receivedDate": "" rather than leaving the member out.
  AJson = QStringLiteral("{\"periodStartDate\": \"%1\",\"periodEndDate\": \"%2\",\"dueDate\": \"%3\","
                         "\"receivedDate\": \"%4\",\"status\": \"%5\"}")
              .arg(Text(dates[0]), Text(dates[1]), Text(dates[2]), Text(q.ReceivedDate), Text(q.Status));
}

} // namespace

// Items are added in table order with no item data, which makes the combo index the scenario
// index.
void TestScenarioFillCombo(QComboBox *ACombo) {
  ACombo->clear();
  for (const TTestScenario &s : TestScenarios)
    ACombo->addItem(Text(s.Caption));
}

void TestScenarioObligationsJson(int AScenario, TDateTime &ADate, QString &AJson) {
  // at() throws std::out_of_range for an index outside 0 to 28.
  const TTestScenario &scenario = TestScenarios.at(std::size_t(AScenario));
  TDateTime date = ISO8601ToDateOrZero(Text(scenario.Date));
  // A date that reads as 0 falls back to today; ADate is then cut to a whole day either way.
  if (date == 0)
    date = DateTimeFromQDate(QDate::currentDate());
  ADate = std::trunc(date);
  QString quarters[4];
  for (int i = 0; i < 4; ++i)
    TestScenarioObligationDetail(scenario, i, quarters[i]);
  // All four quarters go, in order, into the single obligation of one self-employment business.
  AJson = QStringLiteral("{\"obligations\": [{\"typeOfBusiness\": \"self-employment\",\"businessId\": "
                         "\"XAIS12345678910\",\"obligationDetails\": [%1,%2,%3,%4]}]}")
              .arg(quarters[0], quarters[1], quarters[2], quarters[3]);
}
