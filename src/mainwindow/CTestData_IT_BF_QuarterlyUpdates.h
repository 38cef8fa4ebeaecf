#pragma once
// The sandbox test scenarios of the quarterly updates grid: made-up income-and-expenditure
// obligations answers, each with the date it is to be seen on, so that every colour and action
// rule of the grid can be looked at without HMRC.

#include "records/CShared_Types.h"

#include <QString>

class QComboBox;

// How many scenarios there are; their index is the combo's item index.
constexpr int KTestScenarioCount = 29;

// Empties ACombo and adds the scenarios' captions in order (no item data).
void TestScenarioFillCombo(QComboBox *ACombo);
// The simulated date of scenario AScenario (0 to KTestScenarioCount - 1) as a whole day, and its
// answer: one self-employment "XAIS12345678910" with four quarters.
void TestScenarioObligationsJson(int AScenario, TDateTime &ADate, QString &AJson);
