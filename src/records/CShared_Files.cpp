#include "records/CShared_Files.h"

#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
  auto systemError = [] { return QString::fromLocal8Bit(std::strerror(errno)); };
  if (AOwnerOnly && !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
    return fail(file.errorString());
  const int handle = file.handle();
  const char *data = ABytes.constData();
  qsizetype left = ABytes.size();
  while (left > 0) {
    const ssize_t written = ::write(handle, data, size_t(left));
    if (written < 0 && errno == EINTR)
      continue;
    if (written <= 0)
      return fail(written < 0 ? systemError() : QStringLiteral("Nothing could be written"));
    data += written;
    left -= written;
  }
  // Some file systems report a full disk only when the data reaches it.
  if (::fsync(handle) != 0 && errno != EINVAL && errno != EROFS)
    return fail(systemError());
  if (!file.commit()) {
    AError = file.errorString();
    return false;
  }
  return true;
}

bool OpenRegularFile(QFile &AFile, QString &AError) {
  // Opened without waiting, so that a pipe without a writer cannot hold the program; what is not
  // a regular file is then refused before anything is read.
  const QByteArray path = QFile::encodeName(AFile.fileName());
  const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    AError = QString::fromLocal8Bit(std::strerror(errno));
    return false;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    AError = QString::fromLocal8Bit(std::strerror(errno));
    ::close(fd);
    return false;
  }
  if (!S_ISREG(info.st_mode)) {
    ::close(fd);
    AError = QStringLiteral("Not a regular file");
    return false;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  if (!AFile.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    AError = AFile.errorString();
    return false;
  }
  return true;
}
