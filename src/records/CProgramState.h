#pragma once
// Where the program stands in its ending: one state for the whole program, read by the windows,
// by the HTTPS client and by the handler of the system's close signals. Every routine here works
// on lock-free atomics only, so the signal handler may call them too.

#include <QString>
#include <QStringList>

// Raised to abandon a handler because the program is ending. It is no error: the general error
// report passes over it.
class EAbandon {};

enum class TProgramEnd {
  peRunning,
  // A signal asked for the close and the main thread has not carried it out yet.
  peSignalled,
  // The main window's close runs: from its close button (or the program's own close request)...
  peClosing,
  // ...or for a signal, when nobody may be there to answer a window.
  peClosingForSignal,
  // The window has closed: what a handler would still do is abandoned.
  peClosed,
  // The program ends itself: nothing is written, a lock already taken stays.
  peTerminated,
};

TProgramEnd ProgramEnd();
void SetProgramEnd(TProgramEnd AState);
// Running → signalled; false when the program was no longer running.
bool SignalClose();
// The close has begun (or the program ends itself): a second close adds nothing, and work posted
// before it is not done.
bool CloseBegun();

// Once a close is asked for, no request is sent and a question under way (a GET, the vendor's
// reference date) is given up (EAbandon): the user has gone, and the page that asked will not be
// shown. A request that changes something runs to its answer, which its caller stores.
bool CloseAsked();

// A piece of work that a close must not cut is under way while one of these lives: a change sent
// to HMRC through to storing its answer (a receipt, a token pair), an import. The close signal's
// deadline waits for it.
class TWorkToFinish {
public:
  TWorkToFinish();
  ~TWorkToFinish();
  TWorkToFinish(const TWorkToFinish &) = delete;
  TWorkToFinish &operator=(const TWorkToFinish &) = delete;
};
bool WorkToFinishUnderway();

// The lock files this run holds and the text each of them holds, kept where a signal handler can
// reach them: an end that cannot wait for the main thread still removes them.
void NoteOwnLocks(const QStringList &APaths, const QByteArray &AText);
// Removes each noted lock file that still holds its text. Async-signal-safe.
void RemoveOwnLocksNow();
