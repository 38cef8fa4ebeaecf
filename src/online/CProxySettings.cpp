/*
 * Joins the four proxy values with "|", obscures the result and stores it as one settings line;
 * reading reveals that line and splits it back by position. The REST client gets the values
 * through ApplyProxySettings, read fresh from the settings file on each call without a cache.
 */
#include "online/CProxySettings.h"

#include "online/CRESTClient.h"
#include "records/CObscuredStrings.h"
#include "records/CShared_CSV.h"
#include "records/CShared_Global.h"
#include "records/CShared_INI.h"

namespace {
const QChar KSeparator = QLatin1Char('|');

void CheckField(const QString &AValue) {
  if (AValue.contains(KSeparator))
    throw EVornalkError(QStringLiteral("A proxy setting cannot contain \"|\"."));
}
} // namespace

QString ProxySettingsText(const QString &AUserName, const QString &APassword, const QString &AServer,
                          const QString &APort) {
  // Every field is checked before any text is built, so a refused value leaves the stored setting
  // untouched.
  for (const QString *value : {&AUserName, &APassword, &AServer, &APort})
    CheckField(*value);
  const QString clear = AUserName + KSeparator + APassword + KSeparator + AServer + KSeparator + APort;
  // The obscured form is broken into lines of 76 characters; a settings file value is one line.
  QString obscured = ObscureText(clear);
  obscured.remove(QLatin1Char('\r'));
  obscured.remove(QLatin1Char('\n'));
  return obscured;
}

TProxySettings ProxySettingsFromText(const QString &AObscured) {
  TProxySettings result;
  // An empty stored value gives four empty fields without calling RevealText.
  if (AObscured.isEmpty())
    return result;
  const QString clear = RevealText(AObscured);
  // Fields are taken by position: 0 user, 1 password, 2 server, 3 port.
  result.UserName = CSVVariable(0, clear, KSeparator);
  result.Password = CSVVariable(1, clear, KSeparator);
  result.Server = CSVVariable(2, clear, KSeparator);
  result.Port = CSVVariable(3, clear, KSeparator);
  return result;
}

TProxySettings ReadProxySettings() {
  return ProxySettingsFromText(IniReadString(AppIniFile, QStringLiteral("Application"), QStringLiteral("MTDProxy"), QString(), false));
}

void ReadProxySettings(QString &AUserName, QString &APassword, QString &AServer, QString &APort) {
  // Clearing first means that when reading raises, the caller's strings are left empty rather than
  // holding earlier values.
  AUserName.clear();
  APassword.clear();
  AServer.clear();
  APort.clear();
  const TProxySettings proxy = ReadProxySettings();
  AUserName = proxy.UserName;
  APassword = proxy.Password;
  AServer = proxy.Server;
  APort = proxy.Port;
}

void WriteProxySettings(const QString &AUserName, const QString &APassword, const QString &AServer,
                        const QString &APort) {
  IniWriteString(AppIniFile, QStringLiteral("Application"), QStringLiteral("MTDProxy"),
                 ProxySettingsText(AUserName, APassword, AServer, APort), true);
}

void ApplyProxySettings(TRESTClient &AClient, const TProxySettings &AProxy) {
  AClient.ProxyPassword = AProxy.Password;
  // An empty port keeps whatever port the client already had.
  if (!AProxy.Port.isEmpty())
    AClient.ProxyPort = StrToInt(AProxy.Port);
  AClient.ProxyServer = AProxy.Server;
  AClient.ProxyUsername = AProxy.UserName;
}

void ApplyProxySettings(TRESTClient &AClient) { ApplyProxySettings(AClient, ReadProxySettings()); }
