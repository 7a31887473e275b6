// Toolkit: the splash window, then the main menu.
#include <QApplication>

#include "common/SplashWindow.h"
#include "toolkit/shell/ToolkitMain.h"

int main(int argc, char **argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Toolkit"));
  // Windows are hidden and shown all the time; the program ends by Exit or
  // by closing the main menu.
  QApplication::setQuitOnLastWindowClosed(false);

  SplashWindow splash(SplashWindow::Program::Toolkit);
  splash.setNextWindow(&ToolkitMain::instance());
  splash.show();
  return app.exec();
}
