/*
 * Small inline helpers: a hint lookup that gives empty text for every key, the operating system's
 * name and kernel release read on Linux, a reversible XOR-and-base64 text masking, and the
 * service's resource paths by store entry.
 */
#pragma once
// Temporary stand-ins for routines of neighbouring units that have not reached this branch yet.
// Each one is replaced by the real routine as soon as it lands; nothing here is meant to stay.

#include "records/CShared_Types.h"

#include <QFile>
#include <QString>
#include <sys/utsname.h>

inline QString PendingGetHint(const QString &) { return {}; }

// The value of the first PRETTY_NAME line, with its quotes removed. The 12 skipped characters are
// "PRETTY_NAME=" itself. With no readable file or no such line, the result is "Linux".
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
  // The kernel release, or empty text when uname fails.
  return uname(&u) == 0 ? QString::fromUtf8(u.release) : QString();
}

#include <QByteArray>
#include <QStringList>

// Only each character's low byte is XORed with the repeating key. The base64 result is broken into
// 76-character lines joined by CRLF.
inline QString PendingObscureText(const QString &AText) {
  const QByteArray key("e7a19f03b4c86d2e51f0a97c3b8e64d1");
  QByteArray b;
  for (int i = 0; i < AText.size(); ++i)
    b.append(char((AText[i].unicode() & 0xFF) ^ quint8(key[i % key.size()])));
  QString s = QString::fromLatin1(b.toBase64());
  QString out;
  for (int i = 0; i < s.size(); i += 76)
    out += (i ? QStringLiteral("\r\n") : QString()) + s.mid(i, 76);
  return out;
}

inline QString PendingRevealText(const QString &AText) {
  const QByteArray key("e7a19f03b4c86d2e51f0a97c3b8e64d1");
  QByteArray b = QByteArray::fromBase64(AText.toLatin1());
  QString out;
  for (int i = 0; i < b.size(); ++i)
    out += QChar(quint8(b[i]) ^ quint8(key[i % key.size()]));
  return out;
}

// Indexes 16, 17, 18 and 21 match the store entries for notifications, server date, error report
// and server URLs. Every other index gives empty text.
inline QString PendingReveal(int AIndex) {
  switch (AIndex) {
  case 16: return QStringLiteral("/v1/notifications");
  case 17: return QStringLiteral("/v1/serverdate");
  case 18: return QStringLiteral("/v1/errorreport");
  case 21: return QStringLiteral("/v1/serverurls");
  default: return {};
  }
}
