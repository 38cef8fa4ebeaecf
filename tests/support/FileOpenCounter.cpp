/*
 * Sets one inotify watch for open events on a folder, and on each Take() drains the queued events
 * without blocking, counting those whose file name ends in one of the extensions; a failed init or
 * watch leaves the descriptor at -1, which Take() reports.
 */
#include "support/FileOpenCounter.h"

#include <QFile>
#include <cerrno>
#include <sys/inotify.h>
#include <unistd.h>

FileOpenCounter::FileOpenCounter(const QString &AFolder, const QStringList &AExtensions) : FExtensions(AExtensions) {
  FFd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (FFd >= 0 && inotify_add_watch(FFd, QFile::encodeName(AFolder).constData(), IN_OPEN) < 0) {
    ::close(FFd);
    FFd = -1;
  }
}

FileOpenCounter::~FileOpenCounter() {
  if (FFd >= 0)
    ::close(FFd);
}

int FileOpenCounter::Take() {
  if (FFd < 0)
    return -1;
  int count = 0;
  alignas(inotify_event) char buffer[64 * 1024];
  for (;;) {
    const ssize_t n = ::read(FFd, buffer, sizeof buffer);
    // The descriptor is non-blocking, so read returns -1 once the queue is empty, which ends the
    // loop.
    if (n <= 0)
      break;
    for (char *p = buffer; p < buffer + n;) {
      const auto *event = reinterpret_cast<const inotify_event *>(p);
      if (event->mask & IN_Q_OVERFLOW)
        return -1;
      if (event->len > 0) {
        const QString name = QFile::decodeName(event->name);
        for (const QString &extension : FExtensions)
          if (name.endsWith(extension, Qt::CaseInsensitive)) {
            ++count;
            break;
          }
      }
      // Events differ in length: each header is followed by len bytes of name.
      p += sizeof(inotify_event) + event->len;
    }
  }
  return count;
}
