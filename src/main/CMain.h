#pragma once
// The program's main block: one copy per machine, the application object, the main window and the
// message loop until the program ends.

// The name that keeps a second copy away: an abstract local socket, so nothing is left behind on
// disk and the system frees it when the process ends, however it ends.
inline constexpr const char *SingleInstanceName = "vornalk-36217807DD52450F8A1DA7BB3A9681BE";

// Runs the program; the process's exit code.
int VornalkMain(int &argc, char **argv);
