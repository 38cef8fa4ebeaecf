#pragma once
// A VAT-registered business, as stored in its entity file, with where each VAT box is found in a
// workbook and the receipts of the returns it submitted.

#include <QString>
#include <memory>
#include <vector>

class TJsonValue;

// Where the nine boxes are found: sheet and cell of each, in the form the figures reader builds.
class TJson_Business_Excel {
public:
  bool DuplicateSheetNames() const { return FDuplicateSheetNames; }
  void SetDuplicateSheetNames(bool AValue) { FDuplicateSheetNames = AValue; }
  const QString &Excel1() const { return FExcel1; }
  void SetExcel1(const QString &AValue) { FExcel1 = AValue; }
  const QString &Excel2() const { return FExcel2; }
  void SetExcel2(const QString &AValue) { FExcel2 = AValue; }
  const QString &Excel3() const { return FExcel3; }
  void SetExcel3(const QString &AValue) { FExcel3 = AValue; }
  const QString &Excel4() const { return FExcel4; }
  void SetExcel4(const QString &AValue) { FExcel4 = AValue; }
  const QString &Excel5() const { return FExcel5; }
  void SetExcel5(const QString &AValue) { FExcel5 = AValue; }
  const QString &Excel6() const { return FExcel6; }
  void SetExcel6(const QString &AValue) { FExcel6 = AValue; }
  const QString &Excel7() const { return FExcel7; }
  void SetExcel7(const QString &AValue) { FExcel7 = AValue; }
  const QString &Excel8() const { return FExcel8; }
  void SetExcel8(const QString &AValue) { FExcel8 = AValue; }
  const QString &Excel9() const { return FExcel9; }
  void SetExcel9(const QString &AValue) { FExcel9 = AValue; }

  void ReadJson(const TJsonValue &AObject);
  TJsonValue ToJson() const;

private:
  bool FDuplicateSheetNames = false;
  QString FExcel1, FExcel2, FExcel3, FExcel4, FExcel5, FExcel6, FExcel7, FExcel8, FExcel9;
};

// The receipt HMRC gave for one submitted return; the values are kept as HMRC sent them.
class TJson_Business_SubmissionReceipt {
public:
  const QString &ChargeRefNumber() const { return FChargeRefNumber; }
  void SetChargeRefNumber(const QString &AValue) { FChargeRefNumber = AValue; }
  const QString &FormBundleNumber() const { return FFormBundleNumber; }
  void SetFormBundleNumber(const QString &AValue) { FFormBundleNumber = AValue; }
  const QString &PaymentIndicator() const { return FPaymentIndicator; }
  void SetPaymentIndicator(const QString &AValue) { FPaymentIndicator = AValue; }
  const QString &PeriodKey() const { return FPeriodKey; }
  void SetPeriodKey(const QString &AValue) { FPeriodKey = AValue; }
  const QString &ProcessingDate() const { return FProcessingDate; }
  void SetProcessingDate(const QString &AValue) { FProcessingDate = AValue; }
  const QString &ReceiptID() const { return FReceiptID; }
  void SetReceiptID(const QString &AValue) { FReceiptID = AValue; }
  const QString &ReceiptTimeStamp() const { return FReceiptTimeStamp; }
  void SetReceiptTimeStamp(const QString &AValue) { FReceiptTimeStamp = AValue; }

  void ReadJson(const TJsonValue &AObject);
  TJsonValue ToJson() const;

private:
  QString FChargeRefNumber;
  QString FFormBundleNumber;
  QString FPaymentIndicator;
  QString FPeriodKey;
  QString FProcessingDate;
  QString FReceiptID;
  QString FReceiptTimeStamp;
};

class TJson_Business {
public:
  // A new business: active, every box empty, no receipts.
  TJson_Business() = default;

  // The business read from JSON text, by the rules of TJson_Agent::FromJsonString. An "excel"
  // member replaces the boxes with those it holds; a "submissionReceipts" array replaces the
  // receipts, in array order.
  static std::unique_ptr<TJson_Business> FromJsonString(const QString &AJsonString);
  QString ToJsonString() const;

  // Appends a receipt holding the seven values; the caller saves the business afterwards.
  void AddSubmissionReceipt(const QString &AChargeRefNumber, const QString &AFormBundleNumber,
                            const QString &APaymentIndicator, const QString &APeriodKey,
                            const QString &AProcessingDate, const QString &AReceiptID,
                            const QString &AReceiptTimeStamp);

  const QString &AccessToken() const { return FAccessToken; }
  void SetAccessToken(const QString &AValue) { FAccessToken = AValue; }
  bool Active() const { return FActive; }
  void SetActive(bool AValue) { FActive = AValue; }
  const QString &Address() const { return FAddress; }
  void SetAddress(const QString &AValue) { FAddress = AValue; }
  const QString &AgentGUID() const { return FAgentGUID; }
  void SetAgentGUID(const QString &AValue) { FAgentGUID = AValue; }
  const QString &ConsultationNumber() const { return FConsultationNumber; }
  void SetConsultationNumber(const QString &AValue) { FConsultationNumber = AValue; }
  TJson_Business_Excel &Excel() { return FExcel; }
  const TJson_Business_Excel &Excel() const { return FExcel; }
  const QString &Name() const { return FName; }
  void SetName(const QString &AValue) { FName = AValue; }
  const QString &Notes() const { return FNotes; }
  void SetNotes(const QString &AValue) { FNotes = AValue; }
  const QString &RefreshToken() const { return FRefreshToken; }
  void SetRefreshToken(const QString &AValue) { FRefreshToken = AValue; }
  // Oldest first.
  const std::vector<TJson_Business_SubmissionReceipt> &SubmissionReceipts() const { return FSubmissionReceipts; }
  const QString &Vrn() const { return FVrn; }
  void SetVrn(const QString &AValue) { FVrn = AValue; }

private:
  QString FAccessToken;
  bool FActive = true;
  QString FAddress;
  QString FAgentGUID;
  QString FConsultationNumber;
  TJson_Business_Excel FExcel;
  QString FName;
  QString FNotes;
  QString FRefreshToken;
  std::vector<TJson_Business_SubmissionReceipt> FSubmissionReceipts;
  QString FVrn;
};
