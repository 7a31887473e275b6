/*
 * Lets the person add missing prerequisites to a Build, or passes the step by when there is
 * nothing to ask. InitDependenciesModule relies on the check having already filled the tree and
 * set DependenciesFound. While the window waits, TreeView1NodeCheck keeps each topic's box in step
 * with those of its prerequisites. Nothing reaches TopicData until Next, when AcceptDependencies
 * copies the checked prerequisites into it and opens the topic order; Cancel leaves the ticks
 * alone.
 */
#include "main/compile/DependenciesWindow.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>

#include "common/SingleWindow.h"
#include "common/CentreOnScreen.h"
#include "common/ImageButton.h"
#include "common/Twips.h"
#include "main/compile/DependenciesModule.h"
#include "main/compile/DependencyTree.h"
#include "main/compile/ReturnToMainWindow.h"
#include "main/compile/TopicOrderModule.h"
#include "main/compile/TopicOrderWindow.h"
#include "main/shell/MainWindow.h"
#include "main/shell/TopicData.h"

DependenciesWindow &DependenciesWindow::instance() { return singleWindow<DependenciesWindow>(); }

DependenciesWindow::DependenciesWindow(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("DependenciesWindow"));
  setWindowTitle(QStringLiteral("Dependency Check"));
  setFixedSize(twipsToPixels(QSize(5400, 5400)));

  Label1 = new QLabel(QStringLiteral("The following dependencies have been found:"), this);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setGeometry(twipsRect(120, 120, 5160, 255));

  TreeView1 = new DependencyTree(this);
  TreeView1->setObjectName(QStringLiteral("TreeView1"));
  TreeView1->setGeometry(twipsRect(120, 420, 5160, 4080));
  connect(TreeView1, &DependencyTree::nodeCheckedByUser, this, &DependenciesWindow::TreeView1NodeCheck);
  // Every prerequisite stays in view: a collapsed node opens again at once.
  connect(TreeView1, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem *node) { TreeView1->expandItem(node); });

  CancelBtn = new ImageButton(ImageButton::Variant::Plain, QStringLiteral("Cancel"), this);
  CancelBtn->setCaption(QStringLiteral("Cancel"));
  CancelBtn->setTwipsGeometry(2880, 4680, 1140, 480);
  NextBtn = new ImageButton(ImageButton::Variant::Plain, QStringLiteral("Next"), this);
  NextBtn->setCaption(QStringLiteral("Next"));
  NextBtn->setTwipsGeometry(4140, 4680, 1140, 480);
  connect(NextBtn, &ImageButton::activated, this, &DependenciesWindow::AcceptDependencies);
  connect(CancelBtn, &ImageButton::activated, this, &DependenciesWindow::CancelDependencies);
  resetOnMouseMove(this, [this] { BtnReset(); });
  resetOnMouseMove(Label1, [this] { BtnReset(); });
}

void DependenciesWindow::showEvent(QShowEvent *event) {
  // Centred on the first showing only; later showings don't move the window again.
  if (!loaded_) {
    loaded_ = true;
    CentreOnScreen(this);
  }
  QWidget::showEvent(event);
}

void DependenciesWindow::BtnReset() { resetButtons({NextBtn, CancelBtn}); }

void DependenciesWindow::InitDependenciesModule() {
  const MainWindow *main = MainWindow::instance();
  const bool checking = main && main->CheckDependsChk->isChecked();
  // The findings are ignored when the box is unticked, even if the check found some.
  if (!DependenciesModule::DependenciesFound || !checking)
    goToTopicOrder(true);
}

void DependenciesWindow::goToTopicOrder(bool skipped) {
  hide();
  TopicOrderWindow &next = TopicOrderWindow::instance();
  next.show();
  // CheckDependencies cleared this mark; it is set again only when the person never had to answer
  // this step.
  if (skipped)
    next.HideDepends = true;
  TopicOrderModule::InitTopicOrder();
  next.InitTopicOrderWindow();
}

void DependenciesWindow::TreeView1NodeCheck(QTreeWidgetItem *node) {
  if (!node)
    return;
  const bool checked = DependencyTree::isNodeChecked(node);
  if (DependencyTree::isTopicNode(node)) {
    // Checking or unchecking a topic carries over to its whole list. setNodeChecked raises no
    // signal, so these changes do not come back into this method.
    for (int i = 0; i < node->childCount(); ++i)
      TreeView1->setNodeChecked(node->child(i), checked);
    return;
  }
  if (!MainWindowViewModule::TopicData.names.contains(node->text(0)))
    return; // names no topic of the Product
  QTreeWidgetItem *topic = node->parent();
  // One checked prerequisite is enough to check its topic; the siblings keep their state.
  if (checked) {
    TreeView1->setNodeChecked(topic, true);
    return;
  }
  // The topic loses its check only with its last checked prerequisite: with B and C checked,
  // unchecking B changes nothing above, and unchecking C then clears the topic.
  for (int i = 0; i < topic->childCount(); ++i)
    if (DependencyTree::isNodeChecked(topic->child(i)))
      return;
  TreeView1->setNodeChecked(topic, false);
}

void DependenciesWindow::AcceptDependencies() {
  using MainWindowViewModule::TopicData;
  for (int t = 0; t < TreeView1->topLevelItemCount(); ++t) {
    const QTreeWidgetItem *topic = TreeView1->topLevelItem(t);
    for (int i = 0; i < topic->childCount(); ++i) {
      const QTreeWidgetItem *node = topic->child(i);
      if (!DependencyTree::isNodeChecked(node))
        continue;
      // Ticks are only added, never removed, so a prerequisite listed under two topics is included
      // when it is checked under either one. The topic nodes themselves are not read, since they
      // stand for topics ticked before the check.
      for (int k = 0; k < TopicData.size() && k < TopicData.ticked.size(); ++k)
        if (TopicData.names[k] == node->text(0))
          TopicData.ticked[k] = 1;
    }
  }
  goToTopicOrder(false);
}

void DependenciesWindow::CancelDependencies() { ReturnToMainWindow(this); }

void DependenciesWindow::closeEvent(QCloseEvent *event) {
  // Closing from the title bar abandons the Build, as Cancel does.
  event->ignore();
  // The window is hidden rather than destroyed, so a close request that comes while it is hidden
  // must not return to the main window a second time.
  if (isVisible())
    CancelDependencies();
}
