/*
 * Hints are made from the key alone, and web-link addresses are read from a JSON text that
 * Shim_SetServerUrls keeps in a file-level string.
 */
#include "framework/CFoundationShim.h"

#include "records/CShared_Json.h"

namespace {
QString GServerUrls;
}

QString Shim_GetHint(const QString &AKey) { return AKey.isEmpty() ? QString() : QStringLiteral("Hint ") + AKey; }

QString Shim_ServerUrl(const QString &AKey) { return JsonValueText(GServerUrls, AKey); }

void Shim_SetServerUrls(const QString &AJson) { GServerUrls = AJson; }
