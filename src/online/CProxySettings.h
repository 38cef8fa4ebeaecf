#pragma once
// The one HTTP proxy that all of the program's HTTPS traffic may go through, stored obscured in
// the settings file (key MTDProxy of section Application) as "user|password|server|port".

#include "online/CRESTClient.h"

#include <QString>

// The four values; all empty when nothing is stored. A stored value that does not reveal into
// four "|"-separated fields raises EVornalkError "CSV variable not found.".
void ReadProxySettings(QString &AUserName, QString &APassword, QString &AServer, QString &APort);
// Stores the four values (obscured, on one line); a write failure is shown.
void WriteProxySettings(const QString &AUserName, const QString &APassword, const QString &AServer,
                        const QString &APort);
// Puts the stored proxy on a client: password, port (when one is stored), server, user name. An
// empty server means no proxy. Raises like ReadProxySettings, and EConvertError for a port that is
// not a whole number.
void ApplyProxySettings(TRESTClient &AClient);
