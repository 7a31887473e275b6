#pragma once
// The Toolkit's main menu: Create, Edit and Delete a Product, and Exit.

#include <QWidget>

class ToolkitMain : public QWidget {
  Q_OBJECT
  template <typename W> friend W &singleWindow();

public:
  static ToolkitMain &instance();

protected:
  explicit ToolkitMain(QWidget *parent = nullptr);
};
