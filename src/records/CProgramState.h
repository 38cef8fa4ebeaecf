#pragma once
// Where the program stands in its ending: one state for the whole program, read by the windows,
// by the HTTPS client and by the thread that takes the system's close signals. Every routine here
// works on lock-free atomics, so any thread may call them.
//
// What a caller may still do is asked by what it wants to do: send a request (MaySend), wait for
// another program (MayWait), open a window for someone to answer (MayOpenWindows), or go on at all
// (MustAbandon).

#include <QString>
#include <QStringList>

#include <chrono>

// Raised to abandon a handler because the program is ending. It is no error: the general error
// report passes over it.
class EAbandon {};

// The steps of the ending, in their order. A new run (a main window made after a close) starts
// again; a second close adds nothing.
void NewRun();
// A signal asks for the close (and it is remembered as asked for by a signal); false when the
// program was no longer running.
bool SignalClose();
// Whether a signal has asked for a close that the main thread has not begun to carry out.
bool CloseToCarryOut();
// The main window's close begins, and ends: from then on what a handler would still do is
// abandoned.
void BeginClose();
void EndClose();
// The program ends itself: nothing is written, a lock already taken stays.
void EndItself();
bool EndsItself();
// The close has begun (or the program ends itself): a second close adds nothing, and work posted
// before it is not done.
bool CloseBegun();

// Once a close is asked for, no request is sent and a question under way (a GET, the vendor's
// reference date) is given up (EAbandon): the user has gone, and the page that asked will not be
// shown. A request that changes something runs to its answer, which its caller stores.
bool MaySend();
// Once a close is asked for, nothing waits any longer for another program (a lock it holds): the
// user has gone.
bool MayWait();
// Once a signal has asked for the close (a log-out, a shut-down, kill), nobody may be there to
// answer a window: what it would say goes to standard error instead.
bool MayOpenWindows();
// The window has closed, or the program ends itself: a handler still running stops.
bool MustAbandon();

// A piece of work that a close must not cut is under way while one of these lives: a change sent
// to HMRC through to storing its answer (a receipt, a token pair), an import. No signal ends the
// program inside one; only the close's cap does.
class TWorkToFinish {
public:
  TWorkToFinish();
  ~TWorkToFinish();
  TWorkToFinish(const TWorkToFinish &) = delete;
  TWorkToFinish &operator=(const TWorkToFinish &) = delete;
};
bool WorkToFinishUnderway();

// A change under way gives up waiting for its answer once this is true: a close that a signal asked
// for is so near its cap that the change's outcome (its answer lost) must be said now, before the
// program ends.
bool ChangeMustGiveUp();

// Waits AFor. On the main thread, while the application's loop runs, its events go on meanwhile
// (the user's clicks and keys are dropped), so that the window's close and a signal's close are
// carried out during the wait; the caller then finds MustAbandon. Elsewhere it only waits.
void WaitHearingTheClose(std::chrono::milliseconds AFor);

// The lock files this run holds and the text each of them holds, kept where any thread can reach
// them: an end that cannot wait for the main thread still removes them. Noted before a lock file
// is made, so that a lock made while the end comes is not left behind.
void NoteOwnLocks(const QStringList &APaths, const QByteArray &AText);
// Removes each noted lock file that still holds its text; a lock that another program has taken
// since (another name) stays.
void RemoveOwnLocksNow();

// When a close that a signal asked for ends the program without waiting for the main thread any
// longer. AElapsed: the time since the first signal; AWorkTime: how much of it a piece of work to
// finish took (that time does not count against the deadline); AWorkUnderway: one runs now;
// ALaterRequest: a signal came now, at least KSameRequest after the first (a person insisting;
// the signals of one log-out come together). Never inside a piece of work, whatever comes, until
// the cap.
enum class TEndNow { enNotYet, enDeadline, enLaterRequest, enCap };
TEndNow WhenToEnd(std::chrono::milliseconds AElapsed, std::chrono::milliseconds AWorkTime, bool AWorkUnderway,
                  bool ALaterRequest);
// The close's deadline, the time within which signals are one request, and the cap. The cap is
// settable (a test cannot wait a minute); a change gives up its answer a sixth of it before.
inline constexpr std::chrono::milliseconds KCloseDeadline{5000};
inline constexpr std::chrono::milliseconds KSameRequest{1000};
inline constexpr std::chrono::milliseconds KCloseCap{60000};
void SetCloseCap(std::chrono::milliseconds ACap);

// The system's requests to end (SIGTERM, SIGHUP, SIGINT) are noted by a handler that only writes
// to a pipe, which a thread of its own reads: ordinary code runs there, and a main thread that
// cannot move (a disk that no longer answers) still ends. No signal is ever blocked, and a handled
// signal goes back to its default in a program we start, so started programs begin with ordinary
// signals. On the first signal the thread marks the close as asked and calls AWake, which must only
// wake the main thread; the main thread carries the close out. When WhenToEnd says so, the thread
// ends the program as the first signal would, its locks removed first (a disk that does not answer
// within a second is not waited for). A signal the program was started to ignore stays ignored.
// SIGXFSZ and SIGPIPE are caught by a handler that does nothing: a write beyond the file size limit,
// or to a pipe whose reader has gone, fails with its error instead of ending the program where it
// stands (an ignored signal would be inherited by what the program starts). Every other end that
// runs code of ours (exit) removes the locks too. False, with the signals as they were, when the
// thread cannot be made.
bool StartCloseSignalThread(void (*AWake)());
