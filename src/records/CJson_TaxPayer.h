#pragma once
// A self-assessment taxpayer, as stored in its entity file.

#include <QString>
#include <memory>

class TJson_TaxPayer {
public:
  // A new taxpayer: active, everything else empty.
  TJson_TaxPayer() = default;

  // The taxpayer read from JSON text, by the rules of TJson_Agent::FromJsonString.
  static std::unique_ptr<TJson_TaxPayer> FromJsonString(const QString &AJsonString);
  QString ToJsonString() const;

  const QString &AccessToken() const { return FAccessToken; }
  void SetAccessToken(const QString &AValue) { FAccessToken = AValue; }
  bool Active() const { return FActive; }
  void SetActive(bool AValue) { FActive = AValue; }
  const QString &Address() const { return FAddress; }
  void SetAddress(const QString &AValue) { FAddress = AValue; }
  const QString &AgentGUID() const { return FAgentGUID; }
  void SetAgentGUID(const QString &AValue) { FAgentGUID = AValue; }
  const QString &Name() const { return FName; }
  void SetName(const QString &AValue) { FName = AValue; }
  const QString &Nin() const { return FNin; }
  void SetNin(const QString &AValue) { FNin = AValue; }
  const QString &Notes() const { return FNotes; }
  void SetNotes(const QString &AValue) { FNotes = AValue; }
  const QString &RefreshToken() const { return FRefreshToken; }
  void SetRefreshToken(const QString &AValue) { FRefreshToken = AValue; }

private:
  QString FAccessToken;
  bool FActive = true;
  QString FAddress;
  QString FAgentGUID;
  QString FName;
  QString FNin;
  QString FNotes;
  QString FRefreshToken;
};
