#pragma once
// Temporary stand-ins for routines of neighbouring units that have not reached this branch yet.
// Each one is replaced by the real routine as soon as it lands; nothing here is meant to stay.

#include "records/CShared_Types.h"

#include <QFile>
#include <QString>
#include <sys/utsname.h>

inline QString PendingWindowsEdition() {
  QFile f(QStringLiteral("/etc/os-release"));
  if (f.open(QIODevice::ReadOnly))
    for (const QByteArray &line : f.readAll().split('\n'))
      if (line.startsWith("PRETTY_NAME="))
        return QString::fromUtf8(line.mid(12)).remove(QLatin1Char('"'));
  return QStringLiteral("Linux");
}

inline QString PendingWindowsBuild() {
  utsname u{};
  return uname(&u) == 0 ? QString::fromUtf8(u.release) : QString();
}

