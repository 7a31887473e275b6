#include "toolkit/shell/ToolkitMain.h"

#include "common/SingleWindow.h"
#include "common/Twips.h"

ToolkitMain &ToolkitMain::instance() { return singleWindow<ToolkitMain>(); }

ToolkitMain::ToolkitMain(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("ToolkitMain"));
  setWindowTitle(QStringLiteral("Tovu 3.0 Administrative Toolkit"));
  setTwipsClientSize(this, 7320, 5355);
}
