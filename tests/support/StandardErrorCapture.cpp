/*
 * Points descriptor 2 at an open temporary file, keeping a duplicate of the old descriptor to
 * restore on destruction.
 */
#include "support/StandardErrorCapture.h"

#include <cstdio>
#include <unistd.h>

StandardErrorCapture::StandardErrorCapture() {
  if (!FFile.open())
    return;
  // Flushed first so that text still buffered in stdio goes where it was meant to, not into the
  // capture.
  std::fflush(stderr);
  FSaved = ::dup(STDERR_FILENO);
  ::dup2(FFile.handle(), STDERR_FILENO);
}

StandardErrorCapture::~StandardErrorCapture() {
  if (FSaved < 0)
    return;
  std::fflush(stderr);
  ::dup2(FSaved, STDERR_FILENO);
  ::close(FSaved);
}

QByteArray StandardErrorCapture::Text() {
  std::fflush(stderr);
  QFile file(FFile.fileName());
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
