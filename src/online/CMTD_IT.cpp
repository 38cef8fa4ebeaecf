/*
 * Wraps HMRC's Income Tax self-assessment reads and the sandbox test-user creation as single
 * MTD_Execute calls. Each request builds the value list that MTD_Execute expects: the resource
 * format, the expected status and the report caption, then the kind's own values, which fill the
 * format's %s and the query in order. The Income Tax reads go through ExecuteIT, which counts 404
 * as success and allows a token refresh. CreateTestUser gets an application token and demands 201,
 * after which the public creators copy named members of the JSON answer into their outputs.
 */
#include "online/CMTD_IT.h"

#include "online/CMTD.h"
#include "records/CShared_Json.h"

namespace {

// The receipt headers land in a local and are thrown away. A404IsSuccess is fixed true, so a
// taxpayer with nothing on record gives true with whatever body HMRC sent.
bool ExecuteIT(TMTD_RequestKind AKind, const QStringList &AValues, QString &AAccessToken, QString &ARefreshToken,
               QString &AResponse, int &AStatusCode, bool ASilent) {
  QString headers;
  return MTD_Execute(TMTD_Type::mtdIT, AKind, AValues, AAccessToken, ARefreshToken, AResponse, headers, AStatusCode,
                     true, ASilent, true);
}

// A test-user request on an application token; the answer on success.
bool CreateTestUser(TMTD_Type AMTDType, const QString &AResource, const QString &ACaption, const QString &ABody,
                    QString &AResponse) {
  // HMRC refuses a request without a token itself, and says why; so the request goes out anyway.
  QString accessToken;
  MTD_ApplicationToken(accessToken);
  QString refreshToken, headers;
  int statusCode = 0;
  // Neither silent nor 404-tolerant: any status but 201 is reported to the user and returns false.
  // The JSON body travels as element 3.
  return MTD_Execute(AMTDType, TMTD_RequestKind::mtdrkCreateTestUser,
                     {AResource, QStringLiteral("201"), ACaption, ABody}, accessToken, refreshToken, AResponse,
                     headers, statusCode, false, false, true);
}

} // namespace

// The tokens arrive by value, so a refresh inside MTD_Execute renews only these copies. The
// caller's strings keep the old pair, and the new pair reaches only the store.
bool MTD_IT_ListAllBusinesses(QString AAccessToken, QString ARefreshToken, const QString &ANino, QString &AResponse,
                              int &AStatusCode) {
  // The NINO fills the resource's single %s; for QQ123456C the request goes to
  // /individuals/business/details/QQ123456C/list.
  return ExecuteIT(TMTD_RequestKind::mtdrkITListAllBusinesses,
                   {QStringLiteral("/individuals/business/details/%s/list"), QStringLiteral("200"),
                    QStringLiteral("IT BD Default List All Businesses"), ANino},
                   AAccessToken, ARefreshToken, AResponse, AStatusCode, false);
}

bool MTD_IT_ObligationsFinalDeclaration(QString AAccessToken, QString ARefreshToken, const QString &ANino,
                                        const QString &ATaxYear, const QString &AStatus, QString &AResponse,
                                        int &AStatusCode, bool ASilent) {
  // Status comes before tax year in the values. MTD_Execute reads the elements from 3 on by kind,
  // so this order has to match that kind's handling.
  return ExecuteIT(TMTD_RequestKind::mtdrkITObligationsFinalDeclaration,
                   {QStringLiteral("/obligations/details/%s/crystallisation"), QStringLiteral("200"),
                    QStringLiteral("IT Got Obligations Final Declaration"), ANino, AStatus, ATaxYear},
                   AAccessToken, ARefreshToken, AResponse, AStatusCode, ASilent);
}

bool MTD_IT_ObligationsIncomeExpenditure(QString AAccessToken, QString ARefreshToken, const QString &ANino,
                                         const QString &ATypeOfBusiness, const QString &ABusinessId,
                                         const QString &AFromDate, const QString &AToDate, const QString &AStatus,
                                         QString &AResponse, int &AStatusCode) {
  // The business id comes before the type of business here, the reverse of the parameter order;
  // the list order is what the kind reads.
  return ExecuteIT(TMTD_RequestKind::mtdrkITObligationsIncomeExpenditure,
                   {QStringLiteral("/obligations/details/%s/income-and-expenditure"), QStringLiteral("200"),
                    QStringLiteral("IT Got Obligations Income Expenditure"), ANino, ABusinessId, ATypeOfBusiness,
                    AFromDate, AToDate, AStatus},
                   AAccessToken, ARefreshToken, AResponse, AStatusCode, false);
}

bool MTD_IT_ListTaxCalculations(QString AAccessToken, QString ARefreshToken, const QString &ANino,
                                const QString &ATaxYear, const QString &ACalculationType, QString &AResponse,
                                int &AStatusCode) {
  return ExecuteIT(TMTD_RequestKind::mtdrkITListTaxCalculations,
                   {QStringLiteral("/individuals/calculations/%s/self-assessment/%s"), QStringLiteral("200"),
                    QStringLiteral("IT IC List Tax Calculations"), ANino, ACalculationType, ATaxYear},
                   AAccessToken, ARefreshToken, AResponse, AStatusCode, false);
}

bool MTD_IT_CreateTestUser(QString &ANino, QString &AUserFullName, QString &ALine1, QString &ALine2,
                           QString &APostcode, QString &AUserId, QString &APassword) {
  QString response;
  // The early return comes before every assignment, so a failed request leaves all outputs as they
  // were.
  if (!CreateTestUser(TMTD_Type::mtdIT, QStringLiteral("/create-test-user/individuals"),
                      QStringLiteral("Create IT Test User"), QStringLiteral("{\"serviceNames\":[\"mtd-income-tax\"]}"),
                      response))
    return false;
  ANino = JsonValueText(response, QStringLiteral("nino"));
  AUserFullName = JsonValueText(response, QStringLiteral("userFullName"));
  ALine1 = JsonValueText(response, QStringLiteral("individualDetails.address.line1"));
  ALine2 = JsonValueText(response, QStringLiteral("individualDetails.address.line2"));
  APostcode = JsonValueText(response, QStringLiteral("individualDetails.address.postcode"));
  AUserId = JsonValueText(response, QStringLiteral("userId"));
  APassword = JsonValueText(response, QStringLiteral("password"));
  return true;
}

bool MTD_VAT_CreateTestUser(QString &AVrn, QString &AName, QString &ALine1, QString &ALine2, QString &ALine3,
                            QString &APostcode, QString &AUserId, QString &APassword) {
  QString response;
  // Organisations rather than individuals, and the VAT service, so the answer has a vrn and
  // organisation details with a third address line.
  if (!CreateTestUser(TMTD_Type::mtdVAT, QStringLiteral("/create-test-user/organisations"),
                      QStringLiteral("Create VAT Test User"), QStringLiteral("{\"serviceNames\":[\"mtd-vat\"]}"),
                      response))
    return false;
  AVrn = JsonValueText(response, QStringLiteral("vrn"));
  AName = JsonValueText(response, QStringLiteral("organisationDetails.name"));
  ALine1 = JsonValueText(response, QStringLiteral("organisationDetails.address.line1"));
  ALine2 = JsonValueText(response, QStringLiteral("organisationDetails.address.line2"));
  ALine3 = JsonValueText(response, QStringLiteral("organisationDetails.address.line3"));
  APostcode = JsonValueText(response, QStringLiteral("organisationDetails.address.postcode"));
  AUserId = JsonValueText(response, QStringLiteral("userId"));
  APassword = JsonValueText(response, QStringLiteral("password"));
  return true;
}
