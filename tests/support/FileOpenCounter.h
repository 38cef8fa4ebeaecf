#pragma once
// Counts the opens of the files in one folder whose names end in given extensions (letter case
// ignored), as the kernel reports them (inotify): what the program really read or wrote, with
// nothing counted inside the program itself. Opens are counted from construction or the last
// Take().

#include <QString>
#include <QStringList>

class FileOpenCounter {
public:
  FileOpenCounter(const QString &AFolder, const QStringList &AExtensions);
  ~FileOpenCounter();
  FileOpenCounter(const FileOpenCounter &) = delete;
  FileOpenCounter &operator=(const FileOpenCounter &) = delete;

  // The opens since the last call; -1 when the kernel's queue overflowed or no watch was set.
  int Take();

private:
  int FFd = -1;
  QStringList FExtensions;
};
