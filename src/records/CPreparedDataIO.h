#pragma once
// The data store listed ahead of time: while the start-up waits for the network, a thread of its
// own reads the data folder's entity files and sorts them. The start-up takes that store only when
// the folder is then provably what a listing at that moment would find; otherwise it lists the
// folder again as usual.
//
// Provably the same means: the same data folder, the same entity file names for each kind in the
// same order, and every one of those files with the same device, inode, type, size, modification
// time and change time as just before the thread read it. A write to a file sets its change time,
// and a file replaced is a new inode. A change within the same tick of the file system's clock as
// an earlier one would go unseen, so a file changed shortly before it was looked at is not trusted,
// and only folders on local file systems are listed ahead: a file server's clock is not ours.

#include "records/CDataIO.h"

#include <QString>

#include <memory>

class TPreparedDataIO {
public:
  // Starts listing AFolder on a thread of its own (unless the folder is not on a local file
  // system, in which case Take gives nothing).
  explicit TPreparedDataIO(const QString &AFolder);
  // Waits for the thread.
  ~TPreparedDataIO();
  TPreparedDataIO(const TPreparedDataIO &) = delete;
  TPreparedDataIO &operator=(const TPreparedDataIO &) = delete;

  // Waits for the thread to be done.
  void WaitListed();

  // The store, when DataFolder is still the folder listed and the folder still holds exactly the
  // files listed, each unchanged since the thread looked at it before reading; its unreadable files
  // are then named, as a new store names them. Waits for the thread as far as needed. Nullptr
  // otherwise (the thread may then still be reading: the object waits for it when destroyed), and
  // for every call after the first. Call it on the main thread once nothing can write to the folder
  // unseen any more (its lock taken).
  std::unique_ptr<TDataIO> Take();

  struct TState;

private:
  std::unique_ptr<TState> FState;
};
