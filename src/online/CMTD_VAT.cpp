/*
 * Builds each VAT request as a list of values (a path pattern, the expected status, a caption,
 * then the values for the path) and passes it to MTD_Execute through the one helper Request, so
 * every endpoint shares the same service, final flag and error reporting. Date-range calls go
 * through DateRange, and the liabilities and payments calls first pass their dates through
 * MTD_VAT_AccountWindow. The VAT-number checks fetch an application token themselves and read the
 * answer with JsonText. A submission builds its body with MTD_VAT_ReturnBody, which raises before
 * anything is sent, and files the receipt with DataIO's current business.
 */
#include "online/CMTD_VAT.h"

#include "online/CMTD.h"
#include "records/CDataIO.h"
#include "records/CGlobal.h"
#include "records/CShared_Json.h"
#include "records/CUserInterface.h"

#include <QRegularExpression>

namespace {

// The success status of every call here except a submission, which expects 201.
const QString Expected200 = QStringLiteral("200");

// Every endpoint goes through here, so the VAT service and the final true argument to MTD_Execute
// are fixed in one place; AValues is forwarded as it is, and AHeaders receives the answer's
// headers.
bool Request(TMTD_RequestKind AKind, const QStringList &AValues, QString &AAccessToken, QString &ARefreshToken,
             QString &AResponse, QString &AHeaders, int &AStatusCode, bool A404IsSuccess, bool ASilent) {
  return MTD_Execute(TMTD_Type::mtdVAT, AKind, AValues, AAccessToken, ARefreshToken, AResponse, AHeaders, AStatusCode,
                     A404IsSuccess, ASilent, true);
}

// The path's placeholders take the VRN, the from and to dates as ISO text and, only when AStatus
// is not empty, the obligation status; liabilities and payments pass an empty status, so their
// three-placeholder paths get exactly three values. A 404 always counts as success here, and the
// answer's headers are discarded.
bool DateRange(TMTD_RequestKind AKind, const QString &AFormat, const QString &ACaption, QString &AAccessToken,
               QString &ARefreshToken, const QString &AVrn, TDateTime AFrom, TDateTime ATo, const QString &AStatus,
               QString &AResponse, int &AStatusCode, bool ASilent) {
  QStringList values{AFormat, Expected200, ACaption, AVrn, MTD_DateToISO(AFrom), MTD_DateToISO(ATo)};
  if (!AStatus.isEmpty())
    values << AStatus;
  QString headers;
  return Request(AKind, values, AAccessToken, ARefreshToken, AResponse, headers, AStatusCode, true, ASilent);
}

// Box N's amount as a bare JSON number.
QString AmountJson(int ABox, const QString &AText) {
  // Accepts an optional leading minus, at least one digit and an optional fraction of at least one
  // digit: "1234.56" and "-0.50" pass, while "", "1.", ".5" and "1-2" raise. The match is made on
  // NumericChars' result, but the message quotes the text as given.
  static const QRegularExpression plain(QStringLiteral("^-?[0-9]+(\\.[0-9]+)?$"));
  const QString number = NumericChars(AText);
  if (!plain.match(number).hasMatch())
    throw EVornalkError(QStringLiteral("The figure of box %1 is not a number: \"%2\".").arg(ABox).arg(AText));
  // The checked text goes into the body unchanged, so "1234.50" is sent with its trailing zero.
  return number;
}

// Yields an empty text for every failure alike (unparsable JSON, a non-object root, a missing path
// or a JSON null), so callers cannot tell an absent member from an empty one.
QString JsonText(const QString &AJson, const QString &APath) {
  // A VAT-number answer that is not an object has no members to read.
  const std::optional<TJsonValue> root = JsonParse(AJson);
  if (!root || !root->IsObject())
    return {};
  const TJsonValue *value = JsonFindValue(&*root, APath);
  return value && !value->IsNull() ? value->Text() : QString();
}

} // namespace

// Index i holds the member of box i + 1; MTD_VAT_ReturnBody pairs it with the i-th amount, so this
// order must match that function's parameter order.
const char *const VATReturnBoxMembers[9] = {"vatDueSales",
                                            "vatDueAcquisitions",
                                            "totalVatDue",
                                            "vatReclaimedCurrPeriod",
                                            "netVatDue",
                                            "totalValueSalesExVAT",
                                            "totalValuePurchasesExVAT",
                                            "totalValueGoodsSuppliedExVAT",
                                            "totalAcquisitionsExVAT"};

// A 404 is a failure here and the call is not silent; the status and headers are dropped, so the
// caller has only the Boolean and AResponse.
bool MTD_VAT_ViewReturn(QString AAccessToken, QString ARefreshToken, const QString &AVrn, const QString &APeriodKey,
                        QString &AResponse) {
  QString headers;
  int status = 0;
  return Request(TMTD_RequestKind::mtdrkVATViewReturn,
                 {QStringLiteral("/organisations/vat/%s/returns/%s"), Expected200,
                  QStringLiteral("View VAT Return Submission"), AVrn, APeriodKey},
                 AAccessToken, ARefreshToken, AResponse, headers, status, false, false);
}

void MTD_ParseVrnTarget(const QString &AJson, QString &AName, QString &ALine1, QString &ALine2, QString &ALine3,
                        QString &APostcode, QString &ACountryCode, QString &AProcessingDate) {
  AName = JsonText(AJson, QStringLiteral("target.name"));
  ALine1 = JsonText(AJson, QStringLiteral("target.address.line1"));
  ALine2 = JsonText(AJson, QStringLiteral("target.address.line2"));
  ALine3 = JsonText(AJson, QStringLiteral("target.address.line3"));
  APostcode = JsonText(AJson, QStringLiteral("target.address.postcode"));
  ACountryCode = JsonText(AJson, QStringLiteral("target.address.countryCode"));
  AProcessingDate = JsonText(AJson, QStringLiteral("processingDate"));
}

bool MTD_VAT_CheckVrnSimple(const QString &AVrn, QString &AName, QString &ALine1, QString &ALine2, QString &ALine3,
                            QString &APostcode, QString &ACountryCode, QString &AProcessingDate, bool A404IsSuccess,
                            bool *ANotFound) {
  // Cleared first, so the early return without a token also leaves a definite False.
  if (ANotFound)
    *ANotFound = false;
  QString token;
  // The check is made with an application token rather than a user's pair; an empty result means
  // none could be had.
  MTD_ApplicationToken(token);
  if (token.isEmpty())
    return false;
  // An application token comes with no refresh token, so an empty one is passed.
  QString refresh, response, headers;
  int status = 0;
  const bool result = Request(TMTD_RequestKind::mtdrkVATCheckVrnSimple,
                              {QStringLiteral("/organisations/vat/check-vat-number/lookup/%s"), Expected200,
                               QStringLiteral("Check Vrn Simple"), AVrn},
                              token, refresh, response, headers, status, A404IsSuccess, false);
  // When a 404 is reported as success, the text parsed is HMRC's error answer, and the members it
  // lacks come back empty. On failure ANotFound is set from the status alone.
  if (result)
    MTD_ParseVrnTarget(response, AName, ALine1, ALine2, ALine3, APostcode, ACountryCode, AProcessingDate);
  else if (ANotFound)
    *ANotFound = status == 404;
  return result;
}

bool MTD_VAT_CheckVrnVerified(const QString &AVrn, const QString &ARequesterVrn, QString &AName, QString &ALine1,
                              QString &ALine2, QString &ALine3, QString &APostcode, QString &ACountryCode,
                              QString &AConsultationNumber, QString &AProcessingDate, bool &ANotFound,
                              bool A404IsSuccess) {
  QString token;
  MTD_ApplicationToken(token);
  // Unlike the simple check, this early return leaves ANotFound as the caller set it.
  if (token.isEmpty())
    return false;
  QString refresh, response, headers;
  int status = 0;
  const bool result = Request(TMTD_RequestKind::mtdrkVATCheckVrnVerified,
                              {QStringLiteral("/organisations/vat/check-vat-number/lookup/%s/%s"), Expected200,
                               QStringLiteral("Check Vrn Verified"), AVrn, ARequesterVrn},
                              token, refresh, response, headers, status, A404IsSuccess, false);
  if (result) {
    MTD_ParseVrnTarget(response, AName, ALine1, ALine2, ALine3, APostcode, ACountryCode, AProcessingDate);
    // Read only by this check; the simple check never looks for it.
    AConsultationNumber = JsonText(response, QStringLiteral("consultationNumber"));
  } else {
    // Any status other than 404, including the initial 0 when none was set, gives False.
    ANotFound = status == 404;
  }
  return result;
}

// The caller receives the status code; a 404 is a failure here.
bool MTD_VAT_FinancialDetails(QString AAccessToken, QString ARefreshToken, const QString &AVrn,
                              const QString &AChargeReference, QString &AResponse, int &AStatusCode) {
  QString headers;
  return Request(TMTD_RequestKind::mtdrkVATFinancialDetails,
                 {QStringLiteral("/organisations/vat/%s/financial-details/%s"), Expected200,
                  QStringLiteral("VAT Financial Details"), AVrn, AChargeReference},
                 AAccessToken, ARefreshToken, AResponse, headers, AStatusCode, false, false);
}

// Status "F" fills the fourth placeholder; the dates are sent as given, without the account-window
// adjustment.
bool MTD_VAT_FulfilledObligations(QString AAccessToken, QString ARefreshToken, const QString &AVrn, TDateTime AFrom,
                                  TDateTime ATo, QString &AResponse, int &AStatusCode) {
  return DateRange(TMTD_RequestKind::mtdrkVATFulfilledObligations,
                   QStringLiteral("/organisations/vat/%s/obligations?from=%s&to=%s&status=%s"),
                   QStringLiteral("VAT Fulfilled Obligations"), AAccessToken, ARefreshToken, AVrn, AFrom, ATo,
                   QStringLiteral("F"), AResponse, AStatusCode, false);
}

// Clamping runs in a fixed order: the to first, then the from's floor and leap-day shift, then the
// one-year cap. With AToday 15 June 2024, a from of 1 January 2015 and a to of 31 December 2024,
// the to becomes 15 June 2024 and the from becomes 6 April 2016; since 5 April 2017 (a year less a
// day on) is before the to, the from becomes 16 June 2023.
void MTD_VAT_AccountWindow(QDate &AFrom, QDate &ATo, const QDate &AToday) {
  static const QDate firstDay(2016, 4, 6);
  if (ATo > AToday)
    ATo = AToday;
  if (AFrom < firstDay)
    AFrom = firstDay;
  // From 29 February, a year on is 28 February: HMRC reads "from plus a year less a day" as the
  // 27th and refuses a to on the 28th.
  if (AFrom.month() == 2 && AFrom.day() == 29)
    AFrom = AFrom.addDays(1);
  // A window longer than a year less a day keeps its to and moves its from, so the earliest part
  // of the range is dropped.
  if (AFrom.addYears(1).addDays(-1) < ATo) {
    AFrom = ATo.addYears(-1).addDays(1);
    // Counting back can land on 29 February again: a to of 28 February 2025 gives 29 February
    // 2024, which becomes 1 March 2024.
    if (AFrom.month() == 2 && AFrom.day() == 29)
      AFrom = AFrom.addDays(1);
  }
}

namespace {
// Converts to QDate, applies the window with the local current date as today, and writes both
// dates back into the caller's by-value copies before they are sent.
void AccountWindow(TDateTime &AFrom, TDateTime &ATo) {
  QDate from = DateTimeToQDate(AFrom), to = DateTimeToQDate(ATo);
  MTD_VAT_AccountWindow(from, to, QDate::currentDate());
  AFrom = DateTimeFromQDate(from);
  ATo = DateTimeFromQDate(to);
}
} // namespace

bool MTD_VAT_Liabilities(QString AAccessToken, QString ARefreshToken, const QString &AVrn, TDateTime AFrom,
                         TDateTime ATo, QString &AResponse, int &AStatusCode) {
  // Only liabilities and payments adjust the window; the obligations calls send their dates as
  // given.
  AccountWindow(AFrom, ATo);
  return DateRange(TMTD_RequestKind::mtdrkVATLiabilities,
                   QStringLiteral("/organisations/vat/%s/liabilities?from=%s&to=%s"), QStringLiteral("VAT Liabilities"),
                   AAccessToken, ARefreshToken, AVrn, AFrom, ATo, QString(), AResponse, AStatusCode, false);
}

bool MTD_VAT_OpenObligations(QString AAccessToken, QString ARefreshToken, const QString &AVrn, TDateTime AFrom,
                             TDateTime ATo, QString &AResponse, int &AStatusCode, bool ASilent) {
  // Status "O". ASilent is passed through, which makes this the only call here whose failure can
  // go unreported.
  return DateRange(TMTD_RequestKind::mtdrkVATOpenObligations,
                   QStringLiteral("/organisations/vat/%s/obligations?from=%s&to=%s&status=%s"),
                   QStringLiteral("VAT Open Obligations"), AAccessToken, ARefreshToken, AVrn, AFrom, ATo,
                   QStringLiteral("O"), AResponse, AStatusCode, ASilent);
}

bool MTD_VAT_Payments(QString AAccessToken, QString ARefreshToken, const QString &AVrn, TDateTime AFrom, TDateTime ATo,
                      QString &AResponse, int &AStatusCode) {
  AccountWindow(AFrom, ATo);
  return DateRange(TMTD_RequestKind::mtdrkVATPayments, QStringLiteral("/organisations/vat/%s/payments?from=%s&to=%s"),
                   QStringLiteral("VAT Payments"), AAccessToken, ARefreshToken, AVrn, AFrom, ATo, QString(), AResponse,
                   AStatusCode, false);
}

// Only the VRN fills the path; no date range is sent.
bool MTD_VAT_Penalties(QString AAccessToken, QString ARefreshToken, const QString &AVrn, QString &AResponse,
                       int &AStatusCode) {
  QString headers;
  return Request(
      TMTD_RequestKind::mtdrkVATPenalties,
      {QStringLiteral("/organisations/vat/%s/penalties"), Expected200, QStringLiteral("VAT Penalties"), AVrn},
      AAccessToken, ARefreshToken, AResponse, headers, AStatusCode, false, false);
}

// Every amount is checked first, in box order, so the first bad box raises and no partial body is
// built. With a period key A1 and box 1 given as "100.00", the body starts {"periodKey":
// "A1","vatDueSales": 100.00 and ends ,"finalised": true}.
QString MTD_VAT_ReturnBody(const QString &APeriodKey, const QString &AVatDueSales, const QString &AVatDueAcquisitions,
                           const QString &ATotalVatDue, const QString &AVatReclaimedCurrPeriod,
                           const QString &ANetVatDue, const QString &ATotalValueSalesExVAT,
                           const QString &ATotalValuePurchasesExVAT, const QString &ATotalValueGoodsSuppliedExVAT,
                           const QString &ATotalAcquisitionsExVAT) {
  // Joined piece by piece: a placeholder pass over the text would also act on "%" in the key.
  const QString amounts[9] = {AmountJson(1, AVatDueSales),
                              AmountJson(2, AVatDueAcquisitions),
                              AmountJson(3, ATotalVatDue),
                              AmountJson(4, AVatReclaimedCurrPeriod),
                              AmountJson(5, ANetVatDue),
                              AmountJson(6, ATotalValueSalesExVAT),
                              AmountJson(7, ATotalValuePurchasesExVAT),
                              AmountJson(8, ATotalValueGoodsSuppliedExVAT),
                              AmountJson(9, ATotalAcquisitionsExVAT)};
  QString body = QStringLiteral("{\"periodKey\": ") + JsonQuote(APeriodKey);
  for (int i = 0; i < 9; ++i)
    body += QStringLiteral(",\"") + QLatin1String(VATReturnBoxMembers[i]) + QStringLiteral("\": ") + amounts[i];
  return body + QStringLiteral(",\"finalised\": true}");
}

bool MTD_VAT_SubmitReturn(QString AAccessToken, QString ARefreshToken, const QString &AVrn, const QString &APeriodKey,
                          const QString &AVatDueSales, const QString &AVatDueAcquisitions, const QString &ATotalVatDue,
                          const QString &AVatReclaimedCurrPeriod, const QString &ANetVatDue,
                          const QString &ATotalValueSalesExVAT, const QString &ATotalValuePurchasesExVAT,
                          const QString &ATotalValueGoodsSuppliedExVAT, const QString &ATotalAcquisitionsExVAT,
                          QString &AReceiptId, QString &AReceiptTimestamp, QString &AProcessingDate,
                          QString &APaymentIndicator, QString &AFormBundleNumber, QString &AChargeRefNumber) {
  const QString body = MTD_VAT_ReturnBody(
      APeriodKey, AVatDueSales, AVatDueAcquisitions, ATotalVatDue, AVatReclaimedCurrPeriod, ANetVatDue,
      ATotalValueSalesExVAT, ATotalValuePurchasesExVAT, ATotalValueGoodsSuppliedExVAT, ATotalAcquisitionsExVAT);
  QString response, headers;
  int status = 0;
  // The body travels after the VRN in the values, and 201 is the expected status. On failure the
  // receipt outputs keep their previous values.
  if (!Request(TMTD_RequestKind::mtdrkVATSubmitReturn,
               {QStringLiteral("/organisations/vat/%s/returns"), QStringLiteral("201"),
                QStringLiteral("Submit VAT Return"), AVrn, body},
               AAccessToken, ARefreshToken, response, headers, status, false, false))
    return false;
  AReceiptId = MTD_CommaTextValue(headers, QStringLiteral("Receipt-Id"));
  AReceiptTimestamp = MTD_CommaTextValue(headers, QStringLiteral("Receipt-Timestamp"));
  AProcessingDate = MTD_JsonMember(response, QStringLiteral("processingDate"));
  APaymentIndicator = MTD_JsonMember(response, QStringLiteral("paymentIndicator"));
  AFormBundleNumber = MTD_JsonMember(response, QStringLiteral("formBundleNumber"));
  AChargeRefNumber = MTD_JsonMember(response, QStringLiteral("chargeRefNumber"));
  // The outputs are filled even when there is no data store or current business; the receipt is
  // kept only when both exist, and nothing is saved here.
  if (DataIO && DataIO->Business())
    DataIO->Business()->AddSubmissionReceipt(AChargeRefNumber, AFormBundleNumber, APaymentIndicator, APeriodKey,
                                             AProcessingDate, AReceiptId, AReceiptTimestamp);
  return true;
}

bool MTD_ValidVrn(const QString &AVrn, bool ASilent) {
  // Exactly 9 or 12 ASCII digits and nothing else: "123456789" passes, while "GB123456789", "123
  // 456 789" and an empty text fail.
  static const QRegularExpression digits(QStringLiteral("^([0-9]{9}|[0-9]{12})$"));
  if (digits.match(AVrn).hasMatch())
    return true;
  if (!ASilent)
    ShowActiveWindowMessage(
        TGenericInformationDialog_Type::gidtInformation,
        QStringLiteral("The VAT registration number is invalid. It must be 9 or 12 digits in length."),
        QStringLiteral("Invalid VAT Registration Number"));
  return false;
}
