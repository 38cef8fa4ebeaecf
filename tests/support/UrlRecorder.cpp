/*
 * Registers one handler object for each scheme in KSchemes, so that QDesktopServices::openUrl
 * calls its Open slot, which appends the address to Opened; the destructor unregisters the same
 * schemes.
 */
#include "support/UrlRecorder.h"

#include <QDesktopServices>
#include <QObject>

// The object QDesktopServices calls (by slot name) for each address.
class UrlRecorderHandler : public QObject {
  Q_OBJECT
public:
  explicit UrlRecorderHandler(QList<QUrl> &AOpened) : FOpened(AOpened) {}
public slots:
  void Open(const QUrl &AUrl) { FOpened.append(AUrl); }

private:
  // Refers to the owning recorder's Opened list, so the handler must not outlive that recorder.
  QList<QUrl> &FOpened;
};

namespace {
const char *const KSchemes[] = {"http", "https", "file", "ftp", "mailto", "javascript", "data", "vornalk"};
}

UrlRecorder::UrlRecorder() : FHandler(std::make_unique<UrlRecorderHandler>(Opened)) {
  for (const char *scheme : KSchemes)
    QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), FHandler.get(), "Open");
}

UrlRecorder::~UrlRecorder() {
  for (const char *scheme : KSchemes)
    QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
}

#include "UrlRecorder.moc"
