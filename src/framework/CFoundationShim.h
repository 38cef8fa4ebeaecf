#pragma once
// Temporary stand-ins for the obscured store's hints and the web-link table, which are being
// built alongside the framework. Replaced by the real routines as soon as they are in; nothing
// outside the framework and the preferences may use it.

#include <QString>

// The control hint stored under AKey (empty when there is none).
QString Shim_GetHint(const QString &AKey);

// The web-link table (a JSON object) and the address of one of its keys (empty when absent).
QString Shim_ServerUrl(const QString &AKey);
void Shim_SetServerUrls(const QString &AJson);
