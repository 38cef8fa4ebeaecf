#pragma once
// HMRC's Income Tax self-assessment requests (the taxpayer's businesses, obligations and tax
// calculations) and the two sandbox requests that create test users. Each is one call of
// MTD_Execute with the token refresh allowed; a renewed token pair is stored through DataIO there.
// The Income Tax requests count HMRC's 404 (nothing found) as success with no data.

#include <QString>

// GET /individuals/business/details/{nino}/list.
bool MTD_IT_ListAllBusinesses(QString AAccessToken, QString ARefreshToken, const QString &ANino, QString &AResponse,
                              int &AStatusCode);
// GET /obligations/details/{nino}/crystallisation, with "taxYear" and "status" only when given.
// ASilent: no message on failure (the connection test).
bool MTD_IT_ObligationsFinalDeclaration(QString AAccessToken, QString ARefreshToken, const QString &ANino,
                                        const QString &ATaxYear, const QString &AStatus, QString &AResponse,
                                        int &AStatusCode, bool ASilent);
// GET /obligations/details/{nino}/income-and-expenditure: "typeOfBusiness" when given, "businessId"
// always, then "fromDate", "toDate" and "status" when given.
bool MTD_IT_ObligationsIncomeExpenditure(QString AAccessToken, QString ARefreshToken, const QString &ANino,
                                         const QString &ATypeOfBusiness, const QString &ABusinessId,
                                         const QString &AFromDate, const QString &AToDate, const QString &AStatus,
                                         QString &AResponse, int &AStatusCode);
// GET /individuals/calculations/{nino}/self-assessment/{taxYear}?calculationType=...
bool MTD_IT_ListTaxCalculations(QString AAccessToken, QString ARefreshToken, const QString &ANino,
                                const QString &ATaxYear, const QString &ACalculationType, QString &AResponse,
                                int &AStatusCode);

// Sandbox test users, on an application token; 201 is the only success. On success the outputs
// are the new user's details, otherwise they are left as they were.
bool MTD_IT_CreateTestUser(QString &ANino, QString &AUserFullName, QString &ALine1, QString &ALine2,
                           QString &APostcode, QString &AUserId, QString &APassword);
bool MTD_VAT_CreateTestUser(QString &AVrn, QString &AName, QString &ALine1, QString &ALine2, QString &ALine3,
                            QString &APostcode, QString &AUserId, QString &APassword);
