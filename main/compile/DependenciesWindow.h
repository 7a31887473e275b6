#pragma once
// The first step of a Build ("Dependency Check"): the ticked topics that
// need topics not ticked, each with those prerequisites below it. The person
// checks the prerequisites to add and presses Next; Cancel abandons the Build.
//
// One instance for the whole run (instance()), shown and hidden.

#include <QWidget>

class DependencyTree;
class ImageButton;
class QLabel;
class QTreeWidgetItem;

class DependenciesWindow : public QWidget {
  Q_OBJECT
  template <typename W> friend W &singleWindow();

public:
  // The one instance, made on first use.
  static DependenciesWindow &instance();

  // Entry point of the step, run right after the check filled the tree:
  // skips the step when nothing is missing or "Check For Dependencies" is
  // unticked, else leaves the window waiting.
  void InitDependenciesModule();

  // Next: ticks the checked prerequisites and goes on to the topic order.
  void AcceptDependencies();
  // Cancel: back to a freshly loaded main window.
  void CancelDependencies();

  // A person changed a node's check box.
  void TreeView1NodeCheck(QTreeWidgetItem *node);
  // Returns the buttons to their normal look.
  void BtnReset();

  QLabel *Label1;
  DependencyTree *TreeView1;
  ImageButton *NextBtn, *CancelBtn;

protected:
  explicit DependenciesWindow(QWidget *parent = nullptr);
  void closeEvent(QCloseEvent *event) override;
  void showEvent(QShowEvent *event) override;

private:
  void goToTopicOrder(bool skipped);
  bool loaded_ = false;
};
