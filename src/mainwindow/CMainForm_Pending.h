#pragma once
// Temporary stand-ins for routines of neighbouring units that have not reached this branch yet.
// Each one is replaced by the real routine as soon as it lands; nothing here is meant to stay.

#include <QString>

// The HMRC client unit is not in the build yet: its sandbox switch reads as off.
inline bool MainFormSandboxMode() { return false; }

