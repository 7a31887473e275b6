// Update: the update tool's window, shown at once.
#include <QApplication>

#include "update/UpdateToolMain.h"

int main(int argc, char **argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Update"));
  QApplication::setQuitOnLastWindowClosed(false);

  UpdateToolMain::instance().show();
  return app.exec();
}
