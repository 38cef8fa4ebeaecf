/*
 * Reads and writes the text of an agent's entity file. FromJsonString starts from a
 * default-constructed agent and overwrites only the fields whose members it finds, and
 * ToJsonString writes all ten fields back in one fixed order. A read followed by a write therefore
 * keeps every known field and drops unknown members.
 */
#include "records/CJson_Agent.h"

#include "records/CJson_Fields.h"
#include "records/CShared_Global.h"

// Every agent gets a fresh GUID here, even one about to be read from JSON. That is how text
// without a "gUID" member still yields an agent that has one.
TJson_Agent::TJson_Agent() : FGUID(NewGUIDString()) {}

std::unique_ptr<TJson_Agent> TJson_Agent::FromJsonString(const QString &AJsonString) {
  std::optional<TJsonValue> root = JsonObjectFromString(AJsonString);
  if (!root)
    return nullptr;
  auto agent = std::make_unique<TJson_Agent>();
  // Members are taken one by one and each match overwrites its field. A name that appears twice
  // leaves the later value, and a member of the wrong kind leaves whatever the field held before
  // it.
  for (const TJsonMember &m : root->Members()) {
    const QString &n = m.Name;
    if (JsonSameName(n, u"accessToken"))
      JsonReadField(m.Value, agent->FAccessToken);
    else if (JsonSameName(n, u"active"))
      JsonReadField(m.Value, agent->FActive);
    else if (JsonSameName(n, u"address"))
      JsonReadField(m.Value, agent->FAddress);
    else if (JsonSameName(n, u"enrolledIT"))
      JsonReadField(m.Value, agent->FEnrolledIT);
    else if (JsonSameName(n, u"enrolledVAT"))
      JsonReadField(m.Value, agent->FEnrolledVAT);
    else if (JsonSameName(n, u"gUID"))
      JsonReadField(m.Value, agent->FGUID);
    else if (JsonSameName(n, u"name"))
      JsonReadField(m.Value, agent->FName);
    else if (JsonSameName(n, u"notes"))
      JsonReadField(m.Value, agent->FNotes);
    else if (JsonSameName(n, u"refreshToken"))
      JsonReadField(m.Value, agent->FRefreshToken);
    else if (JsonSameName(n, u"vrn"))
      JsonReadField(m.Value, agent->FVrn);
  }
  return agent;
}

// Every field is written, including empty strings and false, so a reader of this text always finds
// all ten members.
QString TJson_Agent::ToJsonString() const {
  TJsonValue o = TJsonValue::Object();
  JsonWriteField(o, u"accessToken", FAccessToken);
  JsonWriteField(o, u"active", FActive);
  JsonWriteField(o, u"address", FAddress);
  JsonWriteField(o, u"enrolledIT", FEnrolledIT);
  JsonWriteField(o, u"enrolledVAT", FEnrolledVAT);
  JsonWriteField(o, u"gUID", FGUID);
  JsonWriteField(o, u"name", FName);
  JsonWriteField(o, u"notes", FNotes);
  JsonWriteField(o, u"refreshToken", FRefreshToken);
  JsonWriteField(o, u"vrn", FVrn);
  return o.ToJsonString();
}
