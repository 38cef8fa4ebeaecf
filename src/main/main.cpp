// Program start. The main window and its start-up sequence are not built yet: this opens an
// empty window with the program's caption.
#include "framework/CApplication.h"
#include "framework/CGuiUserInterface.h"

#include <QMainWindow>

int main(int argc, char *argv[]) {
  TApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Vornalk"));
  TGuiUserInterface ui;
  SetUserInterface(&ui);
  QMainWindow window;
  window.setObjectName(QStringLiteral("MainForm"));
  window.setWindowTitle(QStringLiteral("Vornalk"));
  window.resize(1024, 700);
  SetApplicationMainForm(&window);
  window.show();
  return app.exec();
}
