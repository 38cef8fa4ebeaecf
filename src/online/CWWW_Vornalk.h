#pragma once
// The vendor's small web service: the reference date, the version and update notice, the table of
// help-page addresses, error reports, and the proxy test. Each operation sends one request on a
// fresh module and never raises: a status other than 200, or no answer at all, is shown in the
// "Unhandled REST Error" dialog and the operation returns its default, so that the program goes on.
// With no service address configured (App.ini, section Connection, VendorBaseURL) nothing is sent,
// nothing is shown and every operation returns its default.
//
// The service receives neither fraud-prevention headers nor an Authorization header. Its requests
// give up after 10 seconds without a connection and 20 seconds in all.

#include "online/CProxySettings.h"
#include "online/CRESTClient.h"
#include "records/CShared_Types.h"

#include <QString>

#include <memory>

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

// While one of these lives (the program's start-up), and until the events posted at its end (the
// page it opens) have been handled, a service that could not be reached (no answer at all: the
// connection, TLS or the time-out failed) is not asked again: the start-up's further requests are
// not sent and their operations return their defaults at once, so a silent service costs one error
// and one wait. An answer of any status, an error included, is the service at work: the start-up
// goes on asking it (a failed link table must not hide a critical update). What the user asks for
// (an error report, the proxy test) is always sent. A reference date that cannot be read is shown
// once: the rest of the start-up takes the computer's date without asking again.
class TVendorStartup {
public:
  TVendorStartup();
  ~TVendorStartup();
  TVendorStartup(const TVendorStartup &) = delete;
  TVendorStartup &operator=(const TVendorStartup &) = delete;
};

// The start-up's first questions to the service (the web-link table and the notice), sent in that
// order on a thread of their own as soon as the settings can be read, so that the network's round
// trips pass while the window is built and shown. The reference date is never asked ahead: it is
// asked where the start-up uses it, after the notice's dialogs, however long they stayed open. The
// start-up's operations take these answers at their usual points (waiting under the hourglass for
// one not yet in) and show a failure there, as if they had just sent the request. An operation
// whose request would now differ from the one sent ahead (a setting changed in the meantime) or
// that was not asked ahead waits until the thread is done and sends its own.
//
// The thread keeps to the start-up's rule: it stops when the service could not be reached. It
// shows nothing; errors are shown by the operation that takes the answer.
class TVendorPrefetch {
public:
  // Starts when a service is configured and its request can be made (the settings file is known
  // and the stored proxy readable) and a thread can be made; otherwise the start-up sends its
  // requests itself.
  TVendorPrefetch();
  // Waits for a request under way; answers not taken are dropped.
  ~TVendorPrefetch();
  TVendorPrefetch(const TVendorPrefetch &) = delete;
  TVendorPrefetch &operator=(const TVendorPrefetch &) = delete;

  // Whether the requests are being or were sent ahead.
  bool Started() const;

  struct TState;

private:
  std::unique_ptr<TState> FState;
};

// The service's base address: VendorBaseURL of the settings, else the obscured store's entry;
// empty when neither is set.
QString VendorBaseURL();

// True when a notice demands an update before the program may go on: its forced-update flag is "1",
// or the lowest version that may still run is newer than this one. A version written in a form that
// cannot be read demands nothing.
bool UpdateRequired(const QString &AMinimumVersion, const QString &AForceUpdate);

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
