#pragma once
// A stand-in for HMRC's API host: the OAuth token endpoint and every VAT endpoint the program
// calls, answering with the shapes of HMRC's documentation. It keeps one current token pair, the
// way HMRC does: a request with another bearer gets 401 INVALID_CREDENTIALS, a refresh with the
// current refresh token gets a new pair (and the old one stops working), any other refresh token
// gets 400 invalid_grant.
//
// Failures beyond that are scripted per test with answerOnce (see StandinServer), and any answer
// can be replaced with on().

#include "standins/StandinServer.h"

#include <mutex>

class HmrcStandin : public StandinServer {
public:
  explicit HmrcStandin(const TestCertificates &ACertificates, TlsRange ATls = {});

  // The credentials the token endpoint accepts (anything else: 401 invalid_client).
  static QString clientId() { return QStringLiteral("standin-client-id"); }
  static QString clientSecret() { return QStringLiteral("standin-client-secret"); }
  // The one authorisation code the token endpoint exchanges.
  static QString authorisationCode() { return QStringLiteral("standin-code-4711"); }
  // A VRN the VAT-number checks do not know (404 NOT_FOUND).
  static QString unknownVrn() { return QStringLiteral("999999999"); }

  // Points the program's connection settings (App.ini, section Connection) at this stand-in: its
  // credentials, its address and the CA that signed its certificate.
  void writeConnectionSettings(const QString &ACaFile) const;
  // Writes a business into the data folder AFolder (made when missing), connected with this
  // stand-in: its VAT tokens are the pair it honours now. DataFolder is left empty.
  void writeConnectedBusiness(const QString &AFolder, const QString &AName, const QString &AVrn) const;

  // The pair HMRC currently honours.
  void setTokens(const QString &AAccess, const QString &ARefresh);
  QString accessToken() const;
  QString refreshToken() const;
  // How many pairs the token endpoint has issued (authorisation code and refresh).
  int grantsIssued() const;

  // The bodies the VAT endpoints answer with (the obligations are filtered by "status").
  static QByteArray obligationsAnswer();
  static QByteArray liabilitiesAnswer();
  static QByteArray paymentsAnswer();
  static QByteArray penaltiesAnswer();
  static QByteArray financialDetailsAnswer();
  static QByteArray viewReturnAnswer();
  static QByteArray submitReturnAnswer();
  // Receipt headers of a submitted return.
  static QByteArray receiptId() { return "2dd537bc-4244-4ebf-bac9-96321be13cdc"; }
  static QByteArray receiptTimestamp() { return "2018-02-14T09:32:15Z"; }
  static QByteArray correlationId() { return "c75f40a6-a3df-4429-a697-471eeec46435"; }

private:
  StandinResponse Token(const StandinRequest &ARequest);
  bool Authorised(const StandinRequest &ARequest, bool AApplication) const;

  mutable std::mutex FMutex;
  QString FAccess = QStringLiteral("standin-access-0");
  QString FRefresh = QStringLiteral("standin-refresh-0");
  QStringList FApplicationTokens;
  int FIssued = 0;
};

// Puts the relay route of the vendor's web service on AServer: a request to AResource whose
// parameter AParameter holds a full HTTPS address is forwarded there (same method, headers, other
// parameters and body; the stand-in behind it must be signed by the authority in ACaFile) and
// HMRC's answer comes back as 200 with the envelope {"code", "status", "response",
// "X-Correlationid", "Receipt-Id", "Receipt-Timestamp"}. A forward that fails answers 502.
void installRelay(StandinServer &AServer, const QString &AResource, const QString &AParameter, const QString &ACaFile);
