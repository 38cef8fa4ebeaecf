#pragma once
// The vendor's small web service: the reference date, the version and update notice, the table of
// help-page addresses, error reports, and the proxy test. Each operation sends one request on a
// fresh module and never raises: a status other than 200, or no answer at all, is shown in the
// "Unhandled REST Error" dialog and the operation returns its default, so that the program goes on.
// With no service address configured (App.ini, section Connection, VendorBaseURL) nothing is sent,
// nothing is shown and every operation returns its default.
//
// The service receives neither fraud-prevention headers nor an Authorization header.

#include "online/CProxySettings.h"
#include "online/CRESTClient.h"
#include "records/CShared_Types.h"

#include <QString>

// One request to the vendor's service: the client carries the service's address, the extra trusted
// certificates of the settings and the stored proxy.
class TWWW_Vornalk {
public:
  // Raises "CSV variable not found." when the stored proxy setting is corrupt (the operations
  // then send nothing rather than go round the proxy). The proxy test puts its own proxy on the
  // client instead of the stored one.
  explicit TWWW_Vornalk(bool AApplyStoredProxy = true);
  TWWW_Vornalk(const TWWW_Vornalk &) = delete;
  TWWW_Vornalk &operator=(const TWWW_Vornalk &) = delete;

  TRESTClient RESTClient;
  TRESTResponse RESTResponse;
  TRESTRequest RESTRequest;
};

// The service's base address: VendorBaseURL of the settings, else the obscured store's entry;
// empty when neither is set.
QString VendorBaseURL();

// Today as the service sees it, without time; the computer's date when there is no usable answer.
TDateTime GetServerDate();

// The newest version, the lowest version that may still run, the forced-update flag ("1") and a
// notice. The outputs are set only on 200; the result is the HTTP status (0 without an answer).
int GetServerNotifications(QString &AVersion, QString &AMinimumVersion, QString &AForceUpdate, QString &ANotification);

// The web-link table as JSON text (link key to address), set only on 200; the result is the HTTP
// status (0 without an answer).
int GetServerUrls(QString &AJson);

// Sends an error report; the result is the service's answer code (1: received), 0 without one.
// The answer code -9 is shown as "General error.".
int SubmitErrorReport(const QString &AErrorOrigin, const QString &AAdditionalInfo, const QString &AWindowsBuild,
                      const QString &AWindowsEdition, const QString &AVersion, const QString &AErrorContent,
                      const QString &AStatusText, const QString &AStatusCode);

// True when the service answers 200 through the given proxy (an empty port keeps the stored
// proxy's port). A failure is shown once in the error dialog and gives False. With no service
// configured, a proxy is tried with one request to HMRC's API address instead: any HTTP answer
// gives True and is reported to the user; no proxy at all is then nothing to test (True, nothing
// sent, nothing reported).
bool TestProxy(const QString &AUserName, const QString &APassword, const QString &AServer, const QString &APort);

// The "Unhandled REST Error" dialog for an answer.
void ShowResponseError(const TRESTResponse &AResponse, const QString &AOrigin);

// A reference-date text to a date: day, month and year in this order, separated by any run of
// characters that are not digits. Raises EConvertError when that does not make a date.
TDateTime ServerDateTextToDate(const QString &AText);
