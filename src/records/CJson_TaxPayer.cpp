/*
 * Reads and writes the text of a taxpayer's entity file in the same pattern as the agent record. A
 * default-constructed taxpayer is filled from each member whose name it recognises, and writing
 * emits all eight fields in one fixed order. Unknown members are dropped on a read followed by a
 * write.
 */
#include "records/CJson_TaxPayer.h"

#include "records/CJson_Fields.h"

std::unique_ptr<TJson_TaxPayer> TJson_TaxPayer::FromJsonString(const QString &AJsonString) {
  std::optional<TJsonValue> root = JsonObjectFromString(AJsonString);
  if (!root)
    return nullptr;
  // There is no GUID to generate here, so a missing member simply leaves the default: empty text,
  // or true for "active".
  auto taxPayer = std::make_unique<TJson_TaxPayer>();
  for (const TJsonMember &m : root->Members()) {
    const QString &n = m.Name;
    if (JsonSameName(n, u"accessToken"))
      JsonReadField(m.Value, taxPayer->FAccessToken);
    else if (JsonSameName(n, u"active"))
      JsonReadField(m.Value, taxPayer->FActive);
    else if (JsonSameName(n, u"address"))
      JsonReadField(m.Value, taxPayer->FAddress);
    else if (JsonSameName(n, u"agentGUID"))
      JsonReadField(m.Value, taxPayer->FAgentGUID);
    else if (JsonSameName(n, u"name"))
      JsonReadField(m.Value, taxPayer->FName);
    else if (JsonSameName(n, u"nin"))
      JsonReadField(m.Value, taxPayer->FNin);
    else if (JsonSameName(n, u"notes"))
      JsonReadField(m.Value, taxPayer->FNotes);
    else if (JsonSameName(n, u"refreshToken"))
      JsonReadField(m.Value, taxPayer->FRefreshToken);
  }
  return taxPayer;
}

// Every field is written, so the order here is also the member order of any saved taxpayer file.
QString TJson_TaxPayer::ToJsonString() const {
  TJsonValue o = TJsonValue::Object();
  JsonWriteField(o, u"accessToken", FAccessToken);
  JsonWriteField(o, u"active", FActive);
  JsonWriteField(o, u"address", FAddress);
  JsonWriteField(o, u"agentGUID", FAgentGUID);
  JsonWriteField(o, u"name", FName);
  JsonWriteField(o, u"nin", FNin);
  JsonWriteField(o, u"notes", FNotes);
  JsonWriteField(o, u"refreshToken", FRefreshToken);
  return o.ToJsonString();
}
