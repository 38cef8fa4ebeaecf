#pragma once
// One function per HMRC VAT endpoint, each a thin caller of MTD_Execute under the VAT service with
// the token refresh allowed. Tokens are passed by value: a pair renewed on the way is stored
// through DataIO by MTD_Execute and reaches the caller only from there. Failures are reported by
// MTD_Execute (except for a silent open-obligations call); a failure to reach HMRC raises.
//
// VAT registration numbers, charge references and period keys are sent percent-encoded in their
// path segment (a period key #001 travels as %23001).

#include "records/CShared_Types.h"

#include <QDate>
#include <QString>

// The members of a VAT return that hold boxes 1 to 9, in box order (the submitted body and the
// viewed answer use the same names).
extern const char *const VATReturnBoxMembers[9];

bool MTD_VAT_ViewReturn(QString AAccessToken, QString ARefreshToken, const QString &AVrn, const QString &APeriodKey,
                        QString &AResponse);

// The application-restricted VAT-number checks. They first get an application token; without one
// they return False at once, touching nothing. On True the outputs are filled from the answer.
// ANotFound, when given, is set on False: True only when HMRC answered 404 (it does not know the
// number); any other refusal is no verdict on the number.
bool MTD_VAT_CheckVrnSimple(const QString &AVrn, QString &AName, QString &ALine1, QString &ALine2, QString &ALine3,
                            QString &APostcode, QString &ACountryCode, QString &AProcessingDate, bool A404IsSuccess,
                            bool *ANotFound = nullptr);
// On False after a request, ANotFound tells whether HMRC answered 404.
bool MTD_VAT_CheckVrnVerified(const QString &AVrn, const QString &ARequesterVrn, QString &AName, QString &ALine1,
                              QString &ALine2, QString &ALine3, QString &APostcode, QString &ACountryCode,
                              QString &AConsultationNumber, QString &AProcessingDate, bool &ANotFound,
                              bool A404IsSuccess);
// The target's name and address and the processing date of a VAT-number check's answer.
void MTD_ParseVrnTarget(const QString &AJson, QString &AName, QString &ALine1, QString &ALine2, QString &ALine3,
                        QString &APostcode, QString &ACountryCode, QString &AProcessingDate);

bool MTD_VAT_FinancialDetails(QString AAccessToken, QString ARefreshToken, const QString &AVrn,
                              const QString &AChargeReference, QString &AResponse, int &AStatusCode);
// A 404 means nothing in the range: True, with HMRC's 404 text in AResponse.
bool MTD_VAT_FulfilledObligations(QString AAccessToken, QString ARefreshToken, const QString &AVrn, TDateTime AFrom,
                                  TDateTime ATo, QString &AResponse, int &AStatusCode);
// The liabilities and payments window made one that HMRC accepts: a from on 29 February becomes
// 1 March (a year from it would otherwise end a day early), a to after AToday becomes AToday, a
// from before 6 April 2016 (where HMRC's records begin) becomes that day, and the window is never
// longer than a year less a day.
void MTD_VAT_AccountWindow(QDate &AFrom, QDate &ATo, const QDate &AToday);
// These two send the window of MTD_VAT_AccountWindow for today.
bool MTD_VAT_Liabilities(QString AAccessToken, QString ARefreshToken, const QString &AVrn, TDateTime AFrom,
                         TDateTime ATo, QString &AResponse, int &AStatusCode);
bool MTD_VAT_OpenObligations(QString AAccessToken, QString ARefreshToken, const QString &AVrn, TDateTime AFrom,
                             TDateTime ATo, QString &AResponse, int &AStatusCode, bool ASilent);
bool MTD_VAT_Payments(QString AAccessToken, QString ARefreshToken, const QString &AVrn, TDateTime AFrom, TDateTime ATo,
                      QString &AResponse, int &AStatusCode);
bool MTD_VAT_Penalties(QString AAccessToken, QString ARefreshToken, const QString &AVrn, QString &AResponse,
                       int &AStatusCode);

// Submits a return; the nine amounts are the texts of boxes 1 to 9 as shown ("£1,234.56"). On
// success (201) the receipt (id and timestamp from the answer's headers, the rest from its body)
// is added to DataIO's current business, which the caller saves. Raises, sending nothing, when an
// amount is not a number.
bool MTD_VAT_SubmitReturn(QString AAccessToken, QString ARefreshToken, const QString &AVrn, const QString &APeriodKey,
                          const QString &AVatDueSales, const QString &AVatDueAcquisitions, const QString &ATotalVatDue,
                          const QString &AVatReclaimedCurrPeriod, const QString &ANetVatDue,
                          const QString &ATotalValueSalesExVAT, const QString &ATotalValuePurchasesExVAT,
                          const QString &ATotalValueGoodsSuppliedExVAT, const QString &ATotalAcquisitionsExVAT,
                          QString &AReceiptId, QString &AReceiptTimestamp, QString &AProcessingDate,
                          QString &APaymentIndicator, QString &AFormBundleNumber, QString &AChargeRefNumber);
// The return's JSON body: the period key as a JSON string, each amount reduced to its digits, "-"
// and "." and written as a bare number, "finalised": true. Raises EVornalkError naming the box
// when an amount is then not a plain decimal number.
QString MTD_VAT_ReturnBody(const QString &APeriodKey, const QString &AVatDueSales, const QString &AVatDueAcquisitions,
                           const QString &ATotalVatDue, const QString &AVatReclaimedCurrPeriod,
                           const QString &ANetVatDue, const QString &ATotalValueSalesExVAT,
                           const QString &ATotalValuePurchasesExVAT, const QString &ATotalValueGoodsSuppliedExVAT,
                           const QString &ATotalAcquisitionsExVAT);

// True for a text of 9 or 12 characters; otherwise, unless ASilent, the message "The VAT
// registration number is invalid. It must be 9 or 12 digits in length." is shown.
bool MTD_ValidVrn(const QString &AVrn, bool ASilent);
