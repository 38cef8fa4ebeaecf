#pragma once
// Every request to HMRC's Making Tax Digital interfaces, the OAuth token requests included, goes
// through MTD_Execute: a fresh request module per call (base address, proxy, fraud-prevention
// headers), the request kind's method, resource, Accept, parameters and body, the relay route when
// it is on, the bearer token, one token refresh when HMRC reports invalid credentials, and one
// report to the user of a failure unless the caller asks for silence.

#include "online/CRESTClient.h"
#include "records/CShared_Types.h"

#include <QString>
#include <QStringList>

// Work against HMRC's sandbox (its address, its client credentials, the "Gov-Test-Scenario"
// headers) and send HMRC requests through the vendor's relay. Set by MTD_Initialise at start-up.
extern bool SandboxMode;
extern bool RelayMode;

enum class TMTD_RequestKind {
  mtdrkApplicationToken,
  mtdrkAuthorisationCode,
  mtdrkRefreshToken,
  mtdrkITListAllBusinesses,
  mtdrkITObligationsFinalDeclaration,
  mtdrkITObligationsIncomeExpenditure,
  mtdrkITListTaxCalculations,
  mtdrkCreateTestUser,
  mtdrkVATCheckVrnSimple,
  mtdrkVATCheckVrnVerified,
  mtdrkVATFinancialDetails,
  mtdrkVATFulfilledObligations,
  mtdrkVATOpenObligations,
  mtdrkVATLiabilities,
  mtdrkVATPayments,
  mtdrkVATPenalties,
  mtdrkVATSubmitReturn,
  mtdrkVATViewReturn
};

// One HMRC request: the client, the request bound to it and the response, made for one call.
class TMTD {
public:
  // Base address (MTD_BaseURL of False), the certificate authorities and proxy of the settings,
  // then the fraud-prevention headers. A stored proxy setting that cannot be read raises: the
  // request is abandoned rather than sent without its proxy.
  TMTD();

  TRESTClient RESTClient;
  TRESTResponse RESTResponse;
  TRESTRequest RESTRequest{RESTClient, RESTResponse};

  // The thirteen fraud-prevention headers, in HMRC's order. The first failure while gathering
  // them ends the collection silently; the headers added so far stay.
  void AddFraudPreventionHeaders();
  // The relay route: the request's full HMRC address travels in the relay parameter and the
  // request goes to the relay resource. Only when RelayMode is on.
  void ApplyRelay();
  // "Authorization: Bearer <token>", for every kind ("Bearer " alone for an empty token).
  void AddAuthorization(const QString &AAccessToken);
};

// See the file comment. AValues: [0] the resource, or its format whose "%s" take later elements in
// order (each one percent-encoded, so callers pass plain values); [1] the expected status ("200",
// "201"); [2] the caption for the error report; [3...] per kind. AHeaders receives
// "X-Correlationid=..,Receipt-Id=..,Receipt-Timestamp=.." as comma text. Returns True when the
// final status is the expected one, or 404 with A404IsSuccess. Raises, leaving the var arguments
// as they were, when no answer could be had (connection, proxy, TLS) or a header value holds a
// line break. After a successful refresh the new pair is stored through DataIO before the
// request is repeated.
bool MTD_Execute(TMTD_Type AMTDType, TMTD_RequestKind AKind, const QStringList &AValues, QString &AAccessToken,
                 QString &ARefreshToken, QString &AResponse, QString &AHeaders, int &AStatusCode, bool A404IsSuccess,
                 bool ASilent, bool AAllowRefresh);

// The relay base address when RelayMode is on and not ADirect; otherwise HMRC's sandbox or
// production API address (App.ini section Connection: SandboxApiBaseURL, ApiBaseURL), with no
// trailing "/".
QString MTD_BaseURL(bool ADirect);

// Where HMRC's sign-in page (/oauth/authorize) is opened: the configured API base address of the
// current mode when App.ini sets one, otherwise HMRC's own sign-in host (production or sandbox).
QString MTD_SignInBaseURL();

// Reads the relay and sandbox switches from the command line (the program's name first): an
// argument is a switch when, less one leading "-" or "/", it equals the switch's name exactly.
void MTD_Initialise(const QStringList &AArguments);

// The OAuth client credentials of the current mode (App.ini section Connection first, then the
// store). Empty when the deployment supplied none.
QString MTD_ClientID();
QString MTD_ClientSecret();

// The device identifier as Gov-Client-Device-ID carries it: the stored 32 hexadecimal digits in
// the canonical UUID form (8-4-4-4-12, lower case). The stored value itself keeps its form.
QString MTD_DeviceIdHeader(const QString &AStoredId);

// Comma text of the values, in order.
QString MTD_JoinCommaText(const QStringList &AValues);
// "yyyy-mm-dd".
QString MTD_DateToISO(TDateTime ADate);
// The value of the first "name=value" line whose name equals AName ignoring case; empty if none.
QString MTD_ListValue(const QStringList &AStrings, const QString &AName);
QString MTD_CommaTextValue(const QString &ACommaText, const QString &AName);

// The text of member AName of a JSON answer; empty when the answer is no JSON object, or the
// member is absent or null.
QString MTD_JsonMember(const QString &AJson, const QString &AName);

// The text as UTF-8, every byte but A-Z, a-z, 0-9, "-", "." and "_" written as "%" and two
// upper-case hexadecimal digits.
QString PercentEncode(const QString &AText);

// ---- OAuth grants ----------------------------------------------------------------------------

// An application token (client-credentials grant) for the application-restricted requests, or
// empty text when none was granted. Used at once, never stored.
void MTD_ApplicationToken(QString &AToken);
// Exchanges an authorisation code pasted by the user for a token pair; the caller stores it.
bool MTD_Authenticate(const QString &ACode, QString &AAccessToken, QString &ARefreshToken);
// True when the token endpoint refused the code or refresh token itself (wrong, used or expired),
// so that signing in again is the answer: 400 with "invalid_grant", or with "invalid_request" and
// a description that names the code or refresh token ("code is invalid"). Other refusals, such as
// a redirect address HMRC does not know for the application, are the deployment's to mend.
bool MTD_GrantRefused(int AStatusCode, const QString &AResponse);
