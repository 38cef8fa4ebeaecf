#include "records/CDataLock.h"

#include "records/CProgramState.h"
#include "records/CShared_Files.h"
#include "records/CShared_Global.h"

#include <QFile>
#include <QStringDecoder>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace {

// A lock written by another program may hold a user name as UTF-8 (up to 4 bytes a character) or
// as UTF-16 (up to 4 bytes a character as well), after a byte-order mark of up to 3 bytes. A longer
// lock file holds no user's name, and no more of it is read than tells that it is longer.
constexpr qint64 KMaxLockSize = 3 + 4 * KMaxLockUserName;

using TClock = std::chrono::steady_clock;
// An empty lock file is left by a crash only once a take has watched it lie empty this long, on the
// take's own clock: until then its maker may still be writing its name. The file's times on the disk
// tell nothing here: the disk's clock may be behind ours or ahead.
constexpr auto KEmptyLockGrace = std::chrono::seconds(5);
// A whole take (or look) ends by then, whatever it found: long enough for an empty lock to pass its
// grace, short enough that a start never seems to hang.
constexpr auto KTakeDeadline = std::chrono::seconds(8);
// The pause between two looks: short at first (a maker usually writes its name at once), then longer.
constexpr auto KPauseFirst = std::chrono::milliseconds(1);
constexpr auto KPauseLongest = std::chrono::milliseconds(32);

// Closes a descriptor when it goes.
struct TFd {
  int Fd;
  ~TFd() {
    if (Fd >= 0)
      ::close(Fd);
  }
};

// Equal apart from the case of the letters A to Z.
bool SameUserName(const QString &A, const QString &B) {
  if (A.size() != B.size())
    return false;
  for (qsizetype i = 0; i < A.size(); ++i) {
    char16_t a = A.at(i).unicode(), b = B.at(i).unicode();
    if (a >= u'A' && a <= u'Z')
      a += 32;
    if (b >= u'A' && b <= u'Z')
      b += 32;
    if (a != b)
      return false;
  }
  return true;
}

// The lock file's text: UTF-8, or the encoding its byte-order mark names.
QString DecodeLockText(const QByteArray &ABytes) {
  if (ABytes.startsWith("\xEF\xBB\xBF"))
    return QString::fromUtf8(ABytes.mid(3));
  if (ABytes.startsWith("\xFF\xFE"))
    return QStringDecoder(QStringConverter::Utf16LE)(ABytes.mid(2));
  if (ABytes.startsWith("\xFE\xFF"))
    return QStringDecoder(QStringConverter::Utf16BE)(ABytes.mid(2));
  return QString::fromUtf8(ABytes);
}

// Reads up to ASize bytes at AOffset, fewer only at the end of the file; -1 when a read fails.
qsizetype ReadAt(int AFd, char *ABuffer, qsizetype ASize, off_t AOffset) {
  qsizetype length = 0;
  while (length < ASize) {
    const ssize_t got = ::pread(AFd, ABuffer + length, size_t(ASize - length), AOffset + length);
    if (got < 0 && errno == EINTR)
      continue;
    if (got < 0)
      return -1;
    if (got == 0)
      break;
    length += got;
  }
  return length;
}

bool OnlyZeros(const char *ABytes, qsizetype ASize) {
  return std::all_of(ABytes, ABytes + ASize, [](char c) { return c == 0; });
}

// What an open lock file holds: lsFree (empty), lsOwn or lsHeld; lsFailed when it cannot be read.
TLockFound ReadOpenLock(int AFd, const QString &AUser) {
  QByteArray bytes(KMaxLockSize + 1, Qt::Uninitialized);
  const qsizetype length = ReadAt(AFd, bytes.data(), bytes.size(), 0);
  if (length < 0)
    return {TLockState::lsFailed, {}, SystemErrorText(errno)};
  bytes.truncate(length);
  const bool tooLong = length > KMaxLockSize;
  // A file system that stores a file's size before its data (FAT) shows a name still being
  // written, or one a power cut lost, as zero bytes: nothing but zero bytes, however many, is no
  // name, as in an empty file. Its first bytes decide, never the rest: zero bytes past the longest
  // name start no name, whatever follows (a sparse file of zeros may be gigabytes long, minutes of
  // reading).
  const bool unwritten = OnlyZeros(bytes.constData(), length);
  const QString text = unwritten ? QString() : DecodeLockText(bytes.left(KMaxLockSize));
  if (unwritten || (text.isEmpty() && !tooLong))
    return {TLockState::lsFree, {}, {}};
  return {
      !tooLong && SameUserName(text, AUser) ? TLockState::lsOwn : TLockState::lsHeld, text.left(KMaxLockUserName), {}};
}

// How the lock file's name was opened.
enum class TOpened { opFile, opMissing, opUnreadable, opDanglingLink };

// Opens the lock file APath without waiting (a pipe in its place must not block), for writing
// where it may be, as a file lock on NFS needs. -1 unless opFile, with the reason in AError.
int OpenLock(const QByteArray &APath, TOpened &AOpened, QString &AError) {
  constexpr int KFlags = O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
  int fd = ::open(APath.constData(), O_RDWR | KFlags);
  if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM || errno == ETXTBSY))
    fd = ::open(APath.constData(), O_RDONLY | KFlags);
  if (fd < 0) {
    const int error = errno;
    struct stat link {};
    AOpened = error == ENOENT ? TOpened::opMissing : TOpened::opUnreadable;
    AError = SystemErrorText(error);
    if (error == ENOENT && ::lstat(APath.constData(), &link) == 0 && S_ISLNK(link.st_mode)) {
      // Nothing can be made under this name, and nothing read.
      QByteArray target(4096, '\0');
      const ssize_t length = ::readlink(APath.constData(), target.data(), size_t(target.size()));
      target.truncate(qMax<ssize_t>(length, 0));
      AOpened = TOpened::opDanglingLink;
      AError = QStringLiteral("The lock file is a symbolic link to \"%1\", which does not exist.")
                   .arg(QFile::decodeName(target));
    }
    return -1;
  }
  struct stat info {};
  AOpened = TOpened::opUnreadable;
  if (::fstat(fd, &info) != 0)
    AError = SystemErrorText(errno);
  else if (!S_ISREG(info.st_mode))
    AError = QStringLiteral("Not a regular file");
  else
    AOpened = TOpened::opFile;
  if (AOpened == TOpened::opFile)
    return fd;
  ::close(fd);
  return -1;
}

// How a file lock (flock, never waited for) was asked for.
enum class THold { hdHeld, hdBusy, hdCannotAsk, hdFailed };

THold TryHold(int AFd) {
  int locked;
  do
    locked = ::flock(AFd, LOCK_EX | LOCK_NB);
  while (locked != 0 && errno == EINTR);
  if (locked == 0)
    return THold::hdHeld;
  switch (errno) {
  case EWOULDBLOCK:
    return THold::hdBusy;
  // NFS without its lock service (ENOLCK), or emulating flock with record locks on a descriptor
  // not open for writing (EBADF); file systems that keep no file locks.
  case ENOLCK:
  case EBADF:
  case EINVAL:
  case ENOSYS:
  case EOPNOTSUPP:
    return THold::hdCannotAsk;
  default:
    return THold::hdFailed;
  }
}

// The file open as AFd is still there under the name APath.
bool StillNamed(int AFd, const QByteArray &APath) {
  struct stat held {
  }, named{};
  return ::fstat(AFd, &held) == 0 && held.st_nlink > 0 && ::stat(APath.constData(), &named) == 0 &&
         named.st_dev == held.st_dev && named.st_ino == held.st_ino;
}

enum class TMake { mkTaken, mkExists, mkGone, mkFailed };

// Creates the lock file only when absent and holds it at once, then writes and syncs the name.
// Until the name is there it is an empty file, which no other program clears away while it is held
// or new. mkGone: it was cleared away (its maker stalled past the grace) before it was held or
// while the name was written: the name may now belong to another program's lock.
TMake MakeLock(const QByteArray &APath, const QByteArray &AContent, QString &AError) {
  int created;
  do
    created = ::open(APath.constData(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC | O_NOCTTY, 0644);
  while (created < 0 && errno == EINTR);
  if (created < 0) {
    if (errno == EEXIST)
      return TMake::mkExists;
    AError = SystemErrorText(errno);
    return TMake::mkFailed;
  }
  const TFd fd{created};
  switch (TryHold(fd.Fd)) {
  case THold::hdHeld:
  case THold::hdCannotAsk:
    break;
  case THold::hdBusy:
    // Another program found it past the grace and is clearing it away.
    return TMake::mkGone;
  case THold::hdFailed:
    AError = SystemErrorText(errno);
    if (StillNamed(fd.Fd, APath))
      ::unlink(APath.constData());
    return TMake::mkFailed;
  }
  // Other users of a shared folder read whose lock it is, whatever our umask. A disk without file
  // modes has given the file the modes it was mounted with and refuses the change.
  bool written = true;
  if (::fchmod(fd.Fd, 0644) != 0 && !RefusedByTheFileSystem(errno)) {
    AError = SystemErrorText(errno);
    written = false;
  }
  written = written && WriteAndSync(fd.Fd, AContent, AError);
  if (!written) {
    // No half-made lock stays behind: while it is held, the file under the name is still ours.
    if (StillNamed(fd.Fd, APath))
      ::unlink(APath.constData());
    return TMake::mkFailed;
  }
  return StillNamed(fd.Fd, APath) ? TMake::mkTaken : TMake::mkGone;
}

// The empty lock file a take watches: which file, and since when the take has found it empty at
// every look (none yet while Since is zero).
struct TEmptyWatch {
  dev_t Device = 0;
  ino_t Inode = 0;
  TClock::time_point Since;
};

enum class TEmpty { emCleared, emLookAgain, emInUse, emFailed };

// An empty lock file (open as AFd) is nobody's once this take has watched it lie empty for the
// grace period (AWatch: what the looks before found empty, and now this one), this program holds
// its file lock (which ends with the program that holds it) and finds it, read again, still empty
// and still under the lock's name: a name written before the hold is kept. Only then is it
// removed, while still held, so that of several programs that found it empty only one removes it.
// Where the file lock cannot be asked, the grace alone decides. emInUse: another program holds it.
TEmpty ClearEmptyLock(int AFd, const QByteArray &APath, TEmptyWatch &AWatch, QString &AError) {
  struct stat info {};
  if (::fstat(AFd, &info) != 0) {
    AError = SystemErrorText(errno);
    return TEmpty::emFailed;
  }
  const TClock::time_point now = TClock::now();
  if (AWatch.Since == TClock::time_point() || AWatch.Device != info.st_dev || AWatch.Inode != info.st_ino)
    AWatch = {info.st_dev, info.st_ino, now};
  if (now - AWatch.Since < KEmptyLockGrace)
    return TEmpty::emLookAgain;
  switch (TryHold(AFd)) {
  case THold::hdHeld:
  case THold::hdCannotAsk:
    break;
  case THold::hdBusy:
    return TEmpty::emInUse;
  case THold::hdFailed:
    AError = SystemErrorText(errno);
    return TEmpty::emFailed;
  }
  if (!StillNamed(AFd, APath) || ReadOpenLock(AFd, QString()).State != TLockState::lsFree) {
    AWatch = {};
    return TEmpty::emLookAgain;
  }
  if (::unlink(APath.constData()) != 0 && errno != ENOENT) {
    AError = SystemErrorText(errno);
    return TEmpty::emFailed;
  }
  return TEmpty::emCleared;
}

// The pauses between looks of one take, and its deadline.
struct TLooks {
  TClock::time_point Deadline = TClock::now() + KTakeDeadline;
  TClock::duration Pause = KPauseFirst;
  // False once the deadline has passed, or with AStopAtClose once a close is asked for; otherwise
  // waits a little first.
  bool Again(bool AStopAtClose) {
    if (TClock::now() >= Deadline || (AStopAtClose && !MayWait()))
      return false;
    WaitHearingTheClose(std::chrono::duration_cast<std::chrono::milliseconds>(Pause));
    Pause = std::min<TClock::duration>(Pause * 2, KPauseLongest);
    return !(AStopAtClose && !MayWait());
  }
};

} // namespace

namespace {
// A look at the lock file, and with ATake its take.
TLockFound LookOrTake(const QString &APath, const QString &AUser, bool ATake) {
  const QByteArray path = QFile::encodeName(APath);
  const QByteArray content = AUser.toUtf8();
  TLooks looks;
  TEmptyWatch watch;
  QString error;
  bool inUse = false;
  do {
    inUse = false;
    error.clear();
    // An empty lock is watched on only while every look finds that same file empty.
    const TEmptyWatch watched = std::exchange(watch, TEmptyWatch());
    // A lock that is there decides before anything is written: a folder that cannot be written
    // still opens with our own lock in it.
    TOpened opened;
    const TFd fd{OpenLock(path, opened, error)};
    if (opened == TOpened::opDanglingLink)
      break;
    if (opened == TOpened::opUnreadable)
      continue; // read again
    if (opened == TOpened::opFile) {
      const TLockFound found = ReadOpenLock(fd.Fd, AUser);
      if (found.State == TLockState::lsFailed) {
        error = found.Error;
        continue;
      }
      if (found.State != TLockState::lsFree || !ATake)
        return found;
      watch = watched;
      switch (ClearEmptyLock(fd.Fd, path, watch, error)) {
      case TEmpty::emCleared:
        break;
      case TEmpty::emLookAgain:
        continue;
      case TEmpty::emInUse:
        inUse = true;
        continue;
      case TEmpty::emFailed:
        return {TLockState::lsFailed, {}, error};
      }
    } else if (!ATake) {
      return {TLockState::lsFree, {}, {}};
    }
    switch (MakeLock(path, content, error)) {
    case TMake::mkTaken:
      return {TLockState::lsTaken, {}, {}};
    case TMake::mkFailed:
      return {TLockState::lsFailed, {}, error};
    case TMake::mkExists:
    case TMake::mkGone:
      break;
    }
  } while (looks.Again(ATake));
  // The user has gone: a take stops waiting for the lock at once, and nothing is reported. A look
  // goes on to its deadline: the close itself looks whether the lock is still ours.
  if (ATake && !MayWait())
    return {TLockState::lsAbandoned, {}, {}};
  // An empty lock that another program holds to the end: the folder is in use.
  if (inUse)
    return {TLockState::lsHeld, {}, {}};
  return {TLockState::lsFailed, {}, error.isEmpty() ? QStringLiteral("The lock file keeps changing.") : error};
}
} // namespace

TLockFound ReadLockFile(const QString &APath, const QString &AUser) { return LookOrTake(APath, AUser, false); }

TLockFound TakeLockFile(const QString &APath, const QString &AUser) { return LookOrTake(APath, AUser, true); }

namespace {
// The same folder, however it is named (a link, a trailing slash).
bool SameFolder(const QString &A, const QString &B) {
  struct stat a {
  }, b{};
  return !A.isEmpty() && !B.isEmpty() && ::stat(QFile::encodeName(A).constData(), &a) == 0 &&
         ::stat(QFile::encodeName(B).constData(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}
} // namespace

void RemoveLeftTemporaryFiles(const QString &AFolder) {
  // The settings file's temporary files are in the program's folder, which is usually the data
  // folder too; anywhere else a file of that name is not ours.
  const bool programFolder = SameFolder(AFolder, AppDataPath);
  DIR *folder = ::opendir(QFile::encodeName(AFolder).constData());
  if (!folder)
    return;
  const int folderFd = ::dirfd(folder);
  while (const dirent *entry = ::readdir(folder)) {
    if (!IsLeftTemporaryFileName(entry->d_name, programFolder))
      continue;
    const TFd fd{::openat(folderFd, entry->d_name, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY)};
    struct stat held {
    }, named{};
    // Removed only while nobody holds it (a program still writing it does) and the name still
    // names the file found so.
    if (fd.Fd >= 0 && ::fstat(fd.Fd, &held) == 0 && S_ISREG(held.st_mode) && TryHold(fd.Fd) == THold::hdHeld &&
        ::fstatat(folderFd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == held.st_dev &&
        named.st_ino == held.st_ino)
      ::unlinkat(folderFd, entry->d_name, 0);
  }
  ::closedir(folder);
}
