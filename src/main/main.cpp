// Program start.
#include "framework/CGuiUserInterface.h"
#include "mainwindow/CMainForm.h"

#include <QApplication>

int main(int argc, char *argv[]) {
  QApplication app(argc, argv);
  TGuiUserInterface ui;
  SetUserInterface(&ui);
  TMainForm window;
  window.show();
  return app.exec();
}
