/*
 * Reads and writes the preferences through the table PreferenceKeys, which pairs each settings key
 * with its default and its field in Preferences, so loading and saving cover the same keys in the
 * same order; the three setters change one field and write its key at once.
 */
#include "records/CPreferences.h"

#include "records/CShared_Global.h"
#include "records/CShared_INI.h"

TPreferences Preferences;

// Each row's member pointer must name its own key's field; a field added to TPreferences but not
// here is neither read nor written.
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

// The last argument true shows write errors, unlike LoadPreferences, which passes false.
void Write(const char *AKey, bool AValue) { IniWriteBool(AppIniFile, KSection, QString::fromLatin1(AKey), AValue, true); }
} // namespace

void LoadPreferences() {
  for (const TPreferenceKey &k : PreferenceKeys)
    Preferences.*k.FField = IniReadBool(AppIniFile, KSection, QString::fromLatin1(k.FKey), k.FDefault, false);
}

void SavePreferences() {
  for (const TPreferenceKey &k : PreferenceKeys)
    Write(k.FKey, Preferences.*k.FField);
}

void SetBusinessNotFoundPreference(bool AValue) {
  Preferences.BusinessNotFound = AValue;
  // The key text must match its row in PreferenceKeys, or the value is saved where LoadPreferences
  // never reads it.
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
