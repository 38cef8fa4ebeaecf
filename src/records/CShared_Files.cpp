#include "records/CShared_Files.h"

#include <QFileInfo>
#include <QSaveFile>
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

bool WriteFileAtomically(const QString &AFileName, const QByteArray &ABytes, bool AOwnerOnly, QString &AError) {
  QSaveFile file(AFileName);
  // Never write in place: a file that cannot be replaced whole is not replaced at all.
  file.setDirectWriteFallback(false);
  // Unbuffered: QSaveFile::commit() flushes a buffer while closing and does not look at the
  // result, so a write that failed there (no space left, file too large) would still be renamed
  // over the old file. The bytes are written here, to the temporary file, and checked.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
    AError = file.errorString();
    return false;
  }
  auto fail = [&](const QString &AReason) {
    AError = AReason;
    file.cancelWriting(); // the destructor removes the temporary file
    return false;
  };
  // The error number itself tells a disk without modes from a failing one; QFileDevice keeps only
  // its text.
  if (AOwnerOnly && ::fchmod(file.handle(), S_IRUSR | S_IWUSR) != 0 && !RefusedByTheFileSystem(errno))
    return fail(SystemErrorText(errno));
  QString error;
  if (!WriteAndSync(file.handle(), ABytes, error))
    return fail(error);
  if (!file.commit()) {
    AError = file.errorString();
    return false;
  }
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

bool ForceOwnerOnlyFolders(const QString &AFolder) {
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
    if (QFileInfo(path).isDir())
      continue;
    if (::mkdir(QFile::encodeName(path).constData(), 0700) != 0 && errno != EEXIST)
      return false;
  }
  return QFileInfo(AFolder).isDir();
}
