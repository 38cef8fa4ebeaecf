/*
 * Turns HMRC's calculation-list answer into a TIT_IC_List_Calcs_TY_2025_26_Onwards. FromJsonString
 * reads each object of the calculations array into one calculation record. The texts go through
 * JsonReadField and the liability goes through ReadMoney, and HMRC's order is kept.
 */
#include "online/CJson_API_IT_IndividualCalculations.h"

#include "records/CJson_Fields.h"

#include <charconv>
#include <string>

namespace {

// An amount from a JSON number, read from its text in full precision and without the process
// locale. Other kinds (null included) leave the field as it is.
void ReadMoney(const TJsonValue &AValue, TMoney &AField) {
  // A JSON string such as "12.50" is not a number here, so the amount keeps its earlier value (0
  // for a new record).
  if (!AValue.IsNumber())
    return;
  const std::string text = AValue.NumberText().toStdString();
  TMoney value = 0;
  // std::from_chars ignores the process locale, so "1234.56" reads the same even where the decimal
  // separator is a comma. Text left after the number, or a value outside TMoney's range, leaves
  // the field unchanged.
  const auto parsed = std::from_chars(text.data(), text.data() + text.size(), value);
  if (parsed.ec == std::errc() && parsed.ptr == text.data() + text.size())
    AField = value;
}

} // namespace

std::unique_ptr<TIT_IC_List_Calcs_TY_2025_26_Onwards>
TIT_IC_List_Calcs_TY_2025_26_Onwards::FromJsonString(const QString &AJsonString) {
  std::optional<TJsonValue> root = JsonObjectFromString(AJsonString);
  if (!root)
    return nullptr;
  auto result = std::make_unique<TIT_IC_List_Calcs_TY_2025_26_Onwards>();
  for (const TJsonMember &m : root->Members()) {
    if (!JsonSameName(m.Name, u"calculations") || !m.Value.IsArray())
      continue; // null or another kind: as if absent
    // A repeated calculations member replaces the earlier list; array elements that are no objects
    // are skipped.
    result->FCalculations.clear();
    for (const TJsonValue &item : m.Value.Items()) {
      if (!item.IsObject())
        continue;
      TIT_IC_List_Calc_TY_2025_26_Onwards calc;
      for (const TJsonMember &f : item.Members()) {
        // Members with other names are ignored, and a repeated member overwrites the value read
        // before it.
        const QString &n = f.Name;
        if (JsonSameName(n, u"calculationId"))
          JsonReadField(f.Value, calc.FCalculationId);
        else if (JsonSameName(n, u"calculationOutcome"))
          JsonReadField(f.Value, calc.FCalculationOutcome);
        else if (JsonSameName(n, u"calculationTimestamp"))
          JsonReadField(f.Value, calc.FCalculationTimestamp);
        else if (JsonSameName(n, u"calculationTrigger"))
          JsonReadField(f.Value, calc.FCalculationTrigger);
        else if (JsonSameName(n, u"calculationType"))
          JsonReadField(f.Value, calc.FCalculationType);
        else if (JsonSameName(n, u"fromDate"))
          JsonReadField(f.Value, calc.FFromDate);
        else if (JsonSameName(n, u"liabilityAmount"))
          ReadMoney(f.Value, calc.FLiabilityAmount);
        else if (JsonSameName(n, u"toDate"))
          JsonReadField(f.Value, calc.FToDate);
      }
      // Every object adds a record even when none of its members match, leaving its texts empty
      // and its amount 0.
      result->FCalculations.push_back(std::move(calc));
    }
  }
  return result;
}
