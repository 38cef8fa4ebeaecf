/*
 * Reads HMRC's VAT answers (obligations, liabilities, payments, penalties and financial details)
 * into their models through tables of field bindings. Each model type has a function that returns
 * a static table mapping member names to readers made by Text, Money, Integer, Child and List.
 * ReadObject walks an object's members and applies the first binding with the same name. Child and
 * List take the getter of the nested type's table and recurse through ReadObject, so one walk
 * fills the whole tree. Parse applies this to a whole answer. Three of the FromJsonString
 * functions then sort their list by day with CompareDates.
 */
#include "online/CJson_API_VAT.h"

#include "records/CGlobal.h"
#include "records/CJson_Fields.h"
#include "records/CShared_Json.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <limits>

namespace {

// One field of a model: its member name and how a member's value sets it.
template <class T> struct TBinding {
  // Must point to text that lives as long as the table; every table here passes a string literal.
  const char16_t *Name;
  // Gets the member's value and the object to fill; a value of a kind the reader does not handle
  // leaves the field unchanged.
  std::function<void(const TJsonValue &, T &)> Read;
};

template <class T> using TBindings = std::vector<TBinding<T>>;

// Every member sets the field whose name it carries, so a repeated member wins over an earlier one.
template <class T> void ReadObject(const TJsonValue &AObject, T &ATarget, const TBindings<T> &ABindings) {
  // Members are visited in the answer's order and each is matched against the table in the table's
  // order; members with no binding are ignored.
  for (const TJsonMember &m : AObject.Members())
    for (const TBinding<T> &b : ABindings)
      if (JsonSameName(m.Name, b.Name)) {
        b.Read(m.Value, ATarget);
        // The search stops at the first match, so a table with two bindings of one name would only
        // ever use the first.
        break;
      }
}

// A JSON number's text as an amount, read without the process locale.
bool NumberValue(const TJsonValue &AValue, long double &AResult) {
  if (!AValue.IsNumber())
    return false;
  // A JSON number's text is ASCII, so Latin-1 passes it to std::from_chars byte for byte, and
  // from_chars reads without the process locale.
  const QByteArray text = AValue.NumberText().toLatin1();
  const auto [end, ec] = std::from_chars(text.constData(), text.constData() + text.size(), AResult);
  // Returns false when the text does not parse in full, is out of long double's range, or parses
  // to an infinity or NaN; the caller then keeps its field.
  return ec == std::errc() && end == text.constData() + text.size() && std::isfinite(AResult);
}

template <class T> TBinding<T> Text(const char16_t *AName, QString T::*AField) {
  // The member pointer is captured by value, so one binding serves every object of type T that the
  // table is used for.
  return {AName, [AField](const TJsonValue &v, T &t) { JsonReadField(v, t.*AField); }};
}

template <class T> TBinding<T> Money(const char16_t *AName, TMoney T::*AField) {
  return {AName, [AField](const TJsonValue &v, T &t) {
            // The value is read as long double and converted to TMoney on assignment; a value
            // NumberValue rejects leaves the amount as it was.
            long double value = 0;
            if (NumberValue(v, value))
              t.*AField = value;
          }};
}

template <class T> TBinding<T> Integer(const char16_t *AName, int T::*AField) {
  return {AName, [AField](const TJsonValue &v, T &t) {
            long double value = 0;
            // Only whole numbers within int take effect: 3 and 3.0 set 3, while 2.5, -1e10 or
            // 3000000000 leave the field unchanged.
            if (NumberValue(v, value) && value == std::trunc(value) && value >= std::numeric_limits<int>::min() &&
                value <= std::numeric_limits<int>::max())
              t.*AField = int(value);
          }};
}

template <class T, class C> TBinding<T> Child(const char16_t *AName, C T::*AField, const TBindings<C> &(*ABindings)()) {
  // ABindings is called on each read rather than when the table is built, so tables can refer to
  // each other's getters in any order.
  return {AName, [AField, ABindings](const TJsonValue &v, T &t) {
            // A null or non-object value leaves the child as it was.
            if (!v.IsObject())
              return;
            t.*AField = C(); // the answer's object takes the place of the one made at construction
            // Members the new object lacks keep C's defaults, not values from an earlier member of
            // the same name.
            ReadObject(v, t.*AField, ABindings());
          }};
}

template <class T, class C>
TBinding<T> List(const char16_t *AName, std::vector<C> T::*AField, const TBindings<C> &(*ABindings)()) {
  return {AName, [AField, ABindings](const TJsonValue &v, T &t) {
            // A null or non-array value keeps the list as it was; an array replaces it, and an
            // empty array clears it.
            if (!v.IsArray())
              return;
            (t.*AField).clear();
            for (const TJsonValue &item : v.Items()) {
              // Elements that are no objects are skipped, so the list can be shorter than the
              // array.
              if (!item.IsObject())
                continue;
              C c;
              ReadObject(item, c, ABindings());
              (t.*AField).push_back(std::move(c));
            }
          }};
}

// ---- the bindings of every class ----

const TBindings<TJson_VAT_Obligation> &ObligationFields() {
  using O = TJson_VAT_Obligation;
  // A function-local static is built once, on the first call, and C++ makes that first
  // initialisation thread-safe; every later call returns the same table, as with each table below.
  static const TBindings<O> b = {
      Text(u"due", &O::FDue),           Text(u"end", &O::FEnd),     Text(u"periodKey", &O::FPeriodKey),
      Text(u"received", &O::FReceived), Text(u"start", &O::FStart), Text(u"status", &O::FStatus)};
  return b;
}

const TBindings<TJson_VAT_Obligations> &ObligationsFields() {
  static const TBindings<TJson_VAT_Obligations> b = {
      List(u"obligations", &TJson_VAT_Obligations::FObligations, &ObligationFields)};
  return b;
}

const TBindings<TJson_VAT_Liability_TaxPeriod> &TaxPeriodFields() {
  using P = TJson_VAT_Liability_TaxPeriod;
  // from and to form the tax period that TJson_VAT_Liabilities::FromJsonString sorts by.
  static const TBindings<P> b = {Text(u"from", &P::FFrom), Text(u"to", &P::FTo)};
  return b;
}

const TBindings<TJson_VAT_Liability> &LiabilityFields() {
  using L = TJson_VAT_Liability;
  // taxPeriod is a nested object read through Child; a liability without one keeps the period its
  // record was made with.
  static const TBindings<L> b = {Text(u"due", &L::FDue), Money(u"originalAmount", &L::FOriginalAmount),
                                 Money(u"outstandingAmount", &L::FOutstandingAmount),
                                 Child(u"taxPeriod", &L::FTaxPeriod, &TaxPeriodFields), Text(u"type", &L::FType)};
  return b;
}

const TBindings<TJson_VAT_Liabilities> &LiabilitiesFields() {
  static const TBindings<TJson_VAT_Liabilities> b = {
      List(u"liabilities", &TJson_VAT_Liabilities::FLiabilities, &LiabilityFields)};
  return b;
}

const TBindings<TJson_VAT_Payment> &PaymentFields() {
  using P = TJson_VAT_Payment;
  // received is the only date TJson_VAT_Payments::FromJsonString sorts by.
  static const TBindings<P> b = {Money(u"amount", &P::FAmount), Text(u"received", &P::FReceived)};
  return b;
}

const TBindings<TJson_VAT_Payments> &PaymentsFields() {
  static const TBindings<TJson_VAT_Payments> b = {List(u"payments", &TJson_VAT_Payments::FPayments, &PaymentFields)};
  return b;
}

const TBindings<TJson_VAT_PenaltyTotalisations> &PenaltyTotalisationsFields() {
  using T = TJson_VAT_PenaltyTotalisations;
  // Four totals, each read as an amount; a total absent from the answer keeps the value the model
  // gives it.
  static const TBindings<T> b = {Money(u"latePaymentPenaltyEstimateTotal", &T::FLatePaymentPenaltyEstimateTotal),
                                 Money(u"latePaymentPenaltyPostedTotal", &T::FLatePaymentPenaltyPostedTotal),
                                 Money(u"lateSubmissionPenaltyTotalValue", &T::FLateSubmissionPenaltyTotalValue),
                                 Money(u"penalisedPrincipalTotal", &T::FPenalisedPrincipalTotal)};
  return b;
}

const TBindings<TJson_VAT_Penalties_AppealInformation> &AppealFields() {
  using A = TJson_VAT_Penalties_AppealInformation;
  // Shared by the late-submission and late-payment details, which both carry an appealInformation
  // list.
  static const TBindings<A> b = {Text(u"appealLevel", &A::FAppealLevel), Text(u"appealStatus", &A::FAppealStatus)};
  return b;
}

const TBindings<TJson_VAT_LateSubmissionPenalty_Summary> &SummaryFields() {
  using S = TJson_VAT_LateSubmissionPenalty_Summary;
  // The penalty points and regimeThreshold go through Integer, so a fractional or out-of-range
  // count leaves its field unchanged; the charge amount goes through Money.
  static const TBindings<S> b = {Integer(u"activePenaltyPoints", &S::FActivePenaltyPoints),
                                 Integer(u"inactivePenaltyPoints", &S::FInactivePenaltyPoints),
                                 Money(u"penaltyChargeAmount", &S::FPenaltyChargeAmount),
                                 Text(u"periodOfComplianceAchievement", &S::FPeriodOfComplianceAchievement),
                                 Integer(u"regimeThreshold", &S::FRegimeThreshold)};
  return b;
}

const TBindings<TJson_VAT_LateSubmissionPenalty_LateSubmission> &LateSubmissionFields() {
  using L = TJson_VAT_LateSubmissionPenalty_LateSubmission;
  // Every field of a late submission is kept as HMRC's text, dates included.
  static const TBindings<L> b = {
      Text(u"lateSubmissionID", &L::FLateSubmissionID),     Text(u"returnReceiptDate", &L::FReturnReceiptDate),
      Text(u"taxPeriodDueDate", &L::FTaxPeriodDueDate),     Text(u"taxPeriodEndDate", &L::FTaxPeriodEndDate),
      Text(u"taxPeriodStartDate", &L::FTaxPeriodStartDate), Text(u"taxReturnStatus", &L::FTaxReturnStatus)};
  return b;
}

const TBindings<TJson_VAT_LateSubmissionPenalty_Details> &LateSubmissionDetailsFields() {
  using D = TJson_VAT_LateSubmissionPenalty_Details;
  // Two nested lists: appealInformation is read with AppealFields and lateSubmissions with
  // LateSubmissionFields; the rest are texts and amounts.
  static const TBindings<D> b = {List(u"appealInformation", &D::FAppealInformation, &AppealFields),
                                 Money(u"chargeAmount", &D::FChargeAmount),
                                 Text(u"chargeDueDate", &D::FChargeDueDate),
                                 Money(u"chargeOutstandingAmount", &D::FChargeOutstandingAmount),
                                 Text(u"chargeReference", &D::FChargeReference),
                                 Text(u"communicationsDate", &D::FCommunicationsDate),
                                 Text(u"expiryReason", &D::FExpiryReason),
                                 Text(u"frequencyAdjustmentPointIndicator", &D::FFrequencyAdjustmentPointIndicator),
                                 List(u"lateSubmissions", &D::FLateSubmissions, &LateSubmissionFields),
                                 Text(u"penaltyCategory", &D::FPenaltyCategory),
                                 Text(u"penaltyCreationDate", &D::FPenaltyCreationDate),
                                 Text(u"penaltyExpiryDate", &D::FPenaltyExpiryDate),
                                 Text(u"penaltyNumber", &D::FPenaltyNumber),
                                 Text(u"penaltyOrder", &D::FPenaltyOrder),
                                 Text(u"penaltyStatus", &D::FPenaltyStatus)};
  return b;
}

const TBindings<TJson_VAT_LateSubmissionPenalty> &LateSubmissionPenaltyFields() {
  using P = TJson_VAT_LateSubmissionPenalty;
  // details is a list of penalties, while summary is a single object filled through Child.
  static const TBindings<P> b = {List(u"details", &P::FDetails, &LateSubmissionDetailsFields),
                                 Child(u"summary", &P::FSummary, &SummaryFields)};
  return b;
}

const TBindings<TJson_VAT_LatePaymentPenalty_TimeToPay> &TimeToPayFields() {
  using T = TJson_VAT_LatePaymentPenalty_TimeToPay;
  // Both time-to-pay dates stay as text.
  static const TBindings<T> b = {Text(u"timeToPayEndDate", &T::FTimeToPayEndDate),
                                 Text(u"timeToPayStartDate", &T::FTimeToPayStartDate)};
  return b;
}

const TBindings<TJson_VAT_LatePaymentPenalty_Details> &LatePaymentDetailsFields() {
  using D = TJson_VAT_LatePaymentPenalty_Details;
  // The percentages are read through Money like the amounts, and latePaymentPenalty2Days is read
  // as text.
  static const TBindings<D> b = {
      List(u"appealInformation", &D::FAppealInformation, &AppealFields),
      Text(u"communicationsDate", &D::FCommunicationsDate),
      Text(u"latePaymentPenalty2Days", &D::FLatePaymentPenalty2Days),
      Money(u"latePaymentPenalty2Percentage", &D::FLatePaymentPenalty2Percentage),
      Money(u"latePaymentPenalty1HigherRateCalculationAmount", &D::FLatePaymentPenalty1HigherRateCalculationAmount),
      Money(u"latePaymentPenalty1HigherRatePercentage", &D::FLatePaymentPenalty1HigherRatePercentage),
      Money(u"latePaymentPenalty1LowerRateCalculationAmount", &D::FLatePaymentPenalty1LowerRateCalculationAmount),
      Money(u"latePaymentPenalty1LowerRatePercentage", &D::FLatePaymentPenalty1LowerRatePercentage),
      Money(u"penaltyAmountAccruing", &D::FPenaltyAmountAccruing),
      Money(u"penaltyAmountOutstanding", &D::FPenaltyAmountOutstanding),
      Money(u"penaltyAmountPaid", &D::FPenaltyAmountPaid),
      Money(u"penaltyAmountPosted", &D::FPenaltyAmountPosted),
      Text(u"penaltyCategory", &D::FPenaltyCategory),
      Text(u"penaltyChargeCreationDate", &D::FPenaltyChargeCreationDate),
      Text(u"penaltyChargeDueDate", &D::FPenaltyChargeDueDate),
      Text(u"penaltyChargeReference", &D::FPenaltyChargeReference),
      Text(u"penaltyStatus", &D::FPenaltyStatus),
      Text(u"principalChargeBillingFrom", &D::FPrincipalChargeBillingFrom),
      Text(u"principalChargeBillingTo", &D::FPrincipalChargeBillingTo),
      Text(u"principalChargeDocNumber", &D::FPrincipalChargeDocNumber),
      Text(u"principalChargeDueDate", &D::FPrincipalChargeDueDate),
      Text(u"principalChargeLatestClearing", &D::FPrincipalChargeLatestClearing),
      Text(u"principalChargeReference", &D::FPrincipalChargeReference),
      List(u"timeToPay", &D::FTimeToPay, &TimeToPayFields)};
  return b;
}

const TBindings<TJson_VAT_LatePaymentPenalty> &LatePaymentPenaltyFields() {
  // A late payment penalty is read only for its details list.
  static const TBindings<TJson_VAT_LatePaymentPenalty> b = {
      List(u"details", &TJson_VAT_LatePaymentPenalty::FDetails, &LatePaymentDetailsFields)};
  return b;
}

const TBindings<TJson_VAT_Penalties> &PenaltiesFields() {
  using P = TJson_VAT_Penalties;
  // Each of the three parts is a nested object; a part absent from the answer keeps the object the
  // model was made with.
  static const TBindings<P> b = {
      Child(u"latePaymentPenalty", &P::FLatePaymentPenalty, &LatePaymentPenaltyFields),
      Child(u"lateSubmissionPenalty", &P::FLateSubmissionPenalty, &LateSubmissionPenaltyFields),
      Child(u"totalisations", &P::FTotalisations, &PenaltyTotalisationsFields)};
  return b;
}

const TBindings<TAdditionalReceivableTotalisations> &AdditionalFields() {
  using A = TAdditionalReceivableTotalisations;
  static const TBindings<A> b = {Money(u"totalAccountAccruingInterest", &A::FTotalAccountAccruingInterest),
                                 Money(u"totalAccountPostedInterest", &A::FTotalAccountPostedInterest)};
  return b;
}

const TBindings<TJson_VAT_FinancialTotalisations> &FinancialTotalisationsFields() {
  using T = TJson_VAT_FinancialTotalisations;
  // additionalReceivableTotalisations is one more nested object beside the five totals.
  static const TBindings<T> b = {
      Child(u"additionalReceivableTotalisations", &T::FAdditionalReceivableTotalisations, &AdditionalFields),
      Money(u"totalBalance", &T::FTotalBalance),
      Money(u"totalCleared", &T::FTotalCleared),
      Money(u"totalCredit", &T::FTotalCredit),
      Money(u"totalNotYetDue", &T::FTotalNotYetDue),
      Money(u"totalOverdue", &T::FTotalOverdue)};
  return b;
}

const TBindings<TDocumentInterestTotals> &DocumentInterestFields() {
  using D = TDocumentInterestTotals;
  static const TBindings<D> b = {Money(u"interestAccruingAmount", &D::FInterestAccruingAmount),
                                 Money(u"interestPostedAmount", &D::FInterestPostedAmount)};
  return b;
}

const TBindings<TLineItemInterestDetails> &LineItemInterestFields() {
  using L = TLineItemInterestDetails;
  // currentInterestRate is a rate but is read through Money like the amounts.
  static const TBindings<L> b = {Money(u"currentInterestRate", &L::FCurrentInterestRate),
                                 Money(u"interestAccruingAmount", &L::FInterestAccruingAmount),
                                 Money(u"interestPostedAmount", &L::FInterestPostedAmount),
                                 Text(u"interestStartDate", &L::FInterestStartDate)};
  return b;
}

const TBindings<TLineItemDetails> &LineItemFields() {
  using L = TLineItemDetails;
  static const TBindings<L> b = {
      Money(u"amount", &L::FAmount),
      Text(u"chargeDescription", &L::FChargeDescription),
      Child(u"lineItemInterestDetails", &L::FLineItemInterestDetails, &LineItemInterestFields),
      Text(u"netDueDate", &L::FNetDueDate),
      Text(u"periodFromDate", &L::FPeriodFromDate),
      Text(u"periodToDate", &L::FPeriodToDate)};
  return b;
}

const TBindings<TDocumentDetails> &DocumentFields() {
  using D = TDocumentDetails;
  // A document holds its line items as a list, and each line item may hold one interest object,
  // three levels below the answer.
  static const TBindings<D> b = {Money(u"documentClearedAmount", &D::FDocumentClearedAmount),
                                 Child(u"documentInterestTotals", &D::FDocumentInterestTotals, &DocumentInterestFields),
                                 Money(u"documentOutstandingAmount", &D::FDocumentOutstandingAmount),
                                 Money(u"documentTotalAmount", &D::FDocumentTotalAmount),
                                 Text(u"issueDate", &D::FIssueDate),
                                 List(u"lineItemDetails", &D::FLineItemDetails, &LineItemFields),
                                 Text(u"postingDate", &D::FPostingDate)};
  return b;
}

const TBindings<TJson_VAT_FinancialDetails> &FinancialDetailsFields() {
  using F = TJson_VAT_FinancialDetails;
  // The top of the financial-details tree: the documents list and one totalisations object.
  static const TBindings<F> b = {List(u"documentDetails", &F::FDocumentDetails, &DocumentFields),
                                 Child(u"totalisations", &F::FTotalisations, &FinancialTotalisationsFields)};
  return b;
}

// The root is read with the same ReadObject as nested objects, so the same rules hold for unknown,
// repeated and wrongly typed members.
template <class T> std::unique_ptr<T> Parse(const QString &AJsonString, const TBindings<T> &ABindings) {
  const std::optional<TJsonValue> root = JsonObjectFromString(AJsonString);
  // When there is no object to read, the caller gets nullptr rather than an empty model.
  if (!root)
    return nullptr;
  auto result = std::make_unique<T>();
  ReadObject(*root, *result, ABindings);
  return result;
}

// Whole days of two ISO 8601 texts: -1, 0 or 1. A text that is no date counts as day 0.
int CompareDates(const QString &A, const QString &B) {
  // Truncation drops the part of the value below a whole day, so two times on the same day compare
  // as 0.
  const double a = std::trunc(ISO8601ToDateOrZero(A));
  const double b = std::trunc(ISO8601ToDateOrZero(B));
  return a == b ? 0 : (a < b ? -1 : 1);
}

} // namespace

std::unique_ptr<TJson_VAT_Obligations> TJson_VAT_Obligations::FromJsonString(const QString &AJsonString) {
  auto result = Parse(AJsonString, ObligationsFields());
  // Oldest first, by start day and then end day, with no descending choice; std::sort is not
  // stable, so obligations with equal start and end days come in no set order among themselves.
  if (result && result->FObligations.size() > 1)
    std::sort(result->FObligations.begin(), result->FObligations.end(),
              [](const TJson_VAT_Obligation &L, const TJson_VAT_Obligation &R) {
                const int c = CompareDates(L.FStart, R.FStart);
                return (c != 0 ? c : CompareDates(L.FEnd, R.FEnd)) < 0;
              });
  return result;
}

std::unique_ptr<TJson_VAT_Liabilities> TJson_VAT_Liabilities::FromJsonString(const QString &AJsonString) {
  auto result = Parse(AJsonString, LiabilitiesFields());
  // Liabilities are ordered by their tax period's from day and then to day; one read without a
  // taxPeriod sorts by the period its record was made with.
  if (result && result->FLiabilities.size() > 1)
    std::sort(result->FLiabilities.begin(), result->FLiabilities.end(),
              [](const TJson_VAT_Liability &L, const TJson_VAT_Liability &R) {
                const int c = CompareDates(L.FTaxPeriod.FFrom, R.FTaxPeriod.FFrom);
                return (c != 0 ? c : CompareDates(L.FTaxPeriod.FTo, R.FTaxPeriod.FTo)) < 0;
              });
  return result;
}

std::unique_ptr<TJson_VAT_Payments> TJson_VAT_Payments::FromJsonString(const QString &AJsonString) {
  auto result = Parse(AJsonString, PaymentsFields());
  // Payments are ordered by received day alone, so payments on one day come in no set order.
  if (result && result->FPayments.size() > 1)
    std::sort(result->FPayments.begin(), result->FPayments.end(),
              [](const TJson_VAT_Payment &L, const TJson_VAT_Payment &R) {
                return CompareDates(L.FReceived, R.FReceived) < 0;
              });
  return result;
}

std::unique_ptr<TJson_VAT_Penalties> TJson_VAT_Penalties::FromJsonString(const QString &AJsonString) {
  // No sort: the penalties keep the answer's order at every level.
  return Parse(AJsonString, PenaltiesFields());
}

std::unique_ptr<TJson_VAT_FinancialDetails> TJson_VAT_FinancialDetails::FromJsonString(const QString &AJsonString) {
  // No sort here either; documents and their line items stay in the answer's order.
  return Parse(AJsonString, FinancialDetailsFields());
}
