#include "online/CWWW_Vornalk.h"

#include "online/CMTD.h"
#include "records/CGlobal.h"
#include "records/CObscuredStrings.h"
#include "records/CShared_CSV.h"
#include "records/CShared_Global.h"
#include "records/CShared_INI.h"
#include "records/CShared_Json.h"
#include "records/CUserInterface.h"

#include <QDate>

#include <cerrno>
#include <QRegularExpression>

namespace {
// Resources of the service, by their entries in the obscured store.
enum : int { KEntryBaseURL = 13, KEntryNotifications = 16, KEntryServerDate = 17, KEntryErrorReport = 18,
             KEntryServerUrls = 21 };

TDateTime ComputerDate() { return DateTimeFromQDate(QDate::currentDate()); }

QString Origin(const QString &AOperation) { return QStringLiteral("www %1").arg(AOperation); }

QString Resource(int AEntry) { return ObscuredStrings->Reveal(AEntry); }

struct TField {
  QString Name;
  QString Value;
};

// Sends one request and gives the answer's status, 0 when no request was sent or no answer came.
// A status other than 200 and a failure to get an answer are shown here. AProxy, when given,
// replaces the stored proxy for this request (the proxy test).
int Send(const QString &AOperation, TRESTRequestMethod AMethod, int AResourceEntry, const QList<TField> &AFields,
         TRESTResponse &AAnswer, const TProxySettings *AProxy = nullptr) {
  if (VendorBaseURL().isEmpty())
    return 0;
  TBusyCursor busy;
  try {
    TWWW_Vornalk module(AProxy == nullptr);
    if (AProxy)
      ApplyProxySettings(module.RESTClient, *AProxy);
    module.RESTRequest.Method = AMethod;
    module.RESTRequest.Resource = Resource(AResourceEntry);
    for (const TField &field : AFields)
      module.RESTRequest.AddParameter(field.Name, field.Value);
    module.RESTRequest.Execute();
    AAnswer = module.RESTResponse;
  } catch (const EVornalkError &e) {
    // No answer (connection, name, proxy, TLS, time-out) or a stored proxy that cannot be read:
    // reported like an unexpected answer, with the system's last error code in place of a status,
    // and the operation keeps its default.
    const int systemError = errno;
    ShowUnhandledRESTError(systemError, AOperation, e.message(), Origin(AOperation));
    return 0;
  }
  if (AAnswer.StatusCode != 200)
    ShowResponseError(AAnswer, Origin(AOperation));
  return AAnswer.StatusCode;
}

// The text of a member of the answer; an answer that is not a JSON object has no members.
QString Member(const TRESTResponse &AAnswer, const QString &AName) {
  try {
    return JsonValueText(AAnswer.Content, AName);
  } catch (const EConvertError &) {
    return {};
  }
}
} // namespace

TWWW_Vornalk::TWWW_Vornalk(bool AApplyStoredProxy) : RESTRequest(RESTClient, RESTResponse) {
  RESTClient.BaseURL = VendorBaseURL();
  RESTClient.CACertificates = IniReadString(AppIniFile, QStringLiteral("Connection"), QStringLiteral("CACertificates"), QString(), false);
  if (AApplyStoredProxy)
    ApplyProxySettings(RESTClient);
}

QString VendorBaseURL() {
  QString url = ConnectionSetting(QStringLiteral("VendorBaseURL"), KEntryBaseURL).trimmed();
  while (url.endsWith(QLatin1Char('/')))
    url.chop(1);
  return url;
}

void ShowResponseError(const TRESTResponse &AResponse, const QString &AOrigin) {
  ShowUnhandledRESTError(AResponse.StatusCode, AResponse.StatusText, AResponse.Content, AOrigin);
}

TDateTime ServerDateTextToDate(const QString &AText) {
  static const QRegularExpression KNonDigits(QStringLiteral("[^0-9]+"));
  const QStringList parts = AText.split(KNonDigits, Qt::SkipEmptyParts);
  const auto fail = [&] { return EConvertError(QStringLiteral("'%1' is not a valid date").arg(AText)); };
  if (parts.size() != 3)
    throw fail();
  for (const QString &part : parts)
    if (part.size() > 4)
      throw fail();
  const int day = parts[0].toInt(), month = parts[1].toInt();
  int year = parts[2].toInt();
  if (parts[2].size() <= 2) {
    // A two-digit year lies in the window of fifty years either side of now.
    const int now = QDate::currentDate().year();
    year += (now / 100) * 100;
    if (year < now - 50)
      year += 100;
    else if (year >= now + 50)
      year -= 100;
  }
  const QDate date(year, month, day);
  if (!date.isValid())
    throw fail();
  return DateTimeFromQDate(date);
}

TDateTime GetServerDate() {
  const QString operation = QStringLiteral("Server Date");
  TRESTResponse answer;
  if (Send(operation, TRESTRequestMethod::rmPOST, KEntryServerDate, {}, answer) != 200)
    return ComputerDate();
  const QString text = Member(answer, QStringLiteral("serverDate"));
  if (text.isEmpty())
    return ComputerDate();
  try {
    return ServerDateTextToDate(text);
  } catch (const EConvertError &) {
    // An answer that is not a date must not stop the start-up: shown, and the computer's date used.
    ShowUnhandledRESTError(answer.StatusCode, answer.StatusText, answer.Content, Origin(operation));
    return ComputerDate();
  }
}

int GetServerNotifications(QString &AVersion, QString &AMinimumVersion, QString &AForceUpdate,
                           QString &ANotification) {
  TRESTResponse answer;
  const int status = Send(QStringLiteral("Server Notifications"), TRESTRequestMethod::rmGET, KEntryNotifications, {},
                          answer);
  if (status == 200) {
    AVersion = Member(answer, QStringLiteral("version"));
    AMinimumVersion = Member(answer, QStringLiteral("minimumversion"));
    AForceUpdate = Member(answer, QStringLiteral("forceupdate"));
    ANotification = Member(answer, QStringLiteral("notification"));
  }
  return status;
}

int GetServerUrls(QString &AJson) {
  TRESTResponse answer;
  const int status = Send(QStringLiteral("Server Urls"), TRESTRequestMethod::rmGET, KEntryServerUrls, {}, answer);
  if (status == 200)
    AJson = answer.Content;
  return status;
}

int SubmitErrorReport(const QString &AErrorOrigin, const QString &AAdditionalInfo, const QString &AWindowsBuild,
                      const QString &AWindowsEdition, const QString &AVersion, const QString &AErrorContent,
                      const QString &AStatusText, const QString &AStatusCode) {
  const QList<TField> fields{
      {QStringLiteral("eo"), AErrorOrigin},   {QStringLiteral("hsc"), AStatusCode},
      {QStringLiteral("hsm"), AStatusText},   {QStringLiteral("ecm"), AErrorContent},
      {QStringLiteral("ev"), AVersion},       {QStringLiteral("we"), AWindowsEdition},
      {QStringLiteral("wb"), AWindowsBuild},  {QStringLiteral("ai"), AAdditionalInfo.left(200)},
  };
  TRESTResponse answer;
  if (Send(QStringLiteral("Submit Error Report"), TRESTRequestMethod::rmPOST, KEntryErrorReport, fields, answer) != 200)
    return 0;
  const QString text = Member(answer, QStringLiteral("code"));
  const int code = StrToInt(text);
  if (code == -9)
    ShowMessageDialog(TGenericInformationDialog_Type::gidtError, QStringLiteral("General error."),
                      QStringLiteral("Server Error"));
  return code;
}

namespace {
// With no vendor service to test against, the proxy is tried on HMRC's own API host, the other
// place all of the program's traffic goes. Any HTTP answer there (the bare address is not a
// resource, so a 404 is usual) came back through the proxy's tunnel, so the proxy carries traffic.
bool TestProxyWithHMRC(const TProxySettings &AProxy) {
  const QString operation = QStringLiteral("Vpn Connection");
  int status = 0;
  {
    TBusyCursor busy;
    TRESTClient client;
    TRESTResponse answer;
    TRESTRequest request(client, answer);
    client.BaseURL = MTD_BaseURL(true);
    client.CACertificates = ConnectionSetting(QStringLiteral("CACertificates"));
    ApplyProxySettings(client, AProxy);
    request.Method = TRESTRequestMethod::rmGET;
    request.Resource = QStringLiteral("/");
    try {
      request.Execute();
    } catch (const EVornalkError &e) {
      const int systemError = errno;
      ShowUnhandledRESTError(systemError, operation, e.message(), QStringLiteral("MTD %1").arg(operation));
      return false;
    }
    status = answer.StatusCode;
  }
  ShowActiveWindowMessage(TGenericInformationDialog_Type::gidtInformation,
                          QStringLiteral("The proxy carried a request to HMRC and brought back its answer "
                                         "(HTTP %1). No Vornalk server is set up, so only the way to HMRC "
                                         "was tested.")
                              .arg(status),
                          QStringLiteral("Proxy"));
  return true;
}
} // namespace

bool TestProxy(const QString &AUserName, const QString &APassword, const QString &AServer, const QString &APort) {
  const bool withVendor = !VendorBaseURL().isEmpty();
  // Without a proxy and without the vendor's service there is nothing to try: the blank setting is
  // stored untested, and nothing claims it was tested.
  if (!withVendor && AServer.isEmpty())
    return true;
  TProxySettings proxy;
  try {
    proxy = ReadProxySettings();
  } catch (const EVornalkError &) {
    // A stored setting that cannot be read is about to be replaced: test the given values alone.
  }
  proxy.Password = APassword;
  if (!APort.isEmpty())
    proxy.Port = APort;
  proxy.Server = AServer;
  proxy.UserName = AUserName;
  if (!withVendor)
    return TestProxyWithHMRC(proxy);
  TRESTResponse answer;
  return Send(QStringLiteral("Vpn Connection"), TRESTRequestMethod::rmPOST, KEntryServerDate, {}, answer, &proxy) ==
         200;
}
