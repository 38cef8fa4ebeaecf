#pragma once
// The HTTPS client that every online request is made with: HMRC's interfaces, the vendor's web
// service and the proxy test. A request module is a client, a request and a response made together
// for one call and thrown away after it; the call is synchronous.
//
// Every HTTP status, 4xx and 5xx included, is an answer. Only a failure to get an answer at all
// (connection, name resolution, proxy, TLS, time-out) raises ERESTClientError.
//
// The modules of one process share their connections: a request to a host that an earlier request
// reached goes out on that request's connection (and TLS session), so it costs one round trip
// instead of three. Each request still has its own transfer with every TLS rule applied. Requests
// made on different threads at the same time are sent one after the other. A request that changes
// something opens a connection of its own and goes out once (see TRESTRequestEffect).

#include "records/CShared_Types.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// No answer could be had; the message says why (it never holds a token or a password).
class ERESTClientError : public EVornalkError {
public:
  explicit ERESTClientError(const QString &AMessage, bool ASent = false) : EVornalkError(AMessage), FSent(ASent) {}
  // The request itself went out, wholly or in part, to the server's connection after its TLS
  // handshake, and its answer was lost (an empty reply, a time-out or a dropped connection while
  // waiting): the server may have received it and acted on it. Never for a request that reached no
  // server, though something went out to a proxy: a proxy's refusal or dropped tunnel, a handshake
  // that failed or timed out.
  bool Sent() const { return FSent; }

private:
  bool FSent = false;
};

enum class TRESTRequestMethod { rmGET, rmPOST };

// What a request does at the server, which decides the connection it goes on.
//
// libcurl sends a request again by itself, on a new connection, when a kept connection dies before
// any answer came; the server may have received the first one and acted on it. A request that
// changes something (a return, a token grant or refresh, a test user, an error report) must never
// be sent twice: it goes on a connection of its own, where libcurl never sends it again, and a
// connection that dies after it was sent is no answer, raised as a time-out is. A question changes
// nothing, so asking it twice is harmless: it goes on the kept connection and saves the round trips
// of a new one.
//
// Every GET is a question, whatever it is marked. A POST is a change unless its caller marks it a
// question; the only POSTs so marked are the vendor service's reference date and proxy test (its
// table of operations, CWWW_Vornalk). Every HMRC POST changes something and keeps the default.
enum class TRESTRequestEffect { reChange, reQuestion };

// Where a parameter travels: a GET-or-POST parameter is a query parameter of a GET (and of a POST
// that carries a body) and a field of the form-encoded body of a POST; an HTTP header is a header.
enum class TRESTRequestParameterKind { pkGETorPOST, pkHTTPHEADER };

struct TRESTRequestParameter {
  QString Name;
  QString Value;
  TRESTRequestParameterKind Kind = TRESTRequestParameterKind::pkGETorPOST;
  bool DoNotEncode = false;
};

// What a request is sent with: the address, the default Accept value, the proxy and the trust.
class TRESTClient {
public:
  // The request's resource is appended to it ("https://host", no trailing "/").
  QString BaseURL;
  // Accept of every request that does not set its own; empty sends libcurl's "*/*".
  QString Accept;
  // An empty server means no proxy at all (proxies of the environment are never used silently).
  QString ProxyServer;
  int ProxyPort = 0; // 0: the port in ProxyServer, or the proxy protocol's default
  QString ProxyUsername;
  QString ProxyPassword;
  // A PEM file of further certificate authorities trusted beside the system's (a corporate proxy
  // that inspects TLS, or a test CA). Empty: the system's authorities only.
  QString CACertificates;
  long ConnectTimeoutSeconds = 30;
  long TimeoutSeconds = 120;

  // Two clients send a request alike when every setting is the same.
  bool operator==(const TRESTClient &) const = default;
};

// Closes every connection kept for reuse; the next request opens a new one. Also happens by
// itself when the trusted authorities change, so a connection is never used under a trust it was
// not verified with.
void RESTCloseConnections();

class TRESTResponse {
public:
  int StatusCode = 0;
  QString StatusText;
  QString Content;     // the body as UTF-8 text
  QByteArray RawBytes; // the body as received
  QStringList Headers; // "Name=value" lines of the final answer, in the order received

  // The value of the first header named AName (letter case ignored); empty when there is none.
  QString HeaderValue(const QString &AName) const;
  void Clear();
};

class TRESTRequest {
public:
  TRESTRequest(TRESTClient &AClient, TRESTResponse &AResponse) : FClient(AClient), FResponse(AResponse) {}

  TRESTRequestMethod Method = TRESTRequestMethod::rmGET;
  // Begins with "/"; may hold a query, which then precedes the GET-or-POST parameters.
  QString Resource;
  // Replaces the client's Accept value for this request when not empty.
  QString Accept;
  // Time-outs of this request alone, in milliseconds; 0 keeps the client's.
  long ConnectTimeoutMs = 0;
  long TimeoutMs = 0;
  // Of a POST; a GET is always a question.
  TRESTRequestEffect Effect = TRESTRequestEffect::reChange;
  // The one reading of the two above: whether this request changes something at the server.
  bool ChangesSomething() const {
    return Method != TRESTRequestMethod::rmGET && Effect == TRESTRequestEffect::reChange;
  }

  // Values are percent-encoded for a query or a form body (header values: every byte outside
  // printable ASCII) unless ADoNotEncode, in which case they are sent exactly as given.
  void AddParameter(const QString &AName, const QString &AValue,
                    TRESTRequestParameterKind AKind = TRESTRequestParameterKind::pkGETorPOST,
                    bool ADoNotEncode = false);
  // A body of its own: the GET-or-POST parameters then travel in the query.
  void AddBody(const QString &ABody, const QString &AContentType = QStringLiteral("application/json"));
  void ClearParameters();

  const QList<TRESTRequestParameter> &Params() const { return FParams; }
  const QString &Body() const { return FBody; }
  bool HasBody() const { return FHasBody; }
  TRESTClient &Client() const { return FClient; }
  TRESTResponse &Response() const { return FResponse; }

  // The full address the request goes to, query included.
  QString FullURL() const;

  // Sends the request and waits for the answer, which replaces the response's contents. Raises
  // ERESTClientError when no answer could be had, and EVornalkError, before anything is sent, for a
  // header name or value that holds CR, LF or NUL.
  void Execute();

private:
  TRESTClient &FClient;
  TRESTResponse &FResponse;
  QList<TRESTRequestParameter> FParams;
  QString FBody;
  QString FBodyContentType;
  bool FHasBody = false;
};
