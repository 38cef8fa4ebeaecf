#include "records/CPreferences.h"

#include "framework/CFoundationShim.h"

TPreferences Preferences;

const TPreferenceKey PreferenceKeys[8] = {
    {"AutoTailorTaxReturn", true, &TPreferences::AutoTailorTaxReturn},
    {"BusinessNotFound", true, &TPreferences::BusinessNotFound},
    {"DisableIncomeTax", false, &TPreferences::DisableIncomeTax},
    {"DisableValueAddedTax", false, &TPreferences::DisableValueAddedTax},
    {"ShowHints", true, &TPreferences::ShowHints},
    {"ShowSFInstruction", true, &TPreferences::ShowSFInstruction},
    {"ShowUpdates", true, &TPreferences::ShowUpdates},
    {"WebPageConfirm", false, &TPreferences::WebPageConfirm},
};

namespace {
const QString KSection = QStringLiteral("Application");

void Write(const char *AKey, bool AValue) { Shim_IniWriteBool(KSection, QString::fromLatin1(AKey), AValue); }
} // namespace

void LoadPreferences() {
  for (const TPreferenceKey &k : PreferenceKeys)
    Preferences.*k.FField = Shim_IniReadBool(KSection, QString::fromLatin1(k.FKey), k.FDefault);
}

void SavePreferences() {
  for (const TPreferenceKey &k : PreferenceKeys)
    Write(k.FKey, Preferences.*k.FField);
}

void SetBusinessNotFoundPreference(bool AValue) {
  Preferences.BusinessNotFound = AValue;
  Write("BusinessNotFound", AValue);
}

void SetShowSFInstructionPreference(bool AValue) {
  Preferences.ShowSFInstruction = AValue;
  Write("ShowSFInstruction", AValue);
}

void SetShowUpdatesPreference(bool AValue) {
  Preferences.ShowUpdates = AValue;
  Write("ShowUpdates", AValue);
}
