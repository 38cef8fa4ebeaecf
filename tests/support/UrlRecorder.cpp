#include "support/UrlRecorder.h"

#include <QDesktopServices>

namespace {
const char *const KSchemes[] = {"http", "https", "file", "ftp", "mailto", "javascript", "data", "vornalk"};
}

UrlRecorder::UrlRecorder() {
  for (const char *scheme : KSchemes)
    QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "Open");
}

UrlRecorder::~UrlRecorder() {
  for (const char *scheme : KSchemes)
    QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
}

void UrlRecorder::Open(const QUrl &AUrl) { Opened.append(AUrl); }
