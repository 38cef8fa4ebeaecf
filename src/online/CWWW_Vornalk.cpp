#include "online/CWWW_Vornalk.h"

#include "online/CMTD.h"
#include "records/CGlobal.h"
#include "records/CObscuredStrings.h"
#include "records/CProgramState.h"
#include "records/CShared_CSV.h"
#include "records/CShared_Global.h"
#include "records/CShared_INI.h"
#include "records/CShared_Json.h"
#include "records/CUserInterface.h"

#include <QCoreApplication>
#include <QDate>

#include <QRegularExpression>
#include <cerrno>
#include <exception>
#include <iterator>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

namespace {
// Resources of the service, by their entries in the obscured store.
enum : int { KEntryBaseURL = 13, KEntryNotifications = 16, KEntryServerDate = 17, KEntryErrorReport = 18,
             KEntryServerUrls = 21 };

TDateTime ComputerDate() { return DateTimeFromQDate(QDate::currentDate()); }

QString Origin(const QString &AOperation) { return QStringLiteral("www %1").arg(AOperation); }

QString Resource(int AEntry) { return ObscuredStrings->Reveal(AEntry); }

// The service is small and only ever asked for small things: a service that takes longer than this
// is not going to answer, and the user is waiting at the hourglass.
constexpr long KConnectTimeoutSeconds = 10;
constexpr long KTimeoutSeconds = 20;

// The service's operations: the request each sends and what that request does there. A question
// changes nothing at the service: it goes on the connection kept from the requests before it, and
// libcurl may send it a second time when that connection died unanswered, which is harmless for a
// question. The reference date and the proxy test are questions though sent as POSTs. An error
// report is a change: it goes on a connection of its own and is never sent twice.
enum TOperation : int { opServerDate, opServerNotifications, opServerUrls, opSubmitErrorReport, opVpnConnection };
struct TOperationRequest {
  const char *Name; // also the origin shown in the error dialog, as "www <Name>"
  int Entry;
  TRESTRequestMethod Method;
  TRESTRequestEffect Effect;
};
constexpr TOperationRequest KOperations[] = {
    {"Server Date", KEntryServerDate, TRESTRequestMethod::rmPOST, TRESTRequestEffect::reQuestion},
    {"Server Notifications", KEntryNotifications, TRESTRequestMethod::rmGET, TRESTRequestEffect::reQuestion},
    {"Server Urls", KEntryServerUrls, TRESTRequestMethod::rmGET, TRESTRequestEffect::reQuestion},
    {"Submit Error Report", KEntryErrorReport, TRESTRequestMethod::rmPOST, TRESTRequestEffect::reChange},
    {"Vpn Connection", KEntryServerDate, TRESTRequestMethod::rmPOST, TRESTRequestEffect::reQuestion},
};

QString OperationName(TOperation AOperation) { return QString::fromLatin1(KOperations[AOperation].Name); }

// Sets the request of an operation up: method, effect and the resource (read from the store
// beforehand, so that a thread of its own can do this).
void SetUpRequest(TRESTRequest &ARequest, TOperation AOperation, const QString &AResource) {
  ARequest.Method = KOperations[AOperation].Method;
  ARequest.Effect = KOperations[AOperation].Effect;
  ARequest.Resource = AResource;
}

// The start-up under way, if any (see TVendorStartup), and what it learnt of the service, in one
// place so that its marks begin and end together. A start-up lasts from its beginning until the
// events its end posts have been handled, since it ends by opening the page the user left (a click
// it posts), whose first refresh is still the start-up's.
struct TStartupState {
  enum TMark {
    smNone,           // no start-up under way
    smAsking,         // a start-up asks the service its questions
    smNoAnswer,       // no answer came: the start-up asks the service nothing more
    smDateUnreadable, // the reference date was unreadable: shown once, the computer's date after
  };
  TMark Mark = smNone;
  int Scopes = 0;     // live TVendorStartup objects
  unsigned Count = 0; // tells the end of an earlier start-up, still posted, from the current one's
};
TStartupState GStartup;

// No answer came (the connection, TLS or the time-out failed): the start-up asks the service
// nothing more. An answer of any status is the service at work and ends nothing.
void NoteNoAnswer() {
  if (GStartup.Mark != TStartupState::smNone)
    GStartup.Mark = TStartupState::smNoAnswer;
}

struct TField {
  QString Name;
  QString Value;
};

// What became of one request: its answer, or why there was none. A failure of another kind than
// the program's own (out of memory) is kept to be raised where the request's operation runs.
struct TOutcome {
  TRESTResponse Answer;
  bool Answered = false;
  QString Failure;
  int SystemError = 0;
  std::exception_ptr Other;
};

// The text of a member of the answer; an answer that is not a JSON object has no members.
QString Member(const TRESTResponse &AAnswer, const QString &AName) {
  try {
    return JsonValueText(AAnswer.Content, AName);
  } catch (const EConvertError &) {
    return {};
  }
}

// The start-up's requests sent ahead, in the order the start-up asks them. The reference date is
// not among them: it is asked where the start-up uses it, after the notice and its dialogs.
constexpr TOperation KAheadSteps[] = {opServerUrls, opServerNotifications};
constexpr int KAheadCount = int(std::size(KAheadSteps));

// The prefetch the start-up takes its answers from, if any. Used on the main thread only.
TVendorPrefetch::TState *GPrefetch = nullptr;
} // namespace

// The state one prefetch shares with its thread. The thread reads only what is set before it
// starts (the client and the resources) and writes the outcomes under the mutex.
struct TVendorPrefetch::TState {
  TRESTClient Client;
  QString Resources[KAheadCount];

  std::mutex Mutex;
  TOutcome Outcomes[KAheadCount];
  int Done = 0;          // outcomes in
  bool Finished = false; // the thread asks nothing more
  bool Stop = false;     // asked to stop before its next request
  int Taken = 0;         // outcomes taken by the start-up (main thread only)
  std::thread Thread;

  void Run();
  // Stops the thread before its next request and waits for it; no answer is taken after this.
  void End();
  // The outcome sent ahead for this request, waiting for it when it is not in yet; nothing when
  // the request was not sent ahead as it stands now (the prefetch is then ended).
  std::optional<TOutcome> Take(const TRESTClient &AClient, const TRESTRequest &ARequest, TOperation AOperation);
};

void TVendorPrefetch::TState::Run() {
  for (int i = 0; i < KAheadCount; ++i) {
    {
      const std::lock_guard lock(Mutex);
      if (Stop)
        break;
    }
    TOutcome outcome;
    try {
      TRESTClient client = Client;
      TRESTRequest request(client, outcome.Answer);
      SetUpRequest(request, KAheadSteps[i], Resources[i]);
      request.Execute();
      outcome.Answered = true;
    } catch (const EVornalkError &e) {
      // Taken here, on the thread whose call failed: the operation reports it as its own.
      outcome.SystemError = errno;
      outcome.Failure = e.message();
    } catch (...) {
      outcome.Other = std::current_exception();
    }
    // The start-up's rule: a service that did not answer is asked nothing more.
    const bool more = outcome.Answered;
    {
      const std::lock_guard lock(Mutex);
      Outcomes[i] = std::move(outcome);
      Done = i + 1;
    }
    if (!more)
      break;
  }
  {
    const std::lock_guard lock(Mutex);
    Finished = true;
  }
}

void TVendorPrefetch::TState::End() {
  {
    const std::lock_guard lock(Mutex);
    Stop = true;
  }
  if (Thread.joinable())
    Thread.join();
  Taken = KAheadCount;
}

std::optional<TOutcome> TVendorPrefetch::TState::Take(const TRESTClient &AClient, const TRESTRequest &ARequest,
                                                      TOperation AOperation) {
  const int next = Taken;
  const bool same = next < KAheadCount && AOperation == KAheadSteps[next] && ARequest.Resource == Resources[next] &&
                    ARequest.Params().isEmpty() && !ARequest.HasBody() && ARequest.Accept.isEmpty() &&
                    ARequest.ConnectTimeoutMs == 0 && ARequest.TimeoutMs == 0 && AClient == Client;
  if (same) {
    std::unique_lock lock(Mutex);
    // The main thread's events go on meanwhile, so that the window's close is heard: it abandons the
    // start-up at once, and the thread gives its request up.
    while (Done <= next && !Finished) {
      lock.unlock();
      WaitHearingTheClose(std::chrono::milliseconds(5));
      if (MustAbandon())
        throw EAbandon();
      lock.lock();
    }
    if (Done > next) {
      ++Taken;
      return std::move(Outcomes[next]);
    }
  }
  // Asked otherwise than sent ahead: whatever is under way finishes first, so that requests still
  // go out one after the other and in the order asked.
  End();
  return std::nullopt;
}

namespace {

// Sends one request and gives the answer's status, 0 when no request was sent or no answer came.
// A status other than 200 and a failure to get an answer are shown here. AProxy, when given,
// replaces the stored proxy for this request (the proxy test).
int Send(TOperation AOperation, const QList<TField> &AFields, TRESTResponse &AAnswer,
         const TProxySettings *AProxy = nullptr) {
  if (VendorBaseURL().isEmpty())
    return 0;
  // A service that could not be reached once is not waited for again in the same start-up: the
  // rest of it takes the defaults. What the user asks for (an error report, a proxy test) is still
  // sent.
  if (GStartup.Mark == TStartupState::smNoAnswer && AOperation != opSubmitErrorReport && AOperation != opVpnConnection)
    return 0;
  const QString operation = OperationName(AOperation);
  TBusyCursor busy;
  bool answered = false;
  QString failure;
  int systemError = 0;
  try {
    TWWW_Vornalk module(AProxy == nullptr);
    if (AProxy)
      ApplyProxySettings(module.RESTClient, *AProxy);
    SetUpRequest(module.RESTRequest, AOperation, Resource(KOperations[AOperation].Entry));
    for (const TField &field : AFields)
      module.RESTRequest.AddParameter(field.Name, field.Value);
    std::optional<TOutcome> ahead;
    if (GPrefetch)
      ahead = GPrefetch->Take(module.RESTClient, module.RESTRequest, AOperation);
    if (!ahead) {
      module.RESTRequest.Execute();
      AAnswer = module.RESTResponse;
      answered = true;
    } else if (ahead->Other) {
      std::rethrow_exception(ahead->Other);
    } else if (ahead->Answered) {
      AAnswer = ahead->Answer;
      answered = true;
    } else {
      failure = ahead->Failure;
      systemError = ahead->SystemError;
    }
  } catch (const EVornalkError &e) {
    systemError = errno;
    failure = e.message();
  }
  if (!answered) {
    // No answer (connection, name, proxy, TLS, time-out) or a stored proxy that cannot be read:
    // reported like an unexpected answer, with the system's last error code in place of a status,
    // and the operation keeps its default.
    NoteNoAnswer();
    ShowUnhandledRESTError(systemError, operation, failure, Origin(operation));
    return 0;
  }
  if (AAnswer.StatusCode != 200)
    ShowResponseError(AAnswer, Origin(operation));
  return AAnswer.StatusCode;
}
} // namespace

TWWW_Vornalk::TWWW_Vornalk(bool AApplyStoredProxy) : RESTRequest(RESTClient, RESTResponse) {
  RESTClient.BaseURL = VendorBaseURL();
  RESTClient.ConnectTimeoutSeconds = KConnectTimeoutSeconds;
  RESTClient.TimeoutSeconds = KTimeoutSeconds;
  RESTClient.CACertificates = IniReadString(AppIniFile, QStringLiteral("Connection"), QStringLiteral("CACertificates"), QString(), false);
  if (AApplyStoredProxy)
    ApplyProxySettings(RESTClient);
}

TVendorStartup::TVendorStartup() {
  if (GStartup.Scopes++ > 0)
    return;
  GStartup.Mark = TStartupState::smAsking;
  ++GStartup.Count;
}

TVendorStartup::~TVendorStartup() {
  if (--GStartup.Scopes > 0)
    return;
  // Nothing more is taken from what was sent ahead.
  if (GPrefetch)
    GPrefetch->End();
  const auto end = [startup = GStartup.Count] {
    if (GStartup.Count == startup && GStartup.Scopes == 0)
      GStartup.Mark = TStartupState::smNone;
  };
  if (QCoreApplication *app = QCoreApplication::instance())
    QMetaObject::invokeMethod(app, end, Qt::QueuedConnection);
  else
    end();
}

TVendorPrefetch::TVendorPrefetch() {
  // Without a settings file the start-up cannot be known to send what is prepared here.
  if (AppIniFile.isEmpty() || VendorBaseURL().isEmpty() || GPrefetch)
    return;
  auto state = std::make_unique<TState>();
  try {
    // The request as the start-up's operations make it now; a stored proxy that cannot be read
    // is theirs to report.
    TWWW_Vornalk module;
    state->Client = module.RESTClient;
    for (int i = 0; i < KAheadCount; ++i)
      state->Resources[i] = Resource(KOperations[KAheadSteps[i]].Entry);
  } catch (...) {
    return;
  }
  try {
    state->Thread = std::thread([raw = state.get()] { raw->Run(); });
  } catch (const std::system_error &) {
    // The program's start made sure that threads can be made, but another process under the same
    // limit (a container's pids limit) may have taken them since: the start-up sends its requests
    // itself, in turn.
    return;
  }
  FState = std::move(state);
  GPrefetch = FState.get();
}

TVendorPrefetch::~TVendorPrefetch() {
  if (!FState)
    return;
  FState->End();
  if (GPrefetch == FState.get())
    GPrefetch = nullptr;
}

bool TVendorPrefetch::Started() const { return FState != nullptr; }

QString VendorBaseURL() {
  QString url = ConnectionSetting(QStringLiteral("VendorBaseURL"), KEntryBaseURL).trimmed();
  while (url.endsWith(QLatin1Char('/')))
    url.chop(1);
  return url;
}

bool UpdateRequired(const QString &AMinimumVersion, const QString &AForceUpdate) {
  if (AForceUpdate == QLatin1String("1"))
    return true;
  try {
    return CompareWithAppVersion(AMinimumVersion) == 1;
  } catch (const EConvertError &) {
    return false;
  }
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
  if (GStartup.Mark == TStartupState::smDateUnreadable)
    return ComputerDate();
  TRESTResponse answer;
  if (Send(opServerDate, {}, answer) != 200)
    return ComputerDate();
  const QString text = Member(answer, QStringLiteral("serverDate"));
  if (text.isEmpty())
    return ComputerDate();
  try {
    return ServerDateTextToDate(text);
  } catch (const EConvertError &) {
    // An answer that is not a date must not stop the start-up: shown, and the computer's date used
    // (for the rest of the start-up, which asks nothing more about it).
    if (GStartup.Mark == TStartupState::smAsking)
      GStartup.Mark = TStartupState::smDateUnreadable;
    ShowUnhandledRESTError(answer.StatusCode, answer.StatusText, answer.Content, Origin(OperationName(opServerDate)));
    return ComputerDate();
  }
}

int GetServerNotifications(QString &AVersion, QString &AMinimumVersion, QString &AForceUpdate,
                           QString &ANotification) {
  TRESTResponse answer;
  const int status = Send(opServerNotifications, {}, answer);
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
  const int status = Send(opServerUrls, {}, answer);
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
  if (Send(opSubmitErrorReport, fields, answer) != 200)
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
  return Send(opVpnConnection, {}, answer, &proxy) == 200;
}
