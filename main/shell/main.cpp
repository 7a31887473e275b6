// Tovu: the splash window, then the main window on the first Product.
#include <QApplication>

#include "common/SplashWindow.h"
#include "main/shell/MainWindow.h"

int main(int argc, char **argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Tovu"));
  QApplication::setQuitOnLastWindowClosed(false);

  MainWindow mainWindow;
  SplashWindow splash(SplashWindow::Program::Tovu);
  splash.setNext([&mainWindow] { mainWindow.Load(); });
  splash.show();
  return app.exec();
}
