#pragma once
// Reading and writing the fields of the stored records. A member sets its field only when it
// holds a value of a fitting kind: a string field takes a string (or the text of a number or a
// Boolean), a Boolean field takes true or false. null and values of other kinds leave the field
// as the constructor set it, as if the member were missing.

#include "records/CShared_Json.h"

inline void JsonReadField(const TJsonValue &AValue, QString &AField) {
  switch (AValue.Kind()) {
  case TJsonKind::jkString:
  case TJsonKind::jkNumber:
  case TJsonKind::jkBoolean:
    AField = AValue.Text();
    break;
  default:
    break;
  }
}

inline void JsonReadField(const TJsonValue &AValue, bool &AField) {
  if (AValue.IsBoolean())
    AField = AValue.AsBoolean();
}

inline void JsonWriteField(TJsonValue &AObject, const char16_t *AName, const QString &AValue) {
  AObject.Add(QString::fromUtf16(AName), TJsonValue::String(AValue));
}

inline void JsonWriteField(TJsonValue &AObject, const char16_t *AName, bool AValue) {
  AObject.Add(QString::fromUtf16(AName), TJsonValue::Boolean(AValue));
}
