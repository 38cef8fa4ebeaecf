#include "framework/CFoundationShim.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QStandardPaths>

namespace {
QString GServerUrls;
}

QString Shim_AppIniFile() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Vornalk/App.ini");
}

bool Shim_IniReadBool(const QString &ASection, const QString &AIdent, bool ADefault) {
  QSettings s(Shim_AppIniFile(), QSettings::IniFormat);
  bool ok = false;
  const int v = s.value(ASection + QLatin1Char('/') + AIdent).toString().toInt(&ok);
  return ok ? v != 0 : ADefault;
}

void Shim_IniWriteBool(const QString &ASection, const QString &AIdent, bool AValue) {
  QSettings s(Shim_AppIniFile(), QSettings::IniFormat);
  s.setValue(ASection + QLatin1Char('/') + AIdent, AValue ? QStringLiteral("1") : QStringLiteral("0"));
}

QString Shim_IniReadString(const QString &ASection, const QString &AIdent, const QString &ADefault) {
  QSettings s(Shim_AppIniFile(), QSettings::IniFormat);
  return s.value(ASection + QLatin1Char('/') + AIdent, ADefault).toString();
}

void Shim_IniWriteString(const QString &ASection, const QString &AIdent, const QString &AValue) {
  QSettings s(Shim_AppIniFile(), QSettings::IniFormat);
  s.setValue(ASection + QLatin1Char('/') + AIdent, AValue);
}

QString Shim_GetHint(const QString &AKey) { return AKey.isEmpty() ? QString() : QStringLiteral("Hint ") + AKey; }

QString Shim_ServerUrl(const QString &AKey) {
  const QJsonObject o = QJsonDocument::fromJson(GServerUrls.toUtf8()).object();
  for (auto it = o.begin(); it != o.end(); ++it)
    if (it.key().compare(AKey, Qt::CaseInsensitive) == 0)
      return it.value().toString();
  return {};
}

void Shim_SetServerUrls(const QString &AJson) { GServerUrls = AJson; }
