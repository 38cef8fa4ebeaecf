#pragma once
// How the program ends when the user (or the system) closes it.
//
// The main window's close ends the program however it comes: its close button, a signal from the
// system, the application told to quit, the session ending. A close can reach the program while a
// handler waits in a modal window's loop (a start-up message, a dialog the user opened): the loop
// then returns, and the handler must not carry on as if the user had answered, taking the lock,
// listing records or sending requests after the window has gone. So every modal loop of the
// program runs through ExecModal (TForm::exec does so too), and the start-up passes
// AbandonIfEnding between its steps: once the program is ending they raise EAbandon, which unwinds
// the handler to the message loop's guard, where it ends without a word.

#include "records/CProgramState.h"

class QDialog;

// A point where a long handler may stop: a close that a signal asked for is carried out now, and
// when the program is ending the handler is abandoned (EAbandon).
void AbandonIfEnding();

// Runs ADialog's modal loop and gives its result. No modal window opens once the program is
// ending, and one whose loop ended because the program is ending abandons its caller. While a
// close asked for by a signal runs, nobody is there to answer: the window is not opened, its text
// goes to standard error and the result is a rejection.
int ExecModal(QDialog &ADialog);
// The same rules around a dialog's own modal loop (AExec runs it).
int ExecModal(QDialog &ADialog, int (*AExec)(QDialog &));

// Closes the open modal windows, the innermost first, as their close box would.
void CloseModalWindows();

// Closes the program as the main window's close button does (settings saved, lock removed), its
// open modal windows first, and ends the message loop. Without a main window yet, the modal
// windows are closed and the loop ended.
void CloseProgram();

// The system's requests to end (SIGTERM and SIGHUP: log-out, shut-down, kill, a closed terminal;
// SIGINT: Ctrl+C in the terminal that started it) close the program as its close button does. A
// handler notes them for a thread of their own (StartCloseSignalThread), which wakes the message
// loop and keeps the deadline; the close runs on the main thread in the loop, or at the next point
// where a handler may stop. StartCloseSignals comes first in the program; InstallCloseSignals once
// the application object exists, to be woken.
bool StartCloseSignals();
void InstallCloseSignals();
