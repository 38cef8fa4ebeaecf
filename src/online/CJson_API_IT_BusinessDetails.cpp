/*
 * Turns HMRC's business-list answer into a TIT_BD_ListAllBusinesses. FromJsonString reads the
 * objects of the listOfBusinesses array into business records. It then gives a numbered name to
 * each record without a trading name and sorts the list with CompareTextIgnoringAsciiCase.
 */
#include "online/CJson_API_IT_BusinessDetails.h"

#include "records/CJson_Fields.h"

#include <algorithm>

namespace {

// Text order with the letters a to z taken as A to Z and every other character by its code.
int CompareTextIgnoringAsciiCase(const QString &A, const QString &B) {
  // Compares UTF-16 code units up to the shorter length, folding only a to z (97 becomes 65 by
  // subtracting 32), so "é" still sorts after "Z", and "_" (95) sorts after every letter.
  const qsizetype n = std::min(A.size(), B.size());
  for (qsizetype i = 0; i < n; ++i) {
    char16_t a = A.at(i).unicode(), b = B.at(i).unicode();
    if (a >= u'a' && a <= u'z')
      a = char16_t(a - 32);
    if (b >= u'a' && b <= u'z')
      b = char16_t(b - 32);
    if (a != b)
      return a < b ? -1 : 1;
  }
  // When the texts are equal up to the shorter length, the shorter comes first, so "Acme" sorts
  // before "Acme Ltd".
  return A.size() < B.size() ? -1 : (A.size() > B.size() ? 1 : 0);
}

} // namespace

std::unique_ptr<TIT_BD_ListAllBusinesses> TIT_BD_ListAllBusinesses::FromJsonString(const QString &AJsonString) {
  std::optional<TJsonValue> root = JsonObjectFromString(AJsonString);
  if (!root)
    return nullptr;
  auto result = std::make_unique<TIT_BD_ListAllBusinesses>();
  for (const TJsonMember &m : root->Members()) {
    if (!JsonSameName(m.Name, u"listOfBusinesses") || !m.Value.IsArray())
      continue; // null or another kind: as if absent
    // A repeated listOfBusinesses member replaces the earlier list; array elements that are no
    // objects are skipped and unknown fields are ignored.
    result->FListOfBusinesses.clear();
    for (const TJsonValue &item : m.Value.Items()) {
      if (!item.IsObject())
        continue;
      TIT_BD_ListAllBusinesses_Business business;
      for (const TJsonMember &f : item.Members()) {
        if (JsonSameName(f.Name, u"businessId"))
          JsonReadField(f.Value, business.FBusinessId);
        else if (JsonSameName(f.Name, u"tradingName"))
          JsonReadField(f.Value, business.FTradingName);
        else if (JsonSameName(f.Name, u"typeOfBusiness"))
          JsonReadField(f.Value, business.FTypeOfBusiness);
      }
      // Every object becomes an entry even when none of its members match, so an empty object adds
      // a business that is later given a numbered name.
      result->FListOfBusinesses.push_back(std::move(business));
    }
  }
  std::vector<TIT_BD_ListAllBusinesses_Business> &list = result->FListOfBusinesses;
  // Numbering runs over the final list in the answer's order: "Zeta", "", "alpha", "" become
  // "Zeta", "Business 1", "alpha", "Business 2", and then sort as alpha, Business 1, Business 2,
  // Zeta.
  int counter = 1;
  for (TIT_BD_ListAllBusinesses_Business &business : list)
    if (business.FTradingName.isEmpty())
      business.FTradingName = QStringLiteral("Business %1").arg(counter++);
  // The sort is stable, so names that differ only in the case of a to z keep the answer's order.
  std::stable_sort(list.begin(), list.end(), [](const auto &L, const auto &R) {
    return CompareTextIgnoringAsciiCase(L.FTradingName, R.FTradingName) < 0;
  });
  return result;
}
