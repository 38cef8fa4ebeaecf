#pragma once
// What a benchmark's child process measures of itself.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <sys/resource.h>

// The process's own peak resident memory. Not getrusage: its maximum is carried over from the
// parent through fork and exec, and the parent may just have written a large file.
inline long PeakKilobytes() {
  QFile Status(QStringLiteral("/proc/self/status"));
  if (!Status.open(QIODevice::ReadOnly))
    return 0;
  for (const QByteArray &Line : Status.readAll().split('\n'))
    if (Line.startsWith("VmHWM:"))
      return Line.mid(6).trimmed().split(' ').value(0).toLong();
  return 0;
}

// Processor time (user and system), steadier than the clock on a busy machine.
inline double CpuSeconds() {
  rusage Usage{};
  getrusage(RUSAGE_SELF, &Usage);
  return double(Usage.ru_utime.tv_sec + Usage.ru_stime.tv_sec) +
         double(Usage.ru_utime.tv_usec + Usage.ru_stime.tv_usec) / 1e6;
}
