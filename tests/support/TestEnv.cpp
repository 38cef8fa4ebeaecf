/*
 * Points HOME and XDG_DATA_HOME at folders inside a temporary directory for the object's lifetime,
 * then restores the old values; also provides small file and event helpers.
 */
#include "support/TestEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

TestEnv::TestEnv() {
  FOldHome = qgetenv("HOME");
  FOldDataHome = qgetenv("XDG_DATA_HOME");
  QDir().mkpath(home());
  QDir().mkpath(dataHome());
  qputenv("HOME", home().toUtf8());
  qputenv("XDG_DATA_HOME", dataHome().toUtf8());
}

TestEnv::~TestEnv() {
  qputenv("HOME", FOldHome);
  // An empty old XDG_DATA_HOME is treated as unset and removed, whereas HOME is always written
  // back, even when it is empty.
  if (FOldDataHome.isEmpty())
    qunsetenv("XDG_DATA_HOME");
  else
    qputenv("XDG_DATA_HOME", FOldDataHome);
}

QByteArray readFileBytes(const QString &APath) {
  QFile f(APath);
  if (!f.open(QIODevice::ReadOnly))
    return {};
  return f.readAll();
}

bool writeFileBytes(const QString &APath, const QByteArray &ABytes) {
  QDir().mkpath(QFileInfo(APath).absolutePath());
  QFile f(APath);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
    return false;
  return f.write(ABytes) == ABytes.size();
}

void flushPostedEvents() {
  for (int i = 0; i < 5; ++i)
    QCoreApplication::sendPostedEvents();
}
