#include "online/CGuiDisplayFacts.h"

#include <QGuiApplication>
#include <QScreen>

QList<TMonitorFacts> TGuiDisplayFacts::Monitors() const {
  QList<TMonitorFacts> monitors;
  for (const QScreen *screen : QGuiApplication::screens()) {
    const qreal ratio = screen->devicePixelRatio();
    TMonitorFacts m;
    m.Width = qRound(screen->geometry().width() * ratio);
    m.Height = qRound(screen->geometry().height() * ratio);
    m.Scaling = QString::number(double(ratio), 'f', 2);
    m.ColourDepth = screen->depth();
    monitors << m;
  }
  return monitors;
}

QSize TGuiDisplayFacts::MainWindowSize() const {
  if (!FMainWindow)
    return {0, 0};
  // In device pixels, like the screens: at a scaling of 2 a full-screen window is as large as its
  // screen, not half of it.
  const QSize size = FMainWindow->frameGeometry().size();
  const qreal ratio = FMainWindow->devicePixelRatioF();
  return {qRound(size.width() * ratio), qRound(size.height() * ratio)};
}
