#include "records/CShared_Files.h"

#include <QFileInfo>
#include <QRandomGenerator>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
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

// A new file being written, closed when it goes; while it has a name that is not yet in place, the
// name is removed with it.
struct TNewFile {
  int Fd = -1;
  QByteArray Name; // empty while the file has no name
  ~TNewFile() {
    if (Fd >= 0)
      ::close(Fd);
    if (!Name.isEmpty())
      ::unlink(Name.constData());
  }
};

// APath with "." and six letters or digits added, a name for a new file beside it.
QByteArray NameBeside(const QByteArray &APath) {
  static constexpr char KChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  QByteArray name = APath + '.';
  for (int i = 0; i < 6; ++i)
    name += KChars[QRandomGenerator::global()->bounded(int(sizeof KChars - 1))];
  return name;
}

// Creates ANew in AFolder, open for writing, with AMode (less what the umask takes) from the start,
// so that nobody else can open it before its mode is right: unnamed where the disk can make such a
// file (a crash then leaves nothing behind), else under a free name beside APath. False with errno.
bool CreateNewFile(const QByteArray &AFolder, const QByteArray &APath, mode_t AMode, TNewFile &ANew) {
  ANew.Fd = ::open(AFolder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, AMode);
  for (int tries = 0; ANew.Fd < 0 && tries < 100; ++tries) {
    const QByteArray name = NameBeside(APath);
    ANew.Fd = ::open(name.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC | O_NOCTTY, AMode);
    if (ANew.Fd >= 0)
      ANew.Name = name;
    else if (errno != EEXIST)
      return false;
  }
  return ANew.Fd >= 0;
}

// Puts the written file ANew in the place of APath in one step (a rename). False with errno.
bool PutInPlace(TNewFile &ANew, const QByteArray &APath) {
  // An unnamed file is given a free name first: only a rename replaces a file that is there.
  const QByteArray handle = "/proc/self/fd/" + QByteArray::number(ANew.Fd);
  for (int tries = 0; ANew.Name.isEmpty(); ++tries) {
    const QByteArray name = NameBeside(APath);
    if (::linkat(AT_FDCWD, handle.constData(), AT_FDCWD, name.constData(), AT_SYMLINK_FOLLOW) == 0)
      ANew.Name = name;
    else if (errno != EEXIST || tries == 100)
      return false;
  }
  if (::rename(ANew.Name.constData(), APath.constData()) != 0)
    return false;
  ANew.Name.clear();
  return true;
}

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
  if (!PutInPlace(file, path))
    return fail(errno);
  return true;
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
