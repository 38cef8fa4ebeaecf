/*
 * Builds, sends and checks HMRC Making Tax Digital requests, and supplies the URL, encoding and
 * reading helpers they need. Execute makes a fresh TMTD for each call, whose constructor sets the
 * base URL, proxy and fraud-prevention headers. SetUpRequest then fills in the method, resource
 * and parameters for the request kind from AValues, where element 0 is the resource, 1 the
 * expected status, 2 the caption and 3 onward the arguments. ApplyRelay and AddAuthorization
 * finish the request before it is sent. A 401 INVALID_CREDENTIALS answer leads to one token
 * refresh, a save of the new pair and one repeat. SandboxMode and RelayMode are shared by all of
 * it and are only set by MTD_Initialise, which must run first.
 */
#include "online/CMTD.h"

#include "online/CDataModule_Main.h"
#include "online/CProxySettings.h"
#include "records/CCommaText.h"
#include "records/CDataIO.h"
#include "records/CGlobal.h"
#include "records/CObscuredStrings.h"
#include "records/CProgramState.h"
#include "records/CShared_CSV.h"
#include "records/CShared_Global.h"
#include "records/CShared_INI.h"
#include "records/CShared_Json.h"
#include "records/CUserInterface.h"

#include <QDateTime>
#include <QRegularExpression>

#include <optional>

// Set by MTD_Initialise. It chooses the sandbox hosts and credentials, and it is the only case in
// which the Gov-Test-Scenario header is sent.
bool SandboxMode = false;
// Set by MTD_Initialise. Requests then go to the relay instead of HMRC, and Execute unpacks the
// relay's envelope on a 200 answer.
bool RelayMode = false;

namespace {

// Given to the client in the constructor; the IT and VRN-check kinds in SetUpRequest set their own
// Accept on the request from a store entry.
const QString DefaultAccept = QStringLiteral("application/vnd.hmrc.1.0+json");
const QString ProductName = QStringLiteral("Vornalk");

// Store entries by role.
constexpr int StoreRelaySwitch = 1;
constexpr int StoreSandboxSwitch = 2;
// ApplyRelay sends the real target URL under the parameter name held in entry 14, and sends the
// request itself to the resource held in entry 15.
constexpr int StoreRelayParameter = 14;
constexpr int StoreRelayResource = 15;

// Throws when the store is absent, so anything that needs a switch, an Accept or a relay name
// stops with a readable error instead of going on with empty values.
QString StoreEntry(int AIndex) {
  if (!ObscuredStrings)
    throw EVornalkError(QStringLiteral("The program's configuration store is missing."));
  return ObscuredStrings->Reveal(AIndex);
}

QString WithoutTrailingSlash(QString AUrl) {
  AUrl = AUrl.trimmed();
  while (AUrl.endsWith(QLatin1Char('/')))
    AUrl.chop(1);
  return AUrl;
}

// A value that goes into a resource: percent-encoded, and a bare "." or ".." made harmless so it
// can never climb out of its place in the path.
QString ResourceValue(const QString &AValue) {
  // PercentEncode leaves '.' alone, so only these two exact values are changed, with every dot
  // made %2E: ".." becomes "%2E%2E". Values such as "a.b" or "..." are kept as they are.
  QString encoded = PercentEncode(AValue);
  if (encoded == QLatin1String(".") || encoded == QLatin1String(".."))
    encoded.replace(QLatin1Char('.'), QLatin1String("%2E"));
  return encoded;
}

// Element 0 with each "%s" taking the next of AArguments (element indexes), encoded.
QString FormatResource(const QStringList &AValues, std::initializer_list<int> AArguments) {
  // Each "%s" takes the next listed index, and value() gives an empty text for an index past the
  // end. Example: {"/org/vat/%s/obligations", "200", "x", "123 45"} with {3} gives
  // "/org/vat/123%2045/obligations". A '%' that is not followed by 's' is copied as it is, and
  // unused indexes are ignored.
  const QString format = AValues.value(0);
  QString out;
  auto next = AArguments.begin();
  for (qsizetype i = 0; i < format.size(); ++i) {
    if (format[i] == QLatin1Char('%') && i + 1 < format.size() && format[i + 1] == QLatin1Char('s')) {
      if (next == AArguments.end())
        throw EVornalkError(QStringLiteral("The request \"%1\" lacks a value.").arg(format));
      out += ResourceValue(AValues.value(*next++));
      // Steps over the 's' of the "%s" just replaced.
      ++i;
    } else {
      out += format[i];
    }
  }
  return out;
}

// An empty credential stops the request before it is sent, and the error names the exact setting
// to fill in.
QString RequireCredential(const QString &AValue, const QString &ASetting) {
  if (AValue.isEmpty())
    throw EVornalkError(QStringLiteral("Vornalk cannot connect with HMRC: the setting %1 in the section Connection "
                                       "of the settings file %2 is empty.")
                            .arg(ASetting, AppIniFile));
  return AValue;
}

// The setting names given here follow SandboxMode in the same way MTD_ClientID and
// MTD_ClientSecret pick their settings, so the error names the key that was actually read.
void AddClientCredentials(TRESTRequest &ARequest) {
  ARequest.AddParameter(
      QStringLiteral("client_id"),
      RequireCredential(MTD_ClientID(), SandboxMode ? QStringLiteral("SandboxClientId") : QStringLiteral("ClientId")));
  ARequest.AddParameter(QStringLiteral("client_secret"),
                        RequireCredential(MTD_ClientSecret(), SandboxMode ? QStringLiteral("SandboxClientSecret")
                                                                          : QStringLiteral("ClientSecret")));
}

// The stored scope is used only when a business (VAT) or taxpayer (IT) is selected. With no
// DataIO, or nothing selected, the fixed read/write scope of the service is used.
QString ServiceScope(TMTD_Type AMTDType) {
  const QString fallback = AMTDType == TMTD_Type::mtdVAT ? QStringLiteral("read:vat write:vat")
                                                         : QStringLiteral("read:self-assessment write:self-assessment");
  if (!DataIO)
    return fallback;
  const bool selected = AMTDType == TMTD_Type::mtdVAT ? DataIO->Business() != nullptr : DataIO->TaxPayer() != nullptr;
  return selected ? DataIO->OAuthScope(AMTDType) : fallback;
}

// With AAlways true the parameter is sent even when empty, as businessId is. Otherwise an empty
// value leaves it out of the query.
void AddQuery(TRESTRequest &ARequest, const QString &AName, const QString &AValue, bool AAlways) {
  if (AAlways || !AValue.isEmpty())
    ARequest.AddParameter(AName, AValue);
}

// Steps 3 and 4: Accept, method, resource, parameters, body and scenario of the kind.
void SetUpRequest(TMTD &AModule, TMTD_Type AMTDType, TMTD_RequestKind AKind, const QStringList &AValues,
                  const QString &ARefreshToken) {
  TRESTRequest &r = AModule.RESTRequest;
  QString scenario;
  // Reset to GET for every call, so only the cases below that set POST send anything else.
  r.Method = TRESTRequestMethod::rmGET;
  switch (AKind) {
  // The three token kinds send element 0 as the resource without encoding, and send their fields
  // as parameters rather than a body.
  case TMTD_RequestKind::mtdrkApplicationToken:
    r.Method = TRESTRequestMethod::rmPOST;
    r.Resource = AValues.value(0);
    AddClientCredentials(r);
    r.AddParameter(QStringLiteral("grant_type"), QStringLiteral("client_credentials"));
    // The client-credentials token always asks for VAT scope, whatever AMTDType is.
    r.AddParameter(QStringLiteral("scope"), QStringLiteral("read:vat write:vat"));
    break;
  case TMTD_RequestKind::mtdrkAuthorisationCode:
    r.Method = TRESTRequestMethod::rmPOST;
    r.Resource = AValues.value(0);
    AddClientCredentials(r);
    r.AddParameter(QStringLiteral("code"), AValues.value(3));
    r.AddParameter(QStringLiteral("grant_type"), QStringLiteral("authorization_code"));
    r.AddParameter(QStringLiteral("redirect_uri"), QStringLiteral("urn:ietf:wg:oauth:2.0:oob"));
    break;
  case TMTD_RequestKind::mtdrkRefreshToken:
    r.Method = TRESTRequestMethod::rmPOST;
    r.Resource = AValues.value(0);
    AddClientCredentials(r);
    r.AddParameter(QStringLiteral("grant_type"), QStringLiteral("refresh_token"));
    r.AddParameter(QStringLiteral("refresh_token"), ARefreshToken);
    // A refreshed token keeps the scope of the service it is for, taken from ServiceScope.
    r.AddParameter(QStringLiteral("scope"), ServiceScope(AMTDType));
    break;
  case TMTD_RequestKind::mtdrkITListAllBusinesses:
    r.Accept = StoreEntry(3);
    r.Resource = FormatResource(AValues, {3});
    scenario = QStringLiteral("BUSINESS_AND_PROPERTY");
    break;
  case TMTD_RequestKind::mtdrkITObligationsFinalDeclaration:
    r.Accept = StoreEntry(4);
    r.Resource = FormatResource(AValues, {3});
    // Arguments are read by index, not by order: here taxYear is element 5 and status is element
    // 4, and either one is left out when empty.
    AddQuery(r, QStringLiteral("taxYear"), AValues.value(5), false);
    AddQuery(r, QStringLiteral("status"), AValues.value(4), false);
    scenario = QStringLiteral("MULTIPLE");
    break;
  case TMTD_RequestKind::mtdrkITObligationsIncomeExpenditure:
    r.Accept = StoreEntry(4);
    r.Resource = FormatResource(AValues, {3});
    AddQuery(r, QStringLiteral("typeOfBusiness"), AValues.value(5), false);
    AddQuery(r, QStringLiteral("businessId"), AValues.value(4), true);
    AddQuery(r, QStringLiteral("fromDate"), AValues.value(6), false);
    AddQuery(r, QStringLiteral("toDate"), AValues.value(7), false);
    AddQuery(r, QStringLiteral("status"), AValues.value(8), false);
    break;
  case TMTD_RequestKind::mtdrkITListTaxCalculations:
    r.Accept = StoreEntry(7);
    // Two path values (elements 3 and 5) fill the resource; element 4 goes in the query.
    r.Resource = FormatResource(AValues, {3, 5});
    AddQuery(r, QStringLiteral("calculationType"), AValues.value(4), true);
    break;
  case TMTD_RequestKind::mtdrkCreateTestUser:
    r.Method = TRESTRequestMethod::rmPOST;
    r.Resource = AValues.value(0);
    // Element 3 is sent as the JSON body as it stands, with no encoding or checking.
    r.AddBody(AValues.value(3), QStringLiteral("application/json"));
    break;
  case TMTD_RequestKind::mtdrkVATCheckVrnSimple:
    r.Accept = StoreEntry(3);
    r.Resource = FormatResource(AValues, {3});
    break;
  case TMTD_RequestKind::mtdrkVATCheckVrnVerified:
    r.Accept = StoreEntry(3);
    r.Resource = FormatResource(AValues, {3, 4});
    break;
  case TMTD_RequestKind::mtdrkVATFinancialDetails:
    r.Resource = FormatResource(AValues, {3, 4});
    scenario = QStringLiteral("DEFAULT");
    break;
  case TMTD_RequestKind::mtdrkVATFulfilledObligations:
  case TMTD_RequestKind::mtdrkVATOpenObligations:
    // Four values fill the resource; each is percent-encoded, and "." and ".." are neutralised.
    r.Resource = FormatResource(AValues, {3, 4, 5, 6});
    break;
  case TMTD_RequestKind::mtdrkVATLiabilities:
    r.Resource = FormatResource(AValues, {3, 4, 5});
    scenario = QStringLiteral("MULTIPLE_LIABILITIES");
    break;
  case TMTD_RequestKind::mtdrkVATPayments:
    r.Resource = FormatResource(AValues, {3, 4, 5});
    scenario = QStringLiteral("MULTIPLE_PAYMENTS");
    break;
  case TMTD_RequestKind::mtdrkVATPenalties:
    r.Resource = FormatResource(AValues, {3});
    scenario = QStringLiteral("MULTIPLE_PENALTIES");
    break;
  case TMTD_RequestKind::mtdrkVATSubmitReturn:
    r.Method = TRESTRequestMethod::rmPOST;
    r.Resource = FormatResource(AValues, {3});
    r.AddBody(AValues.value(4), QStringLiteral("application/json"));
    break;
  case TMTD_RequestKind::mtdrkVATViewReturn:
    r.Resource = FormatResource(AValues, {3, 4});
    break;
  }
  // A scenario is added only in sandbox and only for the kinds that chose one, so live requests
  // never carry the header.
  if (SandboxMode && !scenario.isEmpty())
    r.AddParameter(QStringLiteral("Gov-Test-Scenario"), scenario, TRESTRequestParameterKind::pkHTTPHEADER);
}

// The name shown in the not-connected message: the taxpayer's for IT, the business's otherwise. It
// is empty when nothing is selected or DataIO is absent.
QString CurrentName(TMTD_Type AMTDType) {
  if (!DataIO)
    return {};
  if (AMTDType == TMTD_Type::mtdIT)
    return DataIO->TaxPayer() ? DataIO->TaxPayer()->Name() : QString();
  return DataIO->Business() ? DataIO->Business()->Name() : QString();
}

void MTD_ShowAuthorisationError(TMTD_Type AMTDType) {
  if (IUserInterface *ui = UserInterface())
    ui->ShowNotConnectedWithHMRC(AMTDType, CurrentName(AMTDType));
}

void MTD_ShowRESTError(int AStatusCode, const QString &AStatusText, const QString &AResponse, const QString &ACaption) {
  ShowUnhandledRESTError(AStatusCode, AStatusText, AResponse, QStringLiteral("MTD %1").arg(ACaption));
}

// Three name=value entries joined as comma text, which MTD_CommaTextValue can read back by name. A
// header that is missing gives an empty value after its '='.
QString HeadersText(const QString &ACorrelationId, const QString &AReceiptId, const QString &AReceiptTimestamp) {
  return MTD_JoinCommaText({QStringLiteral("X-Correlationid=") + ACorrelationId,
                            QStringLiteral("Receipt-Id=") + AReceiptId,
                            QStringLiteral("Receipt-Timestamp=") + AReceiptTimestamp});
}

// The UTC time now as "yyyy-mm-ddThh:nn:ss.zzzZ".
QString UtcTimestamp() { return QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ")); }

// The offset in minutes keeps its sign, and hours and minutes are formatted from the absolute
// value. Example: +3600 seconds gives 60 minutes and "UTC+01:00"; −330 minutes gives "UTC-05:30".
QString TimezoneText() {
  const int minutes = QDateTime::currentDateTime().offsetFromUtc() / 60;
  const int absolute = minutes < 0 ? -minutes : minutes;
  return QStringLiteral("UTC%1%2:%3")
      .arg(minutes < 0 ? QLatin1Char('-') : QLatin1Char('+'))
      .arg(absolute / 60, 2, 10, QLatin1Char('0'))
      .arg(absolute % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

// Each UTF-8 byte outside A–Z, a–z, 0–9, '-', '.' and '_' becomes %XX in upper-case hex. Example:
// a space becomes %20 and "é" becomes %C3%A9.
QString PercentEncode(const QString &AText) {
  static const char Hex[] = "0123456789ABCDEF";
  const QByteArray utf8 = AText.toUtf8();
  QString out;
  out.reserve(utf8.size());
  for (const char ch : utf8) {
    const auto b = static_cast<unsigned char>(ch);
    if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '-' || b == '.' ||
        b == '_') {
      out += QLatin1Char(ch);
    } else {
      out += QLatin1Char('%');
      out += QLatin1Char(Hex[b >> 4]);
      out += QLatin1Char(Hex[b & 0x0F]);
    }
  }
  return out;
}

// Exactly 32 hex digits are lower-cased and split 8-4-4-4-12 into a UUID form. Example:
// "0123456789ABCDEF0123456789ABCDEF" becomes "01234567-89ab-cdef-0123-456789abcdef". Any other
// text, including one that already has hyphens, is returned unchanged.
QString MTD_DeviceIdHeader(const QString &AStoredId) {
  static const QRegularExpression hex32(QStringLiteral("^[0-9A-Fa-f]{32}$"));
  if (!hex32.match(AStoredId).hasMatch())
    return AStoredId;
  const QString id = AStoredId.toLower();
  return id.mid(0, 8) + QLatin1Char('-') + id.mid(8, 4) + QLatin1Char('-') + id.mid(12, 4) + QLatin1Char('-') +
         id.mid(16, 4) + QLatin1Char('-') + id.mid(20, 12);
}

QString MTD_JoinCommaText(const QStringList &AValues) { return CommaTextFromLines(AValues); }

QString MTD_DateToISO(TDateTime ADate) { return DateTimeToQDate(ADate).toString(QStringLiteral("yyyy-MM-dd")); }

// Returns the value of the first line whose text before the first '=' matches AName, ignoring
// case. A matching line with no '=' gives an empty value, and so does no match, so the two cases
// cannot be told apart.
QString MTD_ListValue(const QStringList &AStrings, const QString &AName) {
  for (const QString &line : AStrings) {
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    const QString name = eq < 0 ? line : line.left(eq);
    if (name.compare(AName, Qt::CaseInsensitive) == 0)
      return eq < 0 ? QString() : line.mid(eq + 1);
  }
  return {};
}

QString MTD_CommaTextValue(const QString &ACommaText, const QString &AName) {
  return MTD_ListValue(CommaTextToLines(ACommaText), AName);
}

// Empty when the text does not parse, is not an object, or lacks the member, and also when the
// member is null. Otherwise the member's Text().
QString MTD_JsonMember(const QString &AJson, const QString &AName) {
  const std::optional<TJsonValue> root = JsonParse(AJson);
  if (!root || !root->IsObject())
    return {};
  const TJsonValue *member = root->Find(AName);
  if (!member || member->IsNull())
    return {};
  return member->Text();
}

// A refused grant is a 400 with error invalid_grant, or one with invalid_request whose
// error_description names code or refresh_token as a whole word. Every other 400 goes to the
// general error report.
bool MTD_GrantRefused(int AStatusCode, const QString &AResponse) {
  if (AStatusCode != 400)
    return false;
  const QString error = MTD_JsonMember(AResponse, QStringLiteral("error"));
  if (error.compare(QLatin1String("invalid_grant"), Qt::CaseInsensitive) == 0)
    return true;
  static const QRegularExpression KNamesTheGrant(QStringLiteral("\\b(code|refresh_token)\\b"),
                                                 QRegularExpression::CaseInsensitiveOption);
  return error.compare(QLatin1String("invalid_request"), Qt::CaseInsensitive) == 0 &&
         KNamesTheGrant.match(MTD_JsonMember(AResponse, QStringLiteral("error_description"))).hasMatch();
}

// ADirect skips the relay, which is how ApplyRelay gets the real HMRC address to forward to. An
// empty setting falls back to HMRC's public host for the current mode.
QString MTD_BaseURL(bool ADirect) {
  if (RelayMode && !ADirect)
    return WithoutTrailingSlash(ConnectionSetting(QStringLiteral("VendorBaseURL"), 13));
  if (SandboxMode) {
    const QString url = ConnectionSetting(QStringLiteral("SandboxApiBaseURL"));
    return url.isEmpty() ? QStringLiteral("https://test-api.service.hmrc.gov.uk") : WithoutTrailingSlash(url);
  }
  const QString url = ConnectionSetting(QStringLiteral("ApiBaseURL"));
  return url.isEmpty() ? QStringLiteral("https://api.service.hmrc.gov.uk") : WithoutTrailingSlash(url);
}

QString MTD_SignInBaseURL() {
  // A deployment that points the API at its own gateway (a test deployment) has the sign-in page
  // there too; otherwise it is HMRC's tax service host, which differs from its API host. Never the
  // relay: the browser goes to the sign-in page itself.
  const QString configured = WithoutTrailingSlash(
      ConnectionSetting(SandboxMode ? QStringLiteral("SandboxApiBaseURL") : QStringLiteral("ApiBaseURL")));
  if (!configured.isEmpty())
    return configured;
  return SandboxMode ? QStringLiteral("https://test-www.tax.service.gov.uk")
                     : QStringLiteral("https://www.tax.service.gov.uk");
}

// Argument 0 is skipped. A switch matches only as "-X" or "/X" with exactly the same case, and an
// empty store entry never matches, so that mode then stays off.
void MTD_Initialise(const QStringList &AArguments) {
  const auto present = [&AArguments](const QString &ASwitch) {
    if (ASwitch.isEmpty())
      return false;
    for (qsizetype i = 1; i < AArguments.size(); ++i) {
      const QString &arg = AArguments[i];
      if ((arg.startsWith(QLatin1Char('-')) || arg.startsWith(QLatin1Char('/'))) && arg.mid(1) == ASwitch)
        return true;
    }
    return false;
  };
  RelayMode = present(StoreEntry(StoreRelaySwitch));
  SandboxMode = present(StoreEntry(StoreSandboxSwitch));
}

// The fixed numbers passed with each setting name are a second argument to ConnectionSetting, in
// the same way VendorBaseURL passes 13.
QString MTD_ClientID() {
  return SandboxMode ? ConnectionSetting(QStringLiteral("SandboxClientId"), 10)
                     : ConnectionSetting(QStringLiteral("ClientId"), 9);
}

QString MTD_ClientSecret() {
  return SandboxMode ? ConnectionSetting(QStringLiteral("SandboxClientSecret"), 12)
                     : ConnectionSetting(QStringLiteral("ClientSecret"), 11);
}

// Runs once per Execute, so the base URL follows the mode at that moment, and every request
// carries the fraud-prevention headers gathered now.
TMTD::TMTD() {
  RESTClient.Accept = DefaultAccept;
  RESTClient.BaseURL = MTD_BaseURL(false);
  RESTClient.CACertificates = ConnectionSetting(QStringLiteral("CACertificates"));
  ApplyProxySettings(RESTClient);
  AddFraudPreventionHeaders();
}

void TMTD::AddFraudPreventionHeaders() {
  const auto add = [this](const QString &AName, const QString &AValue) {
    RESTRequest.AddParameter(AName, AValue, TRESTRequestParameterKind::pkHTTPHEADER, true);
  };
  try {
    add(QStringLiteral("Gov-Client-Connection-Method"), QStringLiteral("DESKTOP_APP_DIRECT"));
    QString deviceId;
    GetDeviceId(deviceId);
    add(QStringLiteral("Gov-Client-Device-ID"), MTD_DeviceIdHeader(deviceId));

    const TDataModule_Main &facts = EnsureDataModule_Main();
    // The addresses of this moment, and the moment they were gathered.
    QStringList gatheredIPs, gatheredMACs;
    GatherNetworkAddresses(gatheredIPs, gatheredMACs);
    const QString gatheredAt = UtcTimestamp();
    QStringList ips;
    // Empty entries and public IPv4 addresses are left out. Each address left is percent-encoded
    // before the list is joined, so a ':' in an IPv6 address becomes %3A.
    for (const QString &ip : gatheredIPs)
      if (!ip.isEmpty() && !IsPublicIPv4(ip))
        ips << PercentEncode(ip);
    add(QStringLiteral("Gov-Client-Local-IPs"), MTD_JoinCommaText(ips));
    add(QStringLiteral("Gov-Client-Local-IPs-Timestamp"), gatheredAt);
    QStringList macs;
    for (const QString &mac : gatheredMACs)
      if (!mac.isEmpty())
        macs << PercentEncode(mac);
    add(QStringLiteral("Gov-Client-MAC-Addresses"), MTD_JoinCommaText(macs));
    add(QStringLiteral("Gov-Client-Multi-Factor"), QString());

    QStringList screens;
    const IDisplayFacts *display = DisplayFacts();
    if (display)
      for (const TMonitorFacts &m : display->Monitors())
        if (MonitorUsable(m))
          screens << QStringLiteral("width=%1&height=%2&scaling-factor=%3&colour-depth=%4")
                         .arg(m.Width)
                         .arg(m.Height)
                         .arg(m.Scaling)
                         .arg(m.ColourDepth);
    add(QStringLiteral("Gov-Client-Screens"), MTD_JoinCommaText(screens));
    add(QStringLiteral("Gov-Client-Timezone"), TimezoneText());

    QString manufacturer, model;
    GetComputerManufacturerModel(manufacturer, model);
    add(QStringLiteral("Gov-Client-User-Agent"),
        QStringLiteral("os-family=%1&os-version=%2&device-manufacturer=%3&device-model=%4")
            .arg(PercentEncode(facts.OSName), PercentEncode(facts.OSEdition), PercentEncode(manufacturer.trimmed()),
                 PercentEncode(model.trimmed())));

    const QString email =
        IniReadString(AppIniFile, QStringLiteral("Application"), QStringLiteral("EmailAddress"), QString(), false)
            .trimmed();
    // The program has no sign-in of its own: without an address the user gave, the login name
    // alone (HMRC forbids made-up values).
    QString userIds = QStringLiteral("os=") + PercentEncode(GetWindowsUserName());
    if (!email.isEmpty())
      userIds += QStringLiteral("&my-application=") + PercentEncode(email);
    add(QStringLiteral("Gov-Client-User-IDs"), userIds);
    // Without display facts the window is reported as width=0&height=0, and the screens header is
    // empty.
    const QSize window = display ? display->MainWindowSize() : QSize(0, 0);
    add(QStringLiteral("Gov-Client-Window-Size"),
        QStringLiteral("width=%1&height=%2").arg(window.width()).arg(window.height()));
    add(QStringLiteral("Gov-Vendor-Product-Name"), PercentEncode(ProductName));
    // Only major and minor are sent, e.g. name=2.7; release, build and the version text are read
    // but not used.
    int major = 0, minor = 0, release = 0, build = 0;
    QString version;
    GetAppVersion(major, minor, release, build, version);
    add(QStringLiteral("Gov-Vendor-Version"),
        PercentEncode(ProductName) + QLatin1Char('=') + PercentEncode(QStringLiteral("%1.%2").arg(major).arg(minor)));
  } catch (...) {
    // A fact that cannot be had must not stop the request: the headers so far are sent.
  }
}

// Must follow SetUpRequest, because it takes the resource already built. Example: resource
// "/org/vat/1/returns" goes out as base + "/org/vat/1/returns" under the relay parameter, and the
// request itself is sent to the relay's own resource.
void TMTD::ApplyRelay() {
  if (!RelayMode)
    return;
  RESTRequest.AddParameter(StoreEntry(StoreRelayParameter),
                           MTD_BaseURL(true) + QLatin1Char('/') + RESTRequest.Resource);
  RESTRequest.Resource = StoreEntry(StoreRelayResource);
}

void TMTD::AddAuthorization(const QString &AAccessToken) {
  RESTRequest.AddParameter(QStringLiteral("Authorization"), QStringLiteral("Bearer ") + AAccessToken,
                           TRESTRequestParameterKind::pkHTTPHEADER, true);
}

namespace {

// MTD_Execute, also handing back the status text, so that a report after a refresh-and-repeat
// shows the text of the answer it reports.
bool Execute(TMTD_Type AMTDType, TMTD_RequestKind AKind, const QStringList &AValues, QString &AAccessToken,
             QString &ARefreshToken, QString &AResponse, QString &AHeaders, int &AStatusCode, QString &AStatusText,
             bool A404IsSuccess, bool ASilent, bool AAllowRefresh) {
  TBusyCursor busy;
  QString statusText;
  {
    // The settings the request is built from (addresses, credentials, proxy, the values of the
    // fraud-prevention headers) are read from one reading of the settings file, not one per value.
    std::optional<TIniReadScope> settings(std::in_place);
    TMTD module;
    SetUpRequest(module, AMTDType, AKind, AValues, ARefreshToken);
    module.ApplyRelay();
    module.AddAuthorization(AAccessToken);
    // The settings reading is closed once the request is fully built and before the network call,
    // so it is not held open while the answer is awaited.
    settings.reset();
    module.RESTRequest.Execute();

    QString response = module.RESTResponse.Content;
    QString correlationId = module.RESTResponse.HeaderValue(QStringLiteral("X-Correlationid"));
    QString receiptId = module.RESTResponse.HeaderValue(QStringLiteral("Receipt-Id"));
    QString receiptTimestamp = module.RESTResponse.HeaderValue(QStringLiteral("Receipt-Timestamp"));
    int statusCode = module.RESTResponse.StatusCode;
    statusText = module.RESTResponse.StatusText;

    // Only a 200 from the relay is unwrapped. Its code member becomes the status, so HMRC's real
    // status, such as 401, drives everything below. Any other relay status is reported as it came.
    if (RelayMode && statusCode == 200) {
      // The relay's envelope carries HMRC's answer.
      const QString envelope = response;
      response = MTD_JsonMember(envelope, QStringLiteral("response"));
      correlationId = MTD_JsonMember(envelope, QStringLiteral("X-Correlationid"));
      receiptId = MTD_JsonMember(envelope, QStringLiteral("Receipt-Id"));
      receiptTimestamp = MTD_JsonMember(envelope, QStringLiteral("Receipt-Timestamp"));
      statusCode = StrToInt(MTD_JsonMember(envelope, QStringLiteral("code")));
      statusText = MTD_JsonMember(envelope, QStringLiteral("status"));
    }
    AResponse = response;
    AHeaders = HeadersText(correlationId, receiptId, receiptTimestamp);
    AStatusCode = statusCode;
    AStatusText = statusText;
  }

  // The nested calls pass AAllowRefresh false, so at most one refresh and one repeat happen, and a
  // second 401 cannot loop.
  if (AStatusCode == 401 && AAllowRefresh &&
      MTD_JsonMember(AResponse, QStringLiteral("code"))
              .compare(QLatin1String("INVALID_CREDENTIALS"), Qt::CaseInsensitive) == 0) {
    // Kept so the original 401 can be put back if the refresh answers 200 but holds no access
    // token.
    const QString failedResponse = AResponse, failedHeaders = AHeaders, failedStatusText = AStatusText;
    bool refreshed = false;
    // HMRC ends the old refresh token with the new pair: from the refresh through to the new pair
    // on the disk, a close waits.
    std::optional<TWorkToFinish> work(std::in_place);
    try {
      // The refresh writes into the same out parameters. If it fails with a status other than 200,
      // its own failure is what the outer call reports below.
      refreshed = Execute(AMTDType, TMTD_RequestKind::mtdrkRefreshToken,
                          {QStringLiteral("/oauth/token"), QStringLiteral("200"), QStringLiteral("Refresh OAuth")},
                          AAccessToken, ARefreshToken, AResponse, AHeaders, AStatusCode, AStatusText, A404IsSuccess,
                          ASilent, false);
    } catch (const ERESTClientError &e) {
      // The refresh's answer was lost, not the request's: the request was answered (refused) and is
      // not sent again, so to its caller it did not go out unanswered.
      throw ERESTClientError(e.message());
    }
    if (refreshed) {
      AAccessToken = MTD_JsonMember(AResponse, QStringLiteral("access_token"));
      // A refresh may leave the refresh token as it was and send no new one: the old one then
      // stays in use, and is stored again with the new access token.
      if (const QString refreshToken = MTD_JsonMember(AResponse, QStringLiteral("refresh_token"));
          !refreshToken.isEmpty())
        ARefreshToken = refreshToken;
      // On disk before the repeat, so the new pair survives whatever the repeat meets.
      const bool selected =
          DataIO && (AMTDType == TMTD_Type::mtdVAT ? DataIO->Business() != nullptr : DataIO->TaxPayer() != nullptr);
      if (selected)
        DataIO->OAuthTokensUpdate(AMTDType, AAccessToken, ARefreshToken);
      // The close lock ends once the pair is saved, so a close waits for the refresh but not for
      // the repeated request.
      work.reset();
      // Its return value is ignored: the result is worked out again below from the repeat's status
      // and answer.
      Execute(AMTDType, AKind, AValues, AAccessToken, ARefreshToken, AResponse, AHeaders, AStatusCode, AStatusText,
              A404IsSuccess, ASilent, false);
    } else if (AStatusCode == 200) {
      // A grant without an access token is no grant: nothing is stored or repeated, and the
      // request's own failure stands.
      AResponse = failedResponse;
      AHeaders = failedHeaders;
      AStatusCode = 401;
      AStatusText = failedStatusText;
    }
  }

  // The expected status comes from element 1 as text, e.g. "200" or "201". A 404 counts as success
  // only when the caller asks for it.
  bool result = AStatusCode == StrToInt(AValues.value(1)) || (AStatusCode == 404 && A404IsSuccess);
  // A token answer is only a grant when it holds an access token; without one it is a failure of
  // the request (shown, secrets masked, and nothing stored).
  const bool tokenGrant = AKind == TMTD_RequestKind::mtdrkApplicationToken ||
                          AKind == TMTD_RequestKind::mtdrkAuthorisationCode ||
                          AKind == TMTD_RequestKind::mtdrkRefreshToken;
  if (result && tokenGrant && MTD_JsonMember(AResponse, QStringLiteral("access_token")).isEmpty())
    result = false;

  // Only the outermost call reports, because nested refresh and repeat calls pass AAllowRefresh
  // false. The report therefore shows the final answer once. Both a refused grant and a 403
  // CLIENT_OR_AGENT_NOT_AUTHORISED show the not-connected message, and every other failure shows
  // the REST error.
  if (!ASilent && !result && AAllowRefresh) {
    if (MTD_GrantRefused(AStatusCode, AResponse))
      MTD_ShowAuthorisationError(AMTDType);
    else if (AStatusCode == 403 &&
             MTD_JsonMember(AResponse, QStringLiteral("code"))
                     .compare(QLatin1String("CLIENT_OR_AGENT_NOT_AUTHORISED"), Qt::CaseInsensitive) == 0)
      MTD_ShowAuthorisationError(AMTDType);
    else
      MTD_ShowRESTError(AStatusCode, AStatusText, AResponse, AValues.value(2));
  }
  return result;
}

} // namespace

// Public form of Execute; the status text is collected and then dropped.
bool MTD_Execute(TMTD_Type AMTDType, TMTD_RequestKind AKind, const QStringList &AValues, QString &AAccessToken,
                 QString &ARefreshToken, QString &AResponse, QString &AHeaders, int &AStatusCode, bool A404IsSuccess,
                 bool ASilent, bool AAllowRefresh) {
  QString statusText;
  return Execute(AMTDType, AKind, AValues, AAccessToken, ARefreshToken, AResponse, AHeaders, AStatusCode, statusText,
                 A404IsSuccess, ASilent, AAllowRefresh);
}

// The token is cleared first, so on any failure the caller gets an empty text. On success it is
// the access token from the client-credentials grant.
void MTD_ApplicationToken(QString &AToken) {
  AToken.clear();
  QString refresh, response, headers;
  int status = 0;
  if (MTD_Execute(TMTD_Type::mtdVAT, TMTD_RequestKind::mtdrkApplicationToken,
                  {QStringLiteral("/oauth/token"), QStringLiteral("200"), QStringLiteral("Check Vrn Access Token")},
                  AToken, refresh, response, headers, status, false, false, true))
    AToken = MTD_JsonMember(response, QStringLiteral("access_token"));
}

// Exchanges the authorisation code held in element 3. On success both tokens are replaced from the
// answer; a refresh token missing from the answer is stored as empty.
bool MTD_Authenticate(const QString &ACode, QString &AAccessToken, QString &ARefreshToken) {
  QString response, headers;
  int status = 0;
  const bool result =
      MTD_Execute(TMTD_Type::mtdVAT, TMTD_RequestKind::mtdrkAuthorisationCode,
                  {QStringLiteral("/oauth/token"), QStringLiteral("200"), QStringLiteral("Authenticate"), ACode},
                  AAccessToken, ARefreshToken, response, headers, status, false, false, true);
  if (result) {
    AAccessToken = MTD_JsonMember(response, QStringLiteral("access_token"));
    ARefreshToken = MTD_JsonMember(response, QStringLiteral("refresh_token"));
  }
  return result;
}
