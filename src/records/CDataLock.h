#pragma once
// The lock file of a data folder, Lock.dat: it holds the user name of the program that uses the
// folder, so that a second user keeps away. The program's entry points (DataLocked, CreateDataLock,
// DeleteDataLock, LockDataFolder) are in CGlobal; this is the file's own machinery.
//
// A lock is taken one way on every disk: the file is created only when absent, held (flock) at
// once, and its name written, synced and checked to be still under the lock's name. Of several
// programs that race for it exactly one takes it. An empty lock file (or one of zero bytes only) is
// what a crash leaves while a lock is made: it is nobody's once the take has watched it lie empty
// for a grace period on its own clock (its maker may still be writing; an earlier build wrote the
// name without holding the file) and this program can hold it; where the disk cannot be asked for
// file locks (NFS without its lock service), the grace alone decides. Nothing ever waits for a file
// lock, and a whole take ends by one deadline, or as soon as a close is asked for.

#include <QString>

// The longest user name a lock holds (GetWindowsUserName gives at most 256 characters).
constexpr qsizetype KMaxLockUserName = 256;

enum class TLockState {
  lsFree,     // no lock, or an empty one (nobody's)
  lsOwn,      // a lock holding the user's own name
  lsHeld,     // another name; or an empty lock another program holds (in use, no name)
  lsTaken,    // a take made the lock
  lsFailed,   // the lock could not be read or made: Error says why
  lsAbandoned // a close was asked for while the take waited: nothing made, nothing to report
};

struct TLockFound {
  TLockState State = TLockState::lsFailed;
  QString Holder; // the name found in a lock that was there, at most a user name's length
  QString Error;  // the system's reason of a failure
};

// What the lock file APath holds for AUser now (lsFree, lsOwn, lsHeld or lsFailed), read again
// until the deadline while a read fails (a FUSE driver of FAT refuses a read while another program
// creates the file).
TLockFound ReadLockFile(const QString &APath, const QString &AUser);

// Takes the lock file APath for AUser. A lock that is there decides first, before anything is
// written: one holding AUser's name is lsOwn (a read-only folder with one's own lock opens),
// another name lsHeld. Otherwise lsTaken, lsHeld (another program was faster, or holds an empty
// lock past the deadline), lsFailed or lsAbandoned.
TLockFound TakeLockFile(const QString &APath, const QString &AUser);

// Removes the temporary files that programs left in AFolder when they were killed: "Lock.dat.XXXXXX"
// of earlier builds, ended while making a lock, and those of a save cut short
// (IsLeftTemporaryFileName; the settings file's only where AFolder is the program's folder). A
// running program holds its temporary file (flock) for as long as it uses it, so only a file
// nobody holds is removed.
void RemoveLeftTemporaryFiles(const QString &AFolder);
