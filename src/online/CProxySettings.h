#pragma once
// The one HTTP proxy that all of the program's HTTPS traffic (HMRC and the vendor's web service)
// may go through. It is kept obscured in the settings file, key MTDProxy of section Application,
// as "user|password|server|port" on one line.

#include <QString>

class TRESTClient;

// The four values of a proxy setting.
struct TProxySettings {
  QString UserName;
  QString Password;
  QString Server;
  QString Port;
};

// The stored setting, all empty when nothing is stored. Raises "CSV variable not found." when the
// stored value does not reveal into four fields.
void ReadProxySettings(QString &AUserName, QString &APassword, QString &AServer, QString &APort);
TProxySettings ReadProxySettings();

// Stores the four values (a settings-file failure is shown to the user). Raises when a value holds
// "|", which would shift the fields of the stored text.
void WriteProxySettings(const QString &AUserName, const QString &APassword, const QString &AServer,
                        const QString &APort);

// The obscured one-line text that WriteProxySettings stores for the four values.
QString ProxySettingsText(const QString &AUserName, const QString &APassword, const QString &AServer,
                          const QString &APort);
// The four values read back from such a text (what a later ReadProxySettings will give).
TProxySettings ProxySettingsFromText(const QString &AObscured);

// Puts AProxy on a client; an empty server leaves the client without proxy, and an empty port
// leaves the client's port as it is.
void ApplyProxySettings(TRESTClient &AClient, const TProxySettings &AProxy);
// Puts the stored setting on a client. Raises as ReadProxySettings does.
void ApplyProxySettings(TRESTClient &AClient);
