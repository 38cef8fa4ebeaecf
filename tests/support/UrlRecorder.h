#pragma once
// Stands in for the desktop's browser in window tests: while it lives, every address the program
// hands to QDesktopServices::openUrl (web addresses, files, custom schemes) is recorded instead
// of opened.

#include <QList>
#include <QUrl>
#include <memory>

class UrlRecorder {
public:
  UrlRecorder();
  ~UrlRecorder();
  QList<QUrl> Opened;

private:
  std::unique_ptr<class UrlRecorderHandler> FHandler;
};
