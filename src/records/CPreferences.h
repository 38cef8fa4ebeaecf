#pragma once
// The user's eight yes/no choices, kept in section "Application" of the settings file under
// their own names and held in memory in Preferences.

#include <QString>

struct TPreferences {
  bool AutoTailorTaxReturn = false;
  bool BusinessNotFound = false;
  bool DisableIncomeTax = false;
  bool DisableValueAddedTax = false;
  bool ShowHints = false;
  bool ShowSFInstruction = false;
  bool ShowUpdates = false;
  bool WebPageConfirm = false;
};

// All false until LoadPreferences.
extern TPreferences Preferences;

// One preference: its settings key, its default and its field, in the order they are read and written.
struct TPreferenceKey {
  const char *FKey;
  bool FDefault;
  bool TPreferences::*FField;
};
extern const TPreferenceKey PreferenceKeys[8];

// Reads the eight keys (missing ones take their defaults); errors are not shown.
void LoadPreferences();
// Writes all eight keys in their order; errors are shown.
void SavePreferences();
// Set one preference and write its key at once (the "Do not show again" boxes).
void SetBusinessNotFoundPreference(bool AValue);
void SetShowSFInstructionPreference(bool AValue);
void SetShowUpdatesPreference(bool AValue);
