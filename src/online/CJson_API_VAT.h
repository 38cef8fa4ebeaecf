#pragma once
// HMRC's VAT answers as objects: obligations, liabilities and payments (in date order, ready to be
// shown row by row), penalties and the financial details of one charge. The models hold HMRC's
// texts and amounts as received, dates as their ISO 8601 text; the only logic is the sort.
//
// Reading an answer: members are matched to fields without regard to letter case; members a
// model does not name are passed over; a member that is missing, null or of another kind leaves
// its field as the constructor set it; an array of objects becomes the list, in the answer's
// order; a nested object replaces the one the constructor made. An empty text or the literal null
// gives no model (nullptr); any other text that is not a JSON object raises EConvertError "The
// input value is not a valid Object".

#include "records/CShared_Types.h"

#include <QString>
#include <memory>
#include <vector>

// ---- Obligations, liabilities, payments -------------------------------------------------------

class TJson_VAT_Obligation {
public:
  QString FDue;
  QString FEnd;
  QString FPeriodKey;
  QString FReceived; // empty while the period is open
  QString FStart;
  QString FStatus;
};

class TJson_VAT_Obligations {
public:
  std::vector<TJson_VAT_Obligation> FObligations; // by start date, then end date

  static std::unique_ptr<TJson_VAT_Obligations> FromJsonString(const QString &AJsonString);
};

class TJson_VAT_Liability_TaxPeriod {
public:
  QString FFrom;
  QString FTo;
};

class TJson_VAT_Liability {
public:
  QString FDue;
  TMoney FOriginalAmount = 0;
  TMoney FOutstandingAmount = 0;
  TJson_VAT_Liability_TaxPeriod FTaxPeriod; // always there; empty texts when the answer lacks it
  QString FType;
};

class TJson_VAT_Liabilities {
public:
  std::vector<TJson_VAT_Liability> FLiabilities; // by the tax period's from date, then its to date

  static std::unique_ptr<TJson_VAT_Liabilities> FromJsonString(const QString &AJsonString);
};

class TJson_VAT_Payment {
public:
  TMoney FAmount = 0;
  QString FReceived;
};

class TJson_VAT_Payments {
public:
  std::vector<TJson_VAT_Payment> FPayments; // by received date

  static std::unique_ptr<TJson_VAT_Payments> FromJsonString(const QString &AJsonString);
};

// ---- Penalties ---------------------------------------------------------------------------------

class TJson_VAT_PenaltyTotalisations {
public:
  TMoney FLatePaymentPenaltyEstimateTotal = 0;
  TMoney FLatePaymentPenaltyPostedTotal = 0;
  TMoney FLateSubmissionPenaltyTotalValue = 0;
  TMoney FPenalisedPrincipalTotal = 0;
};

class TJson_VAT_Penalties_AppealInformation {
public:
  QString FAppealLevel;
  QString FAppealStatus;
};

class TJson_VAT_LateSubmissionPenalty_Summary {
public:
  int FActivePenaltyPoints = 0;
  int FInactivePenaltyPoints = 0;
  TMoney FPenaltyChargeAmount = 0;
  QString FPeriodOfComplianceAchievement;
  int FRegimeThreshold = 0;
};

class TJson_VAT_LateSubmissionPenalty_LateSubmission {
public:
  QString FLateSubmissionID;
  QString FReturnReceiptDate;
  QString FTaxPeriodDueDate;
  QString FTaxPeriodEndDate;
  QString FTaxPeriodStartDate;
  QString FTaxReturnStatus;
};

class TJson_VAT_LateSubmissionPenalty_Details {
public:
  std::vector<TJson_VAT_Penalties_AppealInformation> FAppealInformation;
  TMoney FChargeAmount = 0;
  QString FChargeDueDate;
  TMoney FChargeOutstandingAmount = 0;
  QString FChargeReference;
  QString FCommunicationsDate;
  QString FExpiryReason;
  QString FFrequencyAdjustmentPointIndicator;
  std::vector<TJson_VAT_LateSubmissionPenalty_LateSubmission> FLateSubmissions;
  QString FPenaltyCategory;
  QString FPenaltyCreationDate;
  QString FPenaltyExpiryDate;
  QString FPenaltyNumber;
  QString FPenaltyOrder;
  QString FPenaltyStatus;
};

class TJson_VAT_LateSubmissionPenalty {
public:
  std::vector<TJson_VAT_LateSubmissionPenalty_Details> FDetails;
  TJson_VAT_LateSubmissionPenalty_Summary FSummary;
};

class TJson_VAT_LatePaymentPenalty_TimeToPay {
public:
  QString FTimeToPayEndDate;
  QString FTimeToPayStartDate;
};

class TJson_VAT_LatePaymentPenalty_Details {
public:
  std::vector<TJson_VAT_Penalties_AppealInformation> FAppealInformation;
  QString FCommunicationsDate;
  QString FLatePaymentPenalty2Days;
  TMoney FLatePaymentPenalty2Percentage = 0;
  TMoney FLatePaymentPenalty1HigherRateCalculationAmount = 0;
  TMoney FLatePaymentPenalty1HigherRatePercentage = 0;
  TMoney FLatePaymentPenalty1LowerRateCalculationAmount = 0;
  TMoney FLatePaymentPenalty1LowerRatePercentage = 0;
  TMoney FPenaltyAmountAccruing = 0;
  TMoney FPenaltyAmountOutstanding = 0;
  TMoney FPenaltyAmountPaid = 0;
  TMoney FPenaltyAmountPosted = 0;
  QString FPenaltyCategory;
  QString FPenaltyChargeCreationDate;
  QString FPenaltyChargeDueDate;
  QString FPenaltyChargeReference;
  QString FPenaltyStatus;
  QString FPrincipalChargeBillingFrom;
  QString FPrincipalChargeBillingTo;
  QString FPrincipalChargeDocNumber;
  QString FPrincipalChargeDueDate;
  QString FPrincipalChargeLatestClearing;
  QString FPrincipalChargeReference;
  std::vector<TJson_VAT_LatePaymentPenalty_TimeToPay> FTimeToPay;
};

class TJson_VAT_LatePaymentPenalty {
public:
  std::vector<TJson_VAT_LatePaymentPenalty_Details> FDetails;
};

class TJson_VAT_Penalties {
public:
  TJson_VAT_LatePaymentPenalty FLatePaymentPenalty;
  TJson_VAT_LateSubmissionPenalty FLateSubmissionPenalty;
  TJson_VAT_PenaltyTotalisations FTotalisations;

  static std::unique_ptr<TJson_VAT_Penalties> FromJsonString(const QString &AJsonString);
};

// ---- Financial details of one charge -------------------------------------------------------------

class TAdditionalReceivableTotalisations {
public:
  TMoney FTotalAccountAccruingInterest = 0;
  TMoney FTotalAccountPostedInterest = 0;
};

class TJson_VAT_FinancialTotalisations {
public:
  TAdditionalReceivableTotalisations FAdditionalReceivableTotalisations;
  TMoney FTotalBalance = 0;
  TMoney FTotalCleared = 0;
  TMoney FTotalCredit = 0;
  TMoney FTotalNotYetDue = 0;
  TMoney FTotalOverdue = 0;
};

class TDocumentInterestTotals {
public:
  TMoney FInterestAccruingAmount = 0;
  TMoney FInterestPostedAmount = 0;
};

class TLineItemInterestDetails {
public:
  TMoney FCurrentInterestRate = 0;
  TMoney FInterestAccruingAmount = 0;
  TMoney FInterestPostedAmount = 0;
  QString FInterestStartDate;
};

class TLineItemDetails {
public:
  TMoney FAmount = 0;
  QString FChargeDescription;
  TLineItemInterestDetails FLineItemInterestDetails;
  QString FNetDueDate;
  QString FPeriodFromDate;
  QString FPeriodToDate;
};

class TDocumentDetails {
public:
  TMoney FDocumentClearedAmount = 0;
  TDocumentInterestTotals FDocumentInterestTotals;
  TMoney FDocumentOutstandingAmount = 0;
  TMoney FDocumentTotalAmount = 0;
  QString FIssueDate;
  std::vector<TLineItemDetails> FLineItemDetails;
  QString FPostingDate;
};

class TJson_VAT_FinancialDetails {
public:
  std::vector<TDocumentDetails> FDocumentDetails;
  TJson_VAT_FinancialTotalisations FTotalisations;

  static std::unique_ptr<TJson_VAT_FinancialDetails> FromJsonString(const QString &AJsonString);
};
