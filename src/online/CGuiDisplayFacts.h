#pragma once
// The gui's answer to what the fraud-prevention headers ask of the display: Qt's screens and the
// main window's outer size. The program installs one with SetDisplayFacts at start-up.

#include "online/CDataModule_Main.h"

#include <QPointer>
#include <QWidget>

class TGuiDisplayFacts : public IDisplayFacts {
public:
  // The screens in Qt's order (the primary screen first): size in device pixels, the device pixel
  // ratio as the scaling ("%.2f") and the colour depth.
  QList<TMonitorFacts> Monitors() const override;
  // The outer (frame) size of the main window in device pixels, whatever its state; 0 by 0 before
  // there is one.
  QSize MainWindowSize() const override;

  void SetMainWindow(QWidget *AWindow) { FMainWindow = AWindow; }

private:
  QPointer<QWidget> FMainWindow;
};
