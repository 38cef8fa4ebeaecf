#pragma once
// HMRC's list of a taxpayer's businesses (self-employments and properties).

#include <QString>
#include <memory>
#include <vector>

class TIT_BD_ListAllBusinesses_Business {
public:
  const QString &BusinessId() const { return FBusinessId; }
  const QString &TradingName() const { return FTradingName; }
  const QString &TypeOfBusiness() const { return FTypeOfBusiness; }

private:
  friend class TIT_BD_ListAllBusinesses;
  QString FBusinessId;
  QString FTradingName;
  QString FTypeOfBusiness;
};

class TIT_BD_ListAllBusinesses {
public:
  // The answer sorted by trading name (letter case of a to z ignored). Businesses without a
  // trading name (properties have none) are called "Business 1", "Business 2", ... in the
  // answer's order before the sort, so every item of a list shown from it has a name. nullptr for
  // an empty text or the literal null; EConvertError for other texts that are no JSON object.
  static std::unique_ptr<TIT_BD_ListAllBusinesses> FromJsonString(const QString &AJsonString);

  const std::vector<TIT_BD_ListAllBusinesses_Business> &ListOfBusinesses() const { return FListOfBusinesses; }

private:
  std::vector<TIT_BD_ListAllBusinesses_Business> FListOfBusinesses;
};
