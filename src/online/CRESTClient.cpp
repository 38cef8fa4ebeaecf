#include "online/CRESTClient.h"

#include "records/CProgramState.h"
#include "records/CShared_Files.h"

#include <QFile>
#include <QUrl>

#include <curl/curl.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <memory>
#include <mutex>
#include <optional>

#include <sys/stat.h>

namespace {

// No answer we expect comes near this; a larger one is refused rather than filling memory.
constexpr qsizetype MaxAnswerBytes = 64 * 1024 * 1024;
// A bundle of every public authority is a few hundred kilobytes; a file far larger is not one.
constexpr qint64 KMaxAuthoritiesFileBytes = 8 * 1024 * 1024;

struct TCurlGlobal {
  TCurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
};

void EnsureCurlGlobal() {
  static TCurlGlobal global;
  (void)global;
}

struct TTransfer {
  QByteArray Body;
  QStringList Headers;
  int StatusCode = 0;
  QString StatusText;
  bool TooLarge = false;
};

size_t WriteBody(char *AData, size_t ASize, size_t ACount, void *AUser) {
  auto *t = static_cast<TTransfer *>(AUser);
  const size_t n = ASize * ACount;
  if (t->Body.size() + qsizetype(n) > MaxAnswerBytes) {
    t->TooLarge = true;
    return 0;
  }
  t->Body.append(AData, qsizetype(n));
  return n;
}

// What libcurl had counted as written for the request when the connection to the server was first
// ready: through a proxy, the CONNECT, which reaches no server. Only what it writes after this point
// goes to the server.
struct TServerReady {
  CURL *Handle = nullptr;
  std::optional<long> Counted;
};

// libcurl calls it once the connection to the server is ready (through the proxy's tunnel, its TLS
// handshake done), just before it writes the request to it. A question that libcurl sends again on
// a new connection comes here again; its first copy may have been written already, so the first
// count stays.
int NoteServerReady(void *AReady, char *, char *, int, int) {
  auto *ready = static_cast<TServerReady *>(AReady);
  if (!ready->Counted) {
    long counted = 0;
    curl_easy_getinfo(ready->Handle, CURLINFO_REQUEST_SIZE, &counted);
    ready->Counted = counted;
  }
  return CURL_PREREQFUNC_OK;
}

// Once the program is closing, a question is given up, and so is a change that no piece of work to
// finish waits for (an error report: no answer of it is stored). A change whose answer must be stored
// (a return, a token grant) runs to that answer, or until the close's cap is so near that its
// outcome must be said now. AChanges points to whether the request changes something.
int AbandonWhenClosing(void *AChanges, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const bool changes = *static_cast<const bool *>(AChanges);
  if (MaySend())
    return 0;
  return changes && WorkToFinishUnderway() && !ChangeMustGiveUp() ? 0 : 1;
}

size_t WriteHeader(char *AData, size_t ASize, size_t ACount, void *AUser) {
  auto *t = static_cast<TTransfer *>(AUser);
  const size_t n = ASize * ACount;
  QByteArray line(AData, qsizetype(n));
  while (line.endsWith('\n') || line.endsWith('\r'))
    line.chop(1);
  if (line.startsWith("HTTP/")) {
    // A new answer begins (an interim 1xx came first): only the final answer's lines count.
    t->Headers.clear();
    const QList<QByteArray> parts = line.split(' ');
    t->StatusCode = parts.size() > 1 ? parts.at(1).toInt() : 0;
    const qsizetype second = line.indexOf(' ', line.indexOf(' ') + 1);
    t->StatusText = second > 0 ? QString::fromLatin1(line.mid(second + 1)).trimmed() : QString();
  } else if (const qsizetype colon = line.indexOf(':'); colon > 0) {
    t->Headers << QString::fromLatin1(line.left(colon)).trimmed() + QLatin1Char('=') +
                      QString::fromUtf8(line.mid(colon + 1)).trimmed();
  }
  return n;
}

// The certificate authorities every request trusts: the system's (libcurl's built-in bundle and
// folder) and the configured file. Reading the system bundle costs more than a whole request to a
// near server, so the store is built once and used again while neither file changes. It is never
// freed: the process's last requests may still use it.
class TTrustStore {
public:
  // The store for ASystemFile/ASystemPath plus AExtraFile (may be empty), with a reference for the
  // caller. Raises ERESTClientError when the extra file cannot be read or holds no certificate.
  X509_STORE *Get(const QString &ASystemFile, const QString &ASystemPath, const QString &AExtraFile, QString &AKey) {
    const QString key = Stamp(ASystemFile) + QLatin1Char('|') + ASystemPath + QLatin1Char('|') + Stamp(AExtraFile);
    AKey = key;
    const std::lock_guard lock(FMutex);
    if (!FStore || key != FKey) {
      X509_STORE *store = Build(ASystemFile, ASystemPath, AExtraFile);
      if (FStore)
        X509_STORE_free(FStore);
      FStore = store;
      FKey = key;
    }
    X509_STORE_up_ref(FStore);
    return FStore;
  }

private:
  static QString Stamp(const QString &AFile) {
    if (AFile.isEmpty())
      return {};
    // One stat, its times in nanoseconds and no conversion to local time (each of which would look
    // at the time zone files again): this runs for every request.
    struct stat info {};
    if (::stat(QFile::encodeName(AFile).constData(), &info) != 0)
      return AFile + QStringLiteral("@missing");
    return AFile + QLatin1Char('@') + QString::number(qulonglong(info.st_dev)) + QLatin1Char(':') +
           QString::number(qulonglong(info.st_ino)) + QLatin1Char(':') +
           QString::number(qlonglong(info.st_mtim.tv_sec)) + QLatin1Char('.') +
           QString::number(qlonglong(info.st_mtim.tv_nsec)) + QLatin1Char('/') +
           QString::number(qlonglong(info.st_size));
  }

  // The configured file of further authorities, read as every file from outside is read: a pipe
  // or a device would block the request or read without end, so only a regular file of a bundle's
  // size is taken. Anything else fails the request before a connection is made.
  static QByteArray ReadExtraAuthorities(const QString &AFile) {
    QByteArray bytes;
    QString reason;
    switch (ReadRegularFile(AFile, KMaxAuthoritiesFileBytes, bytes, reason)) {
    case TFileRead::frRead:
      return bytes;
    case TFileRead::frTooLarge:
      reason = QStringLiteral("it is larger than %1 MB").arg(KMaxAuthoritiesFileBytes / (1024 * 1024));
      break;
    case TFileRead::frMissing:
      reason = QStringLiteral("there is no such file");
      break;
    case TFileRead::frCannotOpen:
    case TFileRead::frCannotRead:
      break;
    }
    throw ERESTClientError(
        QStringLiteral("The certificate authorities file \"%1\" cannot be read: %2.").arg(AFile, reason));
  }

  // A store with the system's bundle and folder and the configured file's authorities.
  static X509_STORE *Build(const QString &ASystemFile, const QString &ASystemPath, const QString &AExtraFile) {
    QByteArray extra;
    if (!AExtraFile.isEmpty())
      extra = ReadExtraAuthorities(AExtraFile);
    X509_STORE *store = X509_STORE_new();
    if (!store)
      throw ERESTClientError(QStringLiteral("Out of memory while preparing the request."));
    if (!ASystemFile.isEmpty())
      X509_STORE_load_file(store, QFile::encodeName(ASystemFile).constData());
    if (!ASystemPath.isEmpty())
      X509_STORE_load_path(store, QFile::encodeName(ASystemPath).constData());
    if (!AExtraFile.isEmpty()) {
      std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(extra.constData(), int(extra.size())), &BIO_free);
      int added = 0;
      while (X509 *cert = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr)) {
        if (X509_STORE_add_cert(store, cert) == 1)
          ++added;
        X509_free(cert);
      }
      if (added == 0) {
        X509_STORE_free(store);
        ERR_clear_error();
        throw ERESTClientError(
            QStringLiteral("The certificate authorities file \"%1\" holds no certificate.").arg(AExtraFile));
      }
    }
    ERR_clear_error();
    return store;
  }

  std::mutex FMutex;
  X509_STORE *FStore = nullptr;
  QString FKey;
};

TTrustStore &TrustStore() {
  static TTrustStore store;
  return store;
}

// The connection cache, TLS sessions and name lookups that every request of the process shares.
// A share belongs to one trust: when the trusted authorities change, the old share (and every
// connection verified under the old trust) is closed and a new one begins.
//
// libcurl does not support one connection cache used by transfers that run at the same time on
// different threads. The rule that keeps the share safe is one sender at a time: a transfer holds
// the share from its start to its end (TShareUse), and a request from another thread waits until
// it is done. The program sends from the main thread and, during the start-up, from the thread
// that asks the vendor's service ahead; the main thread waits for that thread's answers before it
// sends anything of its own, so the rule costs no wait in practice.
class TConnectionShare {
public:
  // Held by the one transfer that uses the share.
  std::mutex &Sender() { return FSender; }

  ~TConnectionShare() { Close(); }

  CURLSH *For(const QString &ATrustKey) {
    std::lock_guard lock(FMutex);
    if (FShare && ATrustKey != FTrustKey)
      CloseLocked();
    if (!FShare) {
      FShare = curl_share_init();
      if (!FShare)
        throw ERESTClientError(QStringLiteral("The HTTPS client could not be started."));
      curl_share_setopt(FShare, CURLSHOPT_LOCKFUNC, &Lock);
      curl_share_setopt(FShare, CURLSHOPT_UNLOCKFUNC, &Unlock);
      curl_share_setopt(FShare, CURLSHOPT_USERDATA, this);
      curl_share_setopt(FShare, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
      curl_share_setopt(FShare, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
      curl_share_setopt(FShare, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
      FTrustKey = ATrustKey;
    }
    ++FInUse;
    return FShare;
  }

  void Release() {
    std::lock_guard lock(FMutex);
    --FInUse;
  }

  void Close() {
    std::lock_guard lock(FMutex);
    CloseLocked();
  }

private:
  void CloseLocked() {
    // A share still attached to a running transfer cannot be cleaned up; the next call retries.
    if (!FShare || FInUse > 0)
      return;
    if (curl_share_cleanup(FShare) == CURLSHE_OK) {
      FShare = nullptr;
      FTrustKey.clear();
    }
  }

  static void Lock(CURL *, curl_lock_data AData, curl_lock_access, void *AUser) {
    static_cast<TConnectionShare *>(AUser)->FLocks[Slot(AData)].lock();
  }
  static void Unlock(CURL *, curl_lock_data AData, void *AUser) {
    static_cast<TConnectionShare *>(AUser)->FLocks[Slot(AData)].unlock();
  }
  static int Slot(curl_lock_data AData) { return int(AData) >= 0 && int(AData) < LockSlots ? int(AData) : 0; }

  static constexpr int LockSlots = CURL_LOCK_DATA_LAST;
  std::mutex FSender;
  std::mutex FMutex;
  std::mutex FLocks[LockSlots];
  CURLSH *FShare = nullptr;
  QString FTrustKey;
  int FInUse = 0;
};

TConnectionShare &ConnectionShare() {
  static TConnectionShare share;
  return share;
}

// Holds the share for one transfer, alone (see TConnectionShare), and detaches the handle before
// the share may be closed or used by the next sender.
struct TShareUse {
  std::lock_guard<std::mutex> Alone{ConnectionShare().Sender()};
  CURL *Handle;
  explicit TShareUse(CURL *AHandle, const QString &ATrustKey) : Handle(AHandle) {
    curl_easy_setopt(Handle, CURLOPT_SHARE, ConnectionShare().For(ATrustKey));
  }
  ~TShareUse() {
    curl_easy_setopt(Handle, CURLOPT_SHARE, nullptr);
    ConnectionShare().Release();
  }
};

CURLcode UseTrustStore(CURL *, void *ASslCtx, void *AStore) {
  SSL_CTX_set1_cert_store(static_cast<SSL_CTX *>(ASslCtx), static_cast<X509_STORE *>(AStore));
  return CURLE_OK;
}

// libcurl's built-in system authorities (file and folder).
void SystemAuthorities(CURL *AHandle, QString &AFile, QString &APath) {
  char *file = nullptr, *path = nullptr;
  curl_easy_getinfo(AHandle, CURLINFO_CAINFO, &file);
  curl_easy_getinfo(AHandle, CURLINFO_CAPATH, &path);
  AFile = file ? QFile::decodeName(file) : QString();
  APath = path ? QFile::decodeName(path) : QString();
}

bool HoldsLineBreakOrNull(const QString &AText) {
  for (const QChar c : AText)
    if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QChar(0))
      return true;
  return false;
}

// A header that could split into two (CR or LF) or be cut short (NUL) is never sent.
void CheckHeader(const QString &AName, const QString &AValue) {
  if (HoldsLineBreakOrNull(AName) || HoldsLineBreakOrNull(AValue))
    throw EVornalkError(
        QStringLiteral("The HTTP header \"%1\" holds a line break or a null character and was not sent.")
            .arg(QString(AName)
                     .replace(QLatin1Char('\r'), QLatin1Char(' '))
                     .replace(QLatin1Char('\n'), QLatin1Char(' '))
                     .remove(QChar(0))
                     .left(80)));
  if (AName.isEmpty() || AName.contains(QLatin1Char(':')) || AName.contains(QLatin1Char(' ')))
    throw EVornalkError(QStringLiteral("The HTTP header name \"%1\" is not valid.").arg(AName.left(80)));
}

// Header values not marked do-not-encode go out as printable ASCII: other bytes are escaped.
QByteArray EncodeHeaderValue(const QString &AValue) {
  static const char Hex[] = "0123456789ABCDEF";
  const QByteArray utf8 = AValue.toUtf8();
  QByteArray out;
  out.reserve(utf8.size());
  for (const char ch : utf8) {
    const auto b = static_cast<unsigned char>(ch);
    if (b >= 0x20 && b < 0x7F && b != '%') {
      out.append(ch);
    } else {
      out.append('%');
      out.append(Hex[b >> 4]);
      out.append(Hex[b & 0x0F]);
    }
  }
  return out;
}

QByteArray FormPair(const TRESTRequestParameter &AParam) {
  const QByteArray name = QUrl::toPercentEncoding(AParam.Name);
  const QByteArray value = AParam.DoNotEncode ? AParam.Value.toUtf8() : QUrl::toPercentEncoding(AParam.Value);
  return name + '=' + value;
}

struct TSList {
  curl_slist *List = nullptr;
  ~TSList() { curl_slist_free_all(List); }
  void Append(const QByteArray &ALine) {
    curl_slist *next = curl_slist_append(List, ALine.constData());
    if (!next)
      throw ERESTClientError(QStringLiteral("Out of memory while preparing the request."));
    List = next;
  }
};

} // namespace

void RESTCloseConnections() { ConnectionShare().Close(); }

QString TRESTResponse::HeaderValue(const QString &AName) const {
  for (const QString &line : Headers) {
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq >= 0 && line.left(eq).compare(AName, Qt::CaseInsensitive) == 0)
      return line.mid(eq + 1);
  }
  return {};
}

void TRESTResponse::Clear() {
  StatusCode = 0;
  StatusText.clear();
  Content.clear();
  RawBytes.clear();
  Headers.clear();
}

void TRESTRequest::AddParameter(const QString &AName, const QString &AValue, TRESTRequestParameterKind AKind,
                                bool ADoNotEncode) {
  FParams.append(TRESTRequestParameter{AName, AValue, AKind, ADoNotEncode});
}

void TRESTRequest::AddBody(const QString &ABody, const QString &AContentType) {
  FBody = ABody;
  FBodyContentType = AContentType;
  FHasBody = true;
}

void TRESTRequest::ClearParameters() {
  FParams.clear();
  FBody.clear();
  FBodyContentType.clear();
  FHasBody = false;
}

QString TRESTRequest::FullURL() const {
  QByteArray query;
  const bool inQuery = Method == TRESTRequestMethod::rmGET || FHasBody;
  if (inQuery) {
    for (const TRESTRequestParameter &p : FParams) {
      if (p.Kind != TRESTRequestParameterKind::pkGETorPOST)
        continue;
      if (!query.isEmpty())
        query += '&';
      query += FormPair(p);
    }
  }
  QString url = FClient.BaseURL + Resource;
  if (!query.isEmpty())
    url += (Resource.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?')) + QString::fromLatin1(query);
  return url;
}

void TRESTRequest::Execute() {
  EnsureCurlGlobal();
  // Once the program is closing nothing new is sent: nobody will see the answer.
  if (!MaySend())
    throw EAbandon();

  // Everything that can be refused is checked before a connection is made.
  TSList headers;
  const QString accept = Accept.isEmpty() ? FClient.Accept : Accept;
  if (!accept.isEmpty()) {
    CheckHeader(QStringLiteral("Accept"), accept);
    headers.Append("Accept: " + accept.toUtf8());
  }
  for (const TRESTRequestParameter &p : FParams) {
    if (p.Kind != TRESTRequestParameterKind::pkHTTPHEADER)
      continue;
    CheckHeader(p.Name, p.Value);
    const QByteArray value = p.DoNotEncode ? p.Value.toUtf8() : EncodeHeaderValue(p.Value);
    // libcurl sends "Name;" as a header with an empty value ("Name:" would remove the header).
    headers.Append(value.isEmpty() ? p.Name.toUtf8() + ';' : p.Name.toUtf8() + ": " + value);
  }

  QByteArray postBody;
  const bool isPost = Method == TRESTRequestMethod::rmPOST;
  if (isPost) {
    if (FHasBody) {
      postBody = FBody.toUtf8();
      CheckHeader(QStringLiteral("Content-Type"), FBodyContentType);
      headers.Append("Content-Type: " + FBodyContentType.toUtf8());
    } else {
      for (const TRESTRequestParameter &p : FParams) {
        if (p.Kind != TRESTRequestParameterKind::pkGETorPOST)
          continue;
        if (!postBody.isEmpty())
          postBody += '&';
        postBody += FormPair(p);
      }
      headers.Append("Content-Type: application/x-www-form-urlencoded");
    }
    // The answer is awaited in one round trip; no interim "100 Continue".
    headers.Append("Expect:");
  }

  TTransfer transfer;
  const QByteArray url = FullURL().toUtf8();
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
  if (!curl)
    throw ERESTClientError(QStringLiteral("The HTTPS client could not be started."));
  CURL *h = curl.get();
  QString systemFile, systemPath, trustKey;
  SystemAuthorities(h, systemFile, systemPath);
  std::unique_ptr<X509_STORE, decltype(&X509_STORE_free)> trust(
      TrustStore().Get(systemFile, systemPath, FClient.CACertificates, trustKey), &X509_STORE_free);
  char errorBuffer[CURL_ERROR_SIZE] = {0};

  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorBuffer);
  curl_easy_setopt(h, CURLOPT_URL, url.constData());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_VERBOSE, 0L); // it would print tokens
  curl_easy_setopt(h, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(h, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS,
                   ConnectTimeoutMs > 0 ? ConnectTimeoutMs : FClient.ConnectTimeoutSeconds * 1000L);
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, TimeoutMs > 0 ? TimeoutMs : FClient.TimeoutSeconds * 1000L);
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.List);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &WriteBody);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &WriteHeader);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &transfer);
  // The trust comes from the prepared store alone; libcurl loads no authorities of its own.
  curl_easy_setopt(h, CURLOPT_CAINFO, nullptr);
  curl_easy_setopt(h, CURLOPT_CAPATH, nullptr);
  curl_easy_setopt(h, CURLOPT_SSL_CTX_FUNCTION, &UseTrustStore);
  curl_easy_setopt(h, CURLOPT_SSL_CTX_DATA, trust.get());

  // An empty proxy string also stops libcurl from taking one from the environment.
  const QByteArray proxy = FClient.ProxyServer.trimmed().toUtf8();
  const QByteArray proxyUser = FClient.ProxyUsername.toUtf8();
  const QByteArray proxyPassword = FClient.ProxyPassword.toUtf8();
  curl_easy_setopt(h, CURLOPT_PROXY, proxy.constData());
  if (!proxy.isEmpty()) {
    if (FClient.ProxyPort > 0)
      curl_easy_setopt(h, CURLOPT_PROXYPORT, long(FClient.ProxyPort));
    if (!proxyUser.isEmpty() || !proxyPassword.isEmpty()) {
      curl_easy_setopt(h, CURLOPT_PROXYUSERNAME, proxyUser.constData());
      curl_easy_setopt(h, CURLOPT_PROXYPASSWORD, proxyPassword.constData());
    }
    curl_easy_setopt(h, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  }

  // A change goes on a connection of its own and is never sent twice (see TRESTRequestEffect). That
  // connection is closed after its answer: the kept one stays the one the next requests use.
  const bool changes = ChangesSomething();
  if (changes) {
    curl_easy_setopt(h, CURLOPT_FRESH_CONNECT, 1L);
    curl_easy_setopt(h, CURLOPT_FORBID_REUSE, 1L);
  }
  if (isPost) {
    curl_easy_setopt(h, CURLOPT_POST, 1L);
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE, long(postBody.size()));
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, postBody.constData()); // "" when empty: an empty body
  } else {
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
  }
  // libcurl asks at least once a second whether to go on.
  curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &AbandonWhenClosing);
  curl_easy_setopt(h, CURLOPT_XFERINFODATA, &changes);

  // A libcurl older than 7.80 refuses the hook: no failure could then be told sent, and a change whose
  // answer was lost would look as if it never went out. A change is not sent at all there.
  TServerReady serverReady{h, std::nullopt};
  const bool tellsSent = curl_easy_setopt(h, CURLOPT_PREREQDATA, &serverReady) == CURLE_OK &&
                         curl_easy_setopt(h, CURLOPT_PREREQFUNCTION, &NoteServerReady) == CURLE_OK;
  if (!tellsSent && changes)
    throw ERESTClientError(QStringLiteral("The request to %1 was not sent: libcurl %2 cannot tell whether a request "
                                          "reached the server; version 7.80 or later is needed.")
                               .arg(FClient.BaseURL, QString::fromLatin1(curl_version_info(CURLVERSION_NOW)->version)));

  CURLcode rc;
  {
    const TShareUse share(h, trustKey);
    rc = curl_easy_perform(h);
  }
  // A change given up for the close's cap is a change whose answer is lost: its caller says so.
  const bool gaveUp = rc == CURLE_ABORTED_BY_CALLBACK && changes && ChangeMustGiveUp();
  if (rc == CURLE_ABORTED_BY_CALLBACK && !gaveUp)
    throw EAbandon();
  if (rc != CURLE_OK) {
    QString why;
    if (gaveUp)
      why = QStringLiteral("No answer came before the program had to end.");
    else if (transfer.TooLarge)
      why = QStringLiteral("The answer is larger than %1 MB.").arg(MaxAnswerBytes / (1024 * 1024));
    else
      why = QString::fromUtf8(errorBuffer[0] ? errorBuffer : curl_easy_strerror(rc)).trimmed();
    // The server may have received the request once any of it was written to the server's
    // connection, after its TLS handshake. Nothing before that reached a server: a refused
    // connection, a proxy's refusal or dropped tunnel, a handshake that failed or timed out.
    long counted = 0;
    curl_easy_getinfo(h, CURLINFO_REQUEST_SIZE, &counted);
    const bool sent = serverReady.Counted && counted > *serverReady.Counted;
    throw ERESTClientError(QStringLiteral("The request to %1 failed: %2").arg(FClient.BaseURL, why), sent);
  }

  FResponse.Clear();
  long code = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &code);
  FResponse.StatusCode = int(code);
  FResponse.StatusText = transfer.StatusText;
  FResponse.Headers = transfer.Headers;
  FResponse.RawBytes = transfer.Body;
  FResponse.Content = QString::fromUtf8(transfer.Body);
}
