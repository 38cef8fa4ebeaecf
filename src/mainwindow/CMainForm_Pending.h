#pragma once
// Temporary stand-ins for routines of neighbouring units that have not reached this branch yet.
// Each one is replaced by the real routine as soon as it lands; nothing here is meant to stay.

#include <QString>

inline bool MainFormSandboxMode() { return false; }
inline QString &MainFormDataFolder() {
  static QString folder;
  return folder;
}
inline int MainFormTaxPayerCount() { return 0; }
inline bool MainFormHasTaxPayer() { return false; }
inline int MainFormBusinessCount() { return 0; }
inline bool MainFormHasBusiness() { return false; }
inline int MainFormAgentCount() { return 0; }
