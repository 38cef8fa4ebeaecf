#pragma once
// An agent acting for businesses and taxpayers, as stored in its entity file.

#include <QString>
#include <memory>

class TJson_Agent {
public:
  // A new agent: a new GUID, not active, everything else empty.
  TJson_Agent();

  // The agent read from JSON text. Member names may be in any letter case; members that are
  // missing keep the defaults of a new agent (so an agent without "gUID" gets a new GUID), and
  // unknown members are ignored. Empty text or null gives no agent; any other text that is not
  // a JSON object raises EConvertError.
  static std::unique_ptr<TJson_Agent> FromJsonString(const QString &AJsonString);
  // Compact JSON, members in field order, ASCII only.
  QString ToJsonString() const;

  const QString &AccessToken() const { return FAccessToken; }
  void SetAccessToken(const QString &AValue) { FAccessToken = AValue; }
  bool Active() const { return FActive; }
  void SetActive(bool AValue) { FActive = AValue; }
  const QString &Address() const { return FAddress; }
  void SetAddress(const QString &AValue) { FAddress = AValue; }
  bool EnrolledIT() const { return FEnrolledIT; }
  void SetEnrolledIT(bool AValue) { FEnrolledIT = AValue; }
  bool EnrolledVAT() const { return FEnrolledVAT; }
  void SetEnrolledVAT(bool AValue) { FEnrolledVAT = AValue; }
  const QString &GUID() const { return FGUID; }
  void SetGUID(const QString &AValue) { FGUID = AValue; }
  const QString &Name() const { return FName; }
  void SetName(const QString &AValue) { FName = AValue; }
  const QString &Notes() const { return FNotes; }
  void SetNotes(const QString &AValue) { FNotes = AValue; }
  const QString &RefreshToken() const { return FRefreshToken; }
  void SetRefreshToken(const QString &AValue) { FRefreshToken = AValue; }
  const QString &Vrn() const { return FVrn; }
  void SetVrn(const QString &AValue) { FVrn = AValue; }

private:
  QString FAccessToken;
  bool FActive = false;
  QString FAddress;
  bool FEnrolledIT = false;
  bool FEnrolledVAT = false;
  QString FGUID;
  QString FName;
  QString FNotes;
  QString FRefreshToken;
  QString FVrn;
};
