/*
 * Reads HMRC's Income Tax obligations answers into the final-declaration and quarterly models and
 * orders the obligations by period. Both FromJsonString functions walk the obligations array with
 * ForEachObject and fill each record through ReadObligationMember using pointers to its fields.
 * Once all reading is done, they sort with SortByPeriod. The quarterly answer is one level deeper:
 * each business object carries its own obligationDetails array. Only those quarters are sorted,
 * and the businesses keep the answer's order.
 */
#include "online/CJson_API_IT_Obligations.h"

#include "records/CGlobal.h"
#include "records/CJson_Fields.h"

#include <algorithm>
#include <cmath>

namespace {

// The five members every obligation carries, for both kinds of obligation.
template <typename T>
void ReadObligationMember(const TJsonMember &AMember, T &AItem, QString T::*ADue, QString T::*AEnd, QString T::*AStart,
                          QString T::*AReceived, QString T::*AStatus) {
  // Pointers to members let one reader fill both obligation classes. A member with any other name
  // is ignored, and a repeated one overwrites the earlier value.
  const QString &n = AMember.Name;
  if (JsonSameName(n, u"dueDate"))
    JsonReadField(AMember.Value, AItem.*ADue);
  else if (JsonSameName(n, u"periodEndDate"))
    JsonReadField(AMember.Value, AItem.*AEnd);
  else if (JsonSameName(n, u"periodStartDate"))
    JsonReadField(AMember.Value, AItem.*AStart);
  else if (JsonSameName(n, u"receivedDate"))
    JsonReadField(AMember.Value, AItem.*AReceived);
  else if (JsonSameName(n, u"status"))
    JsonReadField(AMember.Value, AItem.*AStatus);
}

int CompareDays(const QString &ALeft, const QString &ARight) {
  // Only the integer part of each date value is compared, so two times on the same day count as
  // equal and the tie-break on period end decides.
  const double l = std::trunc(ISO8601ToDateOrZero(ALeft));
  const double r = std::trunc(ISO8601ToDateOrZero(ARight));
  return l < r ? -1 : (l > r ? 1 : 0);
}

// Period start first, then period end; newest first when not ascending. Texts that are no date
// count as day 0, so they come first in ascending order.
template <typename T>
void SortByPeriod(std::vector<T> &AItems, bool AAscending) {
  // With fewer than two items there is nothing to order.
  if (AItems.size() <= 1)
    return;
  std::stable_sort(AItems.begin(), AItems.end(), [AAscending](const T &L, const T &R) {
    int c = CompareDays(L.PeriodStartDate(), R.PeriodStartDate());
    if (c == 0)
      c = CompareDays(L.PeriodEndDate(), R.PeriodEndDate());
    // Negating keeps ties at 0, so equal periods stay in the answer's order in both directions.
    // For example, starts of 2025-04-06, 2025-07-06 and a text that is no date sort as undated,
    // April, July ascending and as July, April, undated descending.
    if (!AAscending)
      c = -c;
    return c < 0;
  });
}

// The elements of an array that are objects; an element of another kind (null included) is
// passed over.
template <typename F>
void ForEachObject(const TJsonValue &AValue, F AReadItem) {
  for (const TJsonValue &item : AValue.Items())
    if (item.IsObject())
      AReadItem(item);
}

} // namespace

std::unique_ptr<TIT_O_FinalDeclarationObligations>
TIT_O_FinalDeclarationObligations::FromJsonString(const QString &AJsonString, bool AAscending) {
  std::optional<TJsonValue> root = JsonObjectFromString(AJsonString);
  if (!root)
    return nullptr;
  auto result = std::make_unique<TIT_O_FinalDeclarationObligations>();
  using O = TIT_O_FinalDeclarationObligation;
  for (const TJsonMember &m : root->Members()) {
    if (!JsonSameName(m.Name, u"obligations") || !m.Value.IsArray())
      continue; // null or another kind: as if absent
    result->FObligations.clear(); // a repeated member replaces the earlier one
    ForEachObject(m.Value, [&](const TJsonValue &AObject) {
      // Each object starts from empty fields, so a member it lacks stays empty in the record.
      O item;
      for (const TJsonMember &f : AObject.Members())
        ReadObligationMember(f, item, &O::FDueDate, &O::FPeriodEndDate, &O::FPeriodStartDate, &O::FReceivedDate,
                             &O::FStatus);
      result->FObligations.push_back(std::move(item));
    });
  }
  // Sorting after the loop orders the final list once, whichever obligations member it came from.
  SortByPeriod(result->FObligations, AAscending);
  return result;
}

std::unique_ptr<TIT_O_IncAndExp_Obligations_TY_2026_27_Onwards>
TIT_O_IncAndExp_Obligations_TY_2026_27_Onwards::FromJsonString(const QString &AJsonString, bool AAscending) {
  std::optional<TJsonValue> root = JsonObjectFromString(AJsonString);
  if (!root)
    return nullptr;
  auto result = std::make_unique<TIT_O_IncAndExp_Obligations_TY_2026_27_Onwards>();
  using B = TIT_O_IncAndExp_Business_Obligations_TY_2026_27_Onwards;
  using Q = TIT_O_IncAndExp_Obligation_Details_TY_2026_27_Onwards;
  for (const TJsonMember &m : root->Members()) {
    if (!JsonSameName(m.Name, u"obligations") || !m.Value.IsArray())
      continue; // null or another kind: as if absent
    // A repeated obligations member replaces the businesses read before.
    result->FObligations.clear();
    ForEachObject(m.Value, [&](const TJsonValue &ABusiness) {
      B business;
      for (const TJsonMember &f : ABusiness.Members()) {
        // Members other than these three are ignored. An obligationDetails that is no array keeps
        // the quarters read before, which are none for a first member.
        if (JsonSameName(f.Name, u"businessId")) {
          JsonReadField(f.Value, business.FBusinessId);
        } else if (JsonSameName(f.Name, u"typeOfBusiness")) {
          JsonReadField(f.Value, business.FTypeOfBusiness);
        } else if (JsonSameName(f.Name, u"obligationDetails") && f.Value.IsArray()) {
          // A repeated obligationDetails array replaces the quarters read before.
          business.FObligationDetails.clear();
          ForEachObject(f.Value, [&](const TJsonValue &AQuarter) {
            Q quarter;
            for (const TJsonMember &g : AQuarter.Members())
              ReadObligationMember(g, quarter, &Q::FDueDate, &Q::FPeriodEndDate, &Q::FPeriodStartDate,
                                   &Q::FReceivedDate, &Q::FStatus);
            business.FObligationDetails.push_back(std::move(quarter));
          });
        }
      }
      result->FObligations.push_back(std::move(business));
    });
  }
  // Only each business's quarters are sorted; the businesses themselves stay in the answer's
  // order.
  for (B &business : result->FObligations)
    SortByPeriod(business.FObligationDetails, AAscending);
  return result;
}
