#pragma once
// HMRC's list of a taxpayer's tax calculations for one tax year.

#include "records/CShared_Types.h"

#include <QString>
#include <memory>
#include <vector>

class TIT_IC_List_Calc_TY_2025_26_Onwards {
public:
  const QString &CalculationId() const { return FCalculationId; }
  const QString &CalculationOutcome() const { return FCalculationOutcome; }
  // ISO 8601 date and time.
  const QString &CalculationTimestamp() const { return FCalculationTimestamp; }
  const QString &CalculationTrigger() const { return FCalculationTrigger; }
  const QString &CalculationType() const { return FCalculationType; }
  const QString &FromDate() const { return FFromDate; }
  TMoney LiabilityAmount() const { return FLiabilityAmount; }
  const QString &ToDate() const { return FToDate; }

private:
  friend class TIT_IC_List_Calcs_TY_2025_26_Onwards;
  QString FCalculationId;
  QString FCalculationOutcome;
  QString FCalculationTimestamp;
  QString FCalculationTrigger;
  QString FCalculationType;
  QString FFromDate;
  TMoney FLiabilityAmount = 0;
  QString FToDate;
};

class TIT_IC_List_Calcs_TY_2025_26_Onwards {
public:
  // The answer in HMRC's order (no sort). nullptr for an empty text or the literal null;
  // EConvertError for other texts that are no JSON object.
  static std::unique_ptr<TIT_IC_List_Calcs_TY_2025_26_Onwards> FromJsonString(const QString &AJsonString);

  const std::vector<TIT_IC_List_Calc_TY_2025_26_Onwards> &Calculations() const { return FCalculations; }

private:
  std::vector<TIT_IC_List_Calc_TY_2025_26_Onwards> FCalculations;
};
