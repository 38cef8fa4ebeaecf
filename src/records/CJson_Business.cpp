/*
 * Converts a business and its two nested parts, the box locations and the submission receipts, to
 * and from JSON text. The parts read themselves from an already parsed object through ReadJson and
 * build their own object through ToJson, and the business calls both from FromJsonString and
 * ToJsonString. Reading only ever sets the fields of members it recognises. Writing always emits
 * every member, including an "excel" object and a "submissionReceipts" array even when these are
 * empty.
 */
#include "records/CJson_Business.h"

#include "records/CJson_Fields.h"

void TJson_Business_Excel::ReadJson(const TJsonValue &AObject) {
  // The pointer table maps a box number to its field: member "excel3" gives digit '3', index '3' -
  // '1' = 2, and so FExcel3.
  QString *const boxes[9] = {&FExcel1, &FExcel2, &FExcel3, &FExcel4, &FExcel5,
                             &FExcel6, &FExcel7, &FExcel8, &FExcel9};
  // A box member must be exactly six characters, start with "excel" as matched by JsonSameName,
  // and end in a digit from 1 to 9. "excel0" and "excel10" therefore set nothing.
  for (const TJsonMember &m : AObject.Members()) {
    const QString &n = m.Name;
    // The continue stops this member from also being tried as a box name.
    if (JsonSameName(n, u"duplicateSheetNames")) {
      JsonReadField(m.Value, FDuplicateSheetNames);
      continue;
    }
    // "excel1" to "excel9"
    if (n.size() == 6 && JsonSameName(QStringView(n).left(5), u"excel") && n[5] >= u'1' && n[5] <= u'9')
      JsonReadField(m.Value, *boxes[n[5].unicode() - u'1']);
  }
}

// All nine boxes are written under their fixed names, so ReadJson can read back every one of them.
TJsonValue TJson_Business_Excel::ToJson() const {
  TJsonValue o = TJsonValue::Object();
  JsonWriteField(o, u"duplicateSheetNames", FDuplicateSheetNames);
  JsonWriteField(o, u"excel1", FExcel1);
  JsonWriteField(o, u"excel2", FExcel2);
  JsonWriteField(o, u"excel3", FExcel3);
  JsonWriteField(o, u"excel4", FExcel4);
  JsonWriteField(o, u"excel5", FExcel5);
  JsonWriteField(o, u"excel6", FExcel6);
  JsonWriteField(o, u"excel7", FExcel7);
  JsonWriteField(o, u"excel8", FExcel8);
  JsonWriteField(o, u"excel9", FExcel9);
  return o;
}

// Only matching members are assigned. FromJsonString calls this on a freshly appended receipt, so
// unmatched fields stay empty.
void TJson_Business_SubmissionReceipt::ReadJson(const TJsonValue &AObject) {
  for (const TJsonMember &m : AObject.Members()) {
    const QString &n = m.Name;
    if (JsonSameName(n, u"chargeRefNumber"))
      JsonReadField(m.Value, FChargeRefNumber);
    else if (JsonSameName(n, u"formBundleNumber"))
      JsonReadField(m.Value, FFormBundleNumber);
    else if (JsonSameName(n, u"paymentIndicator"))
      JsonReadField(m.Value, FPaymentIndicator);
    else if (JsonSameName(n, u"periodKey"))
      JsonReadField(m.Value, FPeriodKey);
    else if (JsonSameName(n, u"processingDate"))
      JsonReadField(m.Value, FProcessingDate);
    else if (JsonSameName(n, u"receiptID"))
      JsonReadField(m.Value, FReceiptID);
    else if (JsonSameName(n, u"receiptTimeStamp"))
      JsonReadField(m.Value, FReceiptTimeStamp);
  }
}

TJsonValue TJson_Business_SubmissionReceipt::ToJson() const {
  TJsonValue o = TJsonValue::Object();
  JsonWriteField(o, u"chargeRefNumber", FChargeRefNumber);
  JsonWriteField(o, u"formBundleNumber", FFormBundleNumber);
  JsonWriteField(o, u"paymentIndicator", FPaymentIndicator);
  JsonWriteField(o, u"periodKey", FPeriodKey);
  JsonWriteField(o, u"processingDate", FProcessingDate);
  JsonWriteField(o, u"receiptID", FReceiptID);
  JsonWriteField(o, u"receiptTimeStamp", FReceiptTimeStamp);
  return o;
}

// The same read pattern as the agent and taxpayer records is used here, with two nested members
// handled by their own ReadJson.
std::unique_ptr<TJson_Business> TJson_Business::FromJsonString(const QString &AJsonString) {
  std::optional<TJsonValue> root = JsonObjectFromString(AJsonString);
  if (!root)
    return nullptr;
  auto business = std::make_unique<TJson_Business>();
  for (const TJsonMember &m : root->Members()) {
    const QString &n = m.Name;
    if (JsonSameName(n, u"accessToken"))
      JsonReadField(m.Value, business->FAccessToken);
    else if (JsonSameName(n, u"active"))
      JsonReadField(m.Value, business->FActive);
    else if (JsonSameName(n, u"address"))
      JsonReadField(m.Value, business->FAddress);
    else if (JsonSameName(n, u"agentGUID"))
      JsonReadField(m.Value, business->FAgentGUID);
    else if (JsonSameName(n, u"consultationNumber"))
      JsonReadField(m.Value, business->FConsultationNumber);
    else if (JsonSameName(n, u"excel")) {
      // Only an object replaces the boxes, and any other kind leaves the defaults. Resetting to a
      // fresh TJson_Business_Excel first means that boxes absent from this object end up empty
      // rather than keeping earlier values. This matters if "excel" appears twice: the last
      // occurrence wins completely.
      if (m.Value.IsObject()) {
        business->FExcel = TJson_Business_Excel();
        business->FExcel.ReadJson(m.Value);
      }
    } else if (JsonSameName(n, u"name"))
      JsonReadField(m.Value, business->FName);
    else if (JsonSameName(n, u"notes"))
      JsonReadField(m.Value, business->FNotes);
    else if (JsonSameName(n, u"refreshToken"))
      JsonReadField(m.Value, business->FRefreshToken);
    else if (JsonSameName(n, u"submissionReceipts")) {
      // A non-array value leaves the receipts untouched. An array clears them first, so a repeated
      // member does not add to an earlier list.
      if (m.Value.IsArray()) {
        business->FSubmissionReceipts.clear();
        // The reservation counts every item, including items that are not objects and are skipped
        // below, so it can be larger than the final size.
        business->FSubmissionReceipts.reserve(m.Value.Items().size());
        for (const TJsonValue &item : m.Value.Items()) {
          if (!item.IsObject())
            continue;
          business->FSubmissionReceipts.emplace_back();
          business->FSubmissionReceipts.back().ReadJson(item);
        }
      }
    } else if (JsonSameName(n, u"vrn"))
      JsonReadField(m.Value, business->FVrn);
  }
  return business;
}

QString TJson_Business::ToJsonString() const {
  TJsonValue o = TJsonValue::Object();
  JsonWriteField(o, u"accessToken", FAccessToken);
  JsonWriteField(o, u"active", FActive);
  JsonWriteField(o, u"address", FAddress);
  JsonWriteField(o, u"agentGUID", FAgentGUID);
  JsonWriteField(o, u"consultationNumber", FConsultationNumber);
  // The boxes are always written as a nested object, even when every box is empty.
  o.Add(QStringLiteral("excel"), FExcel.ToJson());
  JsonWriteField(o, u"name", FName);
  JsonWriteField(o, u"notes", FNotes);
  JsonWriteField(o, u"refreshToken", FRefreshToken);
  // Add returns a reference to the stored array, so the receipts are appended in place, in vector
  // order. With no receipts, an empty array is written.
  TJsonValue &receipts = o.Add(QStringLiteral("submissionReceipts"), TJsonValue::Array());
  for (const TJson_Business_SubmissionReceipt &r : FSubmissionReceipts)
    receipts.Append(r.ToJson());
  JsonWriteField(o, u"vrn", FVrn);
  return o.ToJsonString();
}

// The receipt goes after all existing ones, including any read from the file. Nothing here checks
// for a duplicate receipt ID.
void TJson_Business::AddSubmissionReceipt(const QString &AChargeRefNumber, const QString &AFormBundleNumber,
                                          const QString &APaymentIndicator, const QString &APeriodKey,
                                          const QString &AProcessingDate, const QString &AReceiptID,
                                          const QString &AReceiptTimeStamp) {
  TJson_Business_SubmissionReceipt r;
  r.SetChargeRefNumber(AChargeRefNumber);
  r.SetFormBundleNumber(AFormBundleNumber);
  r.SetPaymentIndicator(APaymentIndicator);
  r.SetPeriodKey(APeriodKey);
  r.SetProcessingDate(AProcessingDate);
  r.SetReceiptID(AReceiptID);
  r.SetReceiptTimeStamp(AReceiptTimeStamp);
  FSubmissionReceipts.push_back(std::move(r));
}
