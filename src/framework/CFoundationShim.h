#pragma once
// Temporary stand-ins for the settings-file, JSON and obscured-store routines that are being
// built alongside the framework. Everything here is replaced by the real routines as soon as
// they are in; nothing outside the framework and the preferences may use it.

#include <QString>

bool Shim_IniReadBool(const QString &ASection, const QString &AIdent, bool ADefault);
void Shim_IniWriteBool(const QString &ASection, const QString &AIdent, bool AValue);
QString Shim_IniReadString(const QString &ASection, const QString &AIdent, const QString &ADefault);
void Shim_IniWriteString(const QString &ASection, const QString &AIdent, const QString &AValue);
QString Shim_AppIniFile();

// The control hint stored under AKey (empty when there is none).
QString Shim_GetHint(const QString &AKey);

// The address of a web-link key in the web-link table (empty when absent).
QString Shim_ServerUrl(const QString &AKey);
void Shim_SetServerUrls(const QString &AJson);
