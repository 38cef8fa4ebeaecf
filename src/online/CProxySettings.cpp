#include "online/CProxySettings.h"

#include "records/CObscuredStrings.h"
#include "records/CShared_CSV.h"
#include "records/CShared_Global.h"
#include "records/CShared_INI.h"

void ReadProxySettings(QString &AUserName, QString &APassword, QString &AServer, QString &APort) {
  AUserName.clear();
  APassword.clear();
  AServer.clear();
  APort.clear();
  const QString stored = IniReadString(AppIniFile, QStringLiteral("Application"), QStringLiteral("MTDProxy"),
                                       QString(), false);
  if (stored.isEmpty())
    return;
  const QString text = RevealText(stored);
  AUserName = CSVVariable(0, text, QLatin1Char('|'));
  APassword = CSVVariable(1, text, QLatin1Char('|'));
  AServer = CSVVariable(2, text, QLatin1Char('|'));
  APort = CSVVariable(3, text, QLatin1Char('|'));
}

void WriteProxySettings(const QString &AUserName, const QString &APassword, const QString &AServer,
                        const QString &APort) {
  // The settings file keeps a value on one line: the obscured form's line breaks are dropped
  // (revealing skips them anyway), so a long setting survives whole.
  QString obscured = ObscureText(QStringLiteral("%1|%2|%3|%4").arg(AUserName, APassword, AServer, APort));
  obscured.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
  IniWriteString(AppIniFile, QStringLiteral("Application"), QStringLiteral("MTDProxy"), obscured, true);
}

void ApplyProxySettings(TRESTClient &AClient) {
  QString userName, password, server, port;
  ReadProxySettings(userName, password, server, port);
  AClient.ProxyPassword = password;
  if (!port.isEmpty())
    AClient.ProxyPort = StrToInt(port);
  AClient.ProxyServer = server;
  AClient.ProxyUsername = userName;
}
