#pragma once
// HMRC's Income Tax obligations answers: the final declarations of a taxpayer and the quarterly
// income-and-expenditure updates of each of the taxpayer's businesses. The models hold HMRC's texts
// as received (dates as ISO 8601 text); their only logic is the period order of the obligations.

#include <QString>
#include <memory>
#include <vector>

// One tax year's final declaration.
class TIT_O_FinalDeclarationObligation {
public:
  const QString &DueDate() const { return FDueDate; }
  const QString &PeriodEndDate() const { return FPeriodEndDate; }
  const QString &PeriodStartDate() const { return FPeriodStartDate; }
  const QString &ReceivedDate() const { return FReceivedDate; }
  // "open" or "fulfilled" in HMRC's letter case.
  const QString &Status() const { return FStatus; }

private:
  friend class TIT_O_FinalDeclarationObligations;
  QString FDueDate;
  QString FPeriodEndDate;
  QString FPeriodStartDate;
  QString FReceivedDate;
  QString FStatus;
};

class TIT_O_FinalDeclarationObligations {
public:
  // The answer, sorted by period (oldest first with AAscending, newest first without); nullptr
  // for an empty text or the literal null. Raises EConvertError for any other text that is not a
  // JSON object.
  static std::unique_ptr<TIT_O_FinalDeclarationObligations> FromJsonString(const QString &AJsonString,
                                                                           bool AAscending);

  const std::vector<TIT_O_FinalDeclarationObligation> &Obligations() const { return FObligations; }

private:
  std::vector<TIT_O_FinalDeclarationObligation> FObligations;
};

// One quarter of a business.
class TIT_O_IncAndExp_Obligation_Details_TY_2026_27_Onwards {
public:
  const QString &DueDate() const { return FDueDate; }
  const QString &PeriodEndDate() const { return FPeriodEndDate; }
  const QString &PeriodStartDate() const { return FPeriodStartDate; }
  const QString &ReceivedDate() const { return FReceivedDate; }
  const QString &Status() const { return FStatus; }

private:
  friend class TIT_O_IncAndExp_Obligations_TY_2026_27_Onwards;
  QString FDueDate;
  QString FPeriodEndDate;
  QString FPeriodStartDate;
  QString FReceivedDate;
  QString FStatus;
};

// The quarters of one business.
class TIT_O_IncAndExp_Business_Obligations_TY_2026_27_Onwards {
public:
  const QString &BusinessId() const { return FBusinessId; }
  const std::vector<TIT_O_IncAndExp_Obligation_Details_TY_2026_27_Onwards> &ObligationDetails() const {
    return FObligationDetails;
  }
  const QString &TypeOfBusiness() const { return FTypeOfBusiness; }

private:
  friend class TIT_O_IncAndExp_Obligations_TY_2026_27_Onwards;
  QString FBusinessId;
  std::vector<TIT_O_IncAndExp_Obligation_Details_TY_2026_27_Onwards> FObligationDetails;
  QString FTypeOfBusiness;
};

class TIT_O_IncAndExp_Obligations_TY_2026_27_Onwards {
public:
  // The answer with each business's quarters sorted by period (AAscending as above); the
  // businesses keep the answer's order. nullptr and errors as for the final declarations.
  static std::unique_ptr<TIT_O_IncAndExp_Obligations_TY_2026_27_Onwards> FromJsonString(const QString &AJsonString,
                                                                                         bool AAscending);

  const std::vector<TIT_O_IncAndExp_Business_Obligations_TY_2026_27_Onwards> &Obligations() const {
    return FObligations;
  }

private:
  std::vector<TIT_O_IncAndExp_Business_Obligations_TY_2026_27_Onwards> FObligations;
};
