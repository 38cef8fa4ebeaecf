#include "records/CShared_Files.h"

#include <QFileInfo>
#include <QRandomGenerator>
#include <QStringList>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

QString SystemErrorText(int AErrno) { return QString::fromLocal8Bit(std::strerror(AErrno)); }

bool RefusedByTheFileSystem(int AErrno) {
  return AErrno == EPERM || AErrno == ENOSYS || AErrno == EOPNOTSUPP || AErrno == ENOTSUP;
}

bool WriteAndSync(int AHandle, const QByteArray &ABytes, QString &AError) {
  const char *data = ABytes.constData();
  qsizetype left = ABytes.size();
  while (left > 0) {
    const ssize_t written = ::write(AHandle, data, size_t(left));
    if (written < 0 && errno == EINTR)
      continue;
    if (written <= 0) {
      AError = written < 0 ? SystemErrorText(errno) : QStringLiteral("Nothing could be written");
      return false;
    }
    data += written;
    left -= written;
  }
  // Some file systems report a full disk only when the data reaches it.
  if (::fsync(AHandle) != 0 && errno != EINVAL && errno != EROFS) {
    AError = SystemErrorText(errno);
    return false;
  }
  return true;
}

namespace {

// A new file being written, closed when it goes; while its name is not yet in place, the name is
// removed with it.
struct TNewFile {
  int Fd = -1;
  QByteArray Name; // empty once the file is in place
  ~TNewFile() {
    if (Fd >= 0)
      ::close(Fd);
    if (!Name.isEmpty())
      ::unlink(Name.constData());
  }
};

// What a temporary file's name holds after the name of the file it replaces: a mark that no
// user's file carries, then six random letters or digits. It ends in neither ".agent",
// ".business" nor ".taxpayer", so that the data store never lists it as a record.
constexpr char KSaveMark[] = ".vornalk-save-";
constexpr qsizetype KSaveMarkLength = sizeof KSaveMark - 1;
constexpr qsizetype KRandomLength = 6;

bool IsRandomPart(const char *AChars) {
  return std::all_of(AChars, AChars + KRandomLength,
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
}

// A free name for the temporary file that replaces APath, in AFolder: hidden, ".<name>" and the
// mark.
QByteArray TemporaryName(const QByteArray &AFolder, const QByteArray &APath) {
  static constexpr char KChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  QByteArray name = AFolder + "/." + APath.mid(APath.lastIndexOf('/') + 1) + KSaveMark;
  for (int i = 0; i < KRandomLength; ++i)
    name += KChars[QRandomGenerator::global()->bounded(int(sizeof KChars - 1))];
  return name;
}

// The file open as AFd is still there under the name AName.
bool StillNamed(int AFd, const QByteArray &AName) {
  struct stat held {
  }, named{};
  return ::fstat(AFd, &held) == 0 && held.st_nlink > 0 && ::lstat(AName.constData(), &named) == 0 &&
         named.st_dev == held.st_dev && named.st_ino == held.st_ino;
}

// Creates a new file beside APath in AFolder, open for writing, with AMode (less what the umask
// takes) from the start, so that nobody else can open it before its mode is right. It is held
// (flock) while it is written: the temporary files that killed saves left are cleared away only
// while nobody holds them. A file the clearing has just taken hold of is left to it. False with
// errno.
bool CreateNewFile(const QByteArray &AFolder, const QByteArray &APath, mode_t AMode, TNewFile &ANew) {
  for (int tries = 0; tries < 100; ++tries) {
    const QByteArray name = TemporaryName(AFolder, APath);
    int fd;
    do
      fd = ::open(name.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC | O_NOCTTY, AMode);
    while (fd < 0 && errno == EINTR);
    if (fd < 0 && errno == EEXIST)
      continue;
    if (fd < 0)
      return false;
    int held;
    do
      held = ::flock(fd, LOCK_EX | LOCK_NB);
    while (held != 0 && errno == EINTR);
    // A disk that keeps no file locks is never cleared either.
    if ((held == 0 || errno != EWOULDBLOCK) && StillNamed(fd, name)) {
      ANew.Fd = fd;
      ANew.Name = name;
      return true;
    }
    ::close(fd);
  }
  errno = EEXIST;
  return false;
}

} // namespace

bool SyncFolder(const QByteArray &AFolder) {
  const int fd = ::open(AFolder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0)
    return true;
  int synced;
  do
    synced = ::fsync(fd);
  while (synced != 0 && errno == EINTR);
  const int error = errno;
  ::close(fd);
  if (synced == 0 || error == EINVAL || error == EROFS || error == EBADF || error == ENOTSUP || error == EOPNOTSUPP ||
      error == ENOSYS)
    return true;
  errno = error;
  return false;
}

namespace {

// The file that a write of AFileName replaces: a symbolic link stays, and the file it leads to is
// replaced.
QString ReplacedFile(const QString &AFileName) {
  QFileInfo file(AFileName);
  for (int depth = 0; depth < 128 && file.isSymLink(); ++depth)
    file.setFile(file.symLinkTarget());
  return file.isSymLink() ? AFileName : file.filePath();
}

} // namespace

bool WriteFileAtomically(const QString &AFileName, const QByteArray &ABytes, bool AOwnerOnly, QString &AError) {
  auto fail = [&AError](int AErrno) {
    AError = SystemErrorText(AErrno);
    return false;
  };
  const QByteArray path = QFile::encodeName(ReplacedFile(AFileName));
  const qsizetype slash = path.lastIndexOf('/');
  const QByteArray folder = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : path.left(slash);
  struct stat old {};
  const bool exists = ::stat(path.constData(), &old) == 0;
  if (exists && S_ISDIR(old.st_mode))
    return fail(EISDIR);
  // A file that may not be written is not replaced either.
  if (exists && ::access(path.constData(), W_OK) != 0)
    return fail(errno);
  // Never written in place: a file that cannot be replaced whole is not replaced at all.
  TNewFile file;
  if (!CreateNewFile(folder, path, AOwnerOnly ? 0600 : 0666, file))
    return fail(errno);
  // Owner-only whatever the umask; a disk without file modes refuses the change (the error number
  // itself tells it from a failing disk). Any other file keeps the mode of the one it replaces.
  if (AOwnerOnly && ::fchmod(file.Fd, S_IRUSR | S_IWUSR) != 0 && !RefusedByTheFileSystem(errno))
    return fail(errno);
  if (!AOwnerOnly && exists)
    ::fchmod(file.Fd, old.st_mode & 07777);
  if (!WriteAndSync(file.Fd, ABytes, AError))
    return false;
  if (::rename(file.Name.constData(), path.constData()) != 0)
    return fail(errno);
  file.Name.clear();
  // The rename itself reaches the disk only with its folder.
  if (!SyncFolder(folder))
    return fail(errno);
  return true;
}

namespace {

bool AllOf(const char *ABegin, const char *AEnd, int (*AIs)(int)) {
  return std::all_of(ABegin, AEnd, [AIs](char c) { return AIs(static_cast<unsigned char>(c)) != 0; });
}

// Whether the six characters look typed by a person rather than drawn at random: a word (in small
// letters, in capitals, or capitalised) and a number, either or both, in either order ("backup",
// "Backup", "BAK001", "2024ab", "202405").
bool LooksTyped(const char *AChars) {
  const char *end = AChars + KRandomLength;
  const auto word = [](const char *ABegin, const char *AEnd) {
    return AllOf(ABegin, AEnd, islower) || AllOf(ABegin, AEnd, isupper) ||
           (std::isupper(static_cast<unsigned char>(*ABegin)) && AllOf(ABegin + 1, AEnd, islower));
  };
  const char *afterDigits = AChars;
  while (afterDigits < end && std::isdigit(static_cast<unsigned char>(*afterDigits)))
    ++afterDigits;
  const char *beforeDigits = end;
  while (beforeDigits > AChars && std::isdigit(static_cast<unsigned char>(beforeDigits[-1])))
    --beforeDigits;
  return afterDigits == end || word(afterDigits, end) || word(AChars, beforeDigits);
}

bool EndsWithNoCase(const QByteArray &AName, const char *AEnd) {
  const qsizetype length = qsizetype(std::strlen(AEnd));
  return AName.size() >= length && qstricmp(AName.constData() + AName.size() - length, AEnd) == 0;
}

} // namespace

bool IsLeftTemporaryFileName(const char *AName, bool AProgramFolder) {
  const qsizetype length = qsizetype(std::strlen(AName));
  if (length < KRandomLength + 2)
    return false;
  const char *random = AName + length - KRandomLength;
  if (!IsRandomPart(random))
    return false;
  // This build's: marked.
  if (AName[0] == '.' && length >= 2 + KSaveMarkLength + KRandomLength &&
      std::memcmp(random - KSaveMarkLength, KSaveMark, KSaveMarkLength) == 0)
    return true;
  // Earlier builds': the file's own name, a dot and six characters, which a person's copy of the
  // file may have too ("App.ini.backup"). Only a file the program saves counts, and only six
  // characters that look drawn at random.
  if (random[-1] != '.')
    return false;
  const QByteArray name(AName, length - KRandomLength - 1);
  // Earlier builds made the lock through a temporary file of their own, under any six characters.
  if (name == "Lock.dat")
    return true;
  const bool saved = (AProgramFolder && name == "App.ini") || EndsWithNoCase(name, ".agent") ||
                     EndsWithNoCase(name, ".business") || EndsWithNoCase(name, ".taxpayer");
  return saved && !LooksTyped(random);
}

namespace {

// A descriptor for reading AFileName, or -1 with the reason in AReason. Opened without waiting, so
// that a pipe without a writer cannot hold the program; what is not a regular file is then refused
// before anything is read. The descriptor is left non-blocking, which changes nothing for a regular
// file. AMissing tells whether the name names nothing at all; ANoSuchFile whether the open itself
// found nothing under the name (at that moment, which a later look cannot tell).
int OpenRegularFd(const QByteArray &APath, QString &AReason, struct stat &AInfo, bool *AMissing = nullptr,
                  bool *ANoSuchFile = nullptr) {
  int fd;
  do
    fd = ::open(APath.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  while (fd < 0 && errno == EINTR);
  if (ANoSuchFile)
    *ANoSuchFile = fd < 0 && errno == ENOENT;
  if (fd < 0) {
    const int error = errno;
    AReason = SystemErrorText(error);
    if (AMissing) {
      struct stat info {};
      *AMissing = ::stat(APath.constData(), &info) != 0;
    }
    return -1;
  }
  if (::fstat(fd, &AInfo) != 0) {
    AReason = SystemErrorText(errno);
    ::close(fd);
    return -1;
  }
  if (!S_ISREG(AInfo.st_mode)) {
    ::close(fd);
    AReason = QStringLiteral("Not a regular file");
    return -1;
  }
  return fd;
}

// Makes the descriptor blocking again, for readers that are not ready for a read that would wait.
void SetBlocking(int AFd) { ::fcntl(AFd, F_SETFL, ::fcntl(AFd, F_GETFL) & ~O_NONBLOCK); }

} // namespace

bool OpenRegularFile(QFile &AFile, QString &AError, bool *ANoSuchFile) {
  struct stat info {};
  const int fd = OpenRegularFd(QFile::encodeName(AFile.fileName()), AError, info, nullptr, ANoSuchFile);
  if (fd < 0)
    return false;
  // QFile treats a read that would wait as an error.
  SetBlocking(fd);
  if (!AFile.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    AError = AFile.errorString();
    return false;
  }
  return true;
}

TFileRead ReadRegularFile(const QString &AFileName, qint64 AMaxSize, QByteArray &ABytes, QString &AReason) {
  struct stat info {};
  bool missing = false;
  const int fd = OpenRegularFd(QFile::encodeName(AFileName), AReason, info, &missing);
  if (fd < 0)
    return missing ? TFileRead::frMissing : TFileRead::frCannotOpen;
  struct TCloser {
    int Fd;
    ~TCloser() { ::close(Fd); }
  } closer{fd};
  if (info.st_size > AMaxSize)
    return TFileRead::frTooLarge;
  // Read to the end, whatever the size said: the file may have grown since.
  ABytes.resize(qsizetype(info.st_size) + 1);
  qsizetype length = 0;
  bool blocking = false;
  for (;;) {
    if (length == ABytes.size()) {
      if (length > AMaxSize)
        return TFileRead::frTooLarge;
      ABytes.resize(length * 2 + 4096);
    }
    const ssize_t got = ::read(fd, ABytes.data() + length, size_t(ABytes.size() - length));
    if (got < 0 && errno == EINTR)
      continue;
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && !blocking) {
      // A regular file never makes a reader wait on Linux; should a file system do it all the same,
      // the read waits as a blocking one would.
      SetBlocking(fd);
      blocking = true;
      continue;
    }
    if (got < 0) {
      AReason = SystemErrorText(errno);
      return TFileRead::frCannotRead;
    }
    if (got == 0)
      break;
    length += got;
  }
  ABytes.truncate(length);
  return length > AMaxSize ? TFileRead::frTooLarge : TFileRead::frRead;
}

bool ForceOwnerOnlyFolders(const QString &AFolder, QString &AError) {
  if (AFolder.isEmpty()) {
    AError = SystemErrorText(ENOENT);
    return false;
  }
  struct stat info {};
  // Every settings write comes here first: one stat when the folder is there (the usual case).
  if (::stat(QFile::encodeName(AFolder).constData(), &info) == 0 && S_ISDIR(info.st_mode))
    return true;
  const QStringList parts = AFolder.split(QLatin1Char('/'));
  QString path;
  for (qsizetype i = 0; i < parts.size(); ++i) {
    if (i > 0)
      path += QLatin1Char('/');
    path += parts.at(i);
    if (parts.at(i).isEmpty())
      continue;
    const QByteArray name = QFile::encodeName(path);
    if (::mkdir(name.constData(), 0700) == 0)
      continue;
    int error = errno;
    // What is there already must be a folder (or lead to one): a file in the way is named as such.
    if (error == EEXIST)
      error = ::stat(name.constData(), &info) != 0 ? errno : S_ISDIR(info.st_mode) ? 0 : ENOTDIR;
    if (error != 0) {
      AError = SystemErrorText(error);
      return false;
    }
  }
  return true;
}
