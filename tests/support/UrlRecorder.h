#pragma once
// Stands in for the desktop's browser in window tests: while it lives, every address the program
// hands to QDesktopServices::openUrl (web addresses, files, custom schemes) is recorded instead
// of opened.

#include <QList>
#include <QObject>
#include <QUrl>

class UrlRecorder : public QObject {
  Q_OBJECT
public:
  UrlRecorder();
  ~UrlRecorder() override;
  QList<QUrl> Opened;

public slots:
  void Open(const QUrl &AUrl);
};
