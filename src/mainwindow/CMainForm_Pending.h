#pragma once
// Temporary stand-ins for routines of neighbouring units that have not reached this branch yet.
// Each one is replaced by the real routine as soon as it lands; nothing here is meant to stay.

#include <QString>
#include <cstdint>

class QWidget;

inline bool MainFormSandboxMode() { return false; }
inline bool MainFormInitAppPaths() { return false; }
inline void MainFormReadSettings(QWidget *, std::uint8_t &) {}
inline QString MainFormAppVersion() {
  return QStringLiteral("%1.%2").arg(VORNALK_VERSION_MAJOR).arg(VORNALK_VERSION_MINOR);
}
inline void MainFormOpenWebLink(QWidget *, int) {}
inline int MainFormTaxPayerCount() { return 0; }
inline bool MainFormHasTaxPayer() { return false; }
inline int MainFormBusinessCount() { return 0; }
inline bool MainFormHasBusiness() { return false; }
inline int MainFormAgentCount() { return 0; }
