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
  return FMainWindow ? FMainWindow->frameGeometry().size() : QSize(0, 0);
}
