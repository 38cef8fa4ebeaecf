#pragma once
// Gives a test its own home and data folders, so tests never touch the user's files and can run
// in parallel. Create one in initTestCase (or per test function for a clean machine each time).

#include <QString>
#include <QTemporaryDir>

class TestEnv {
public:
  TestEnv();
  ~TestEnv();
  TestEnv(const TestEnv &) = delete;
  TestEnv &operator=(const TestEnv &) = delete;

  // The temporary root; HOME and XDG_DATA_HOME lie below it.
  QString root() const { return FDir.path(); }
  QString home() const { return FDir.path() + QStringLiteral("/home"); }
  QString dataHome() const { return FDir.path() + QStringLiteral("/data"); }
  // The program's folder below the data home (what AppDataPath becomes).
  QString appDataPath() const { return dataHome() + QStringLiteral("/Vornalk"); }
  // A path below the temporary root.
  QString path(const QString &ARelative) const { return FDir.path() + QLatin1Char('/') + ARelative; }

private:
  QTemporaryDir FDir;
  QByteArray FOldHome, FOldDataHome;
};

// Reads a whole file as bytes (empty when it cannot be read).
QByteArray readFileBytes(const QString &APath);
// Writes bytes to a file, creating its folder; returns false on failure.
bool writeFileBytes(const QString &APath, const QByteArray &ABytes);
// Delivers the events posted so far and those they post in turn (a few rounds deep), such as the
// main window's deferred actions.
void flushPostedEvents();
