/*
 * Keeps a two-level tree of check boxes and tells a person's click apart from the program's own
 * changes. Two means work together: settingState_ silences itemChangedHere while the code alters
 * nodes, and each node stores its last known check state, against which later changes are
 * compared. The two hashes find nodes by key and refuse duplicates; the tree owns the nodes, so
 * the hashes must be emptied whenever it is.
 */
#include "main/compile/DependencyTree.h"

namespace {
// The state last seen, to tell a change of the check box from other changes.
constexpr int kKnownState = Qt::UserRole + 1;
} // namespace

DependencyTree::DependencyTree(QWidget *parent) : QTreeWidget(parent) {
  setHeaderHidden(true);
  setColumnCount(1);
  setRootIsDecorated(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  connect(this, &QTreeWidget::itemChanged, this, &DependencyTree::itemChangedHere);
}

void DependencyTree::clearNodes() {
  settingState_ = true;
  clear();
  settingState_ = false;
  topics_.clear();
  prerequisites_.clear();
}

QTreeWidgetItem *DependencyTree::addTopicNode(const QString &topic) {
  if (topics_.contains(topic))
    return nullptr;
  auto *node = new QTreeWidgetItem(QStringList{topic});
  node->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
  node->setCheckState(0, Qt::Unchecked);
  node->setData(0, kKnownState, int(Qt::Unchecked));
  settingState_ = true;
  addTopLevelItem(node);
  // Expanding works only once the node belongs to a tree, hence after addTopLevelItem.
  node->setExpanded(true);
  settingState_ = false;
  topics_.insert(topic, node);
  return node;
}

QTreeWidgetItem *DependencyTree::addPrerequisiteNode(const QString &topic, const QString &prerequisite) {
  QTreeWidgetItem *parentNode = topics_.value(topic);
  const QPair<QString, QString> key{topic, prerequisite};
  if (!parentNode || prerequisites_.contains(key))
    return nullptr;
  auto *node = new QTreeWidgetItem(QStringList{prerequisite});
  node->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
  node->setCheckState(0, Qt::Unchecked);
  node->setData(0, kKnownState, int(Qt::Unchecked));
  settingState_ = true;
  parentNode->addChild(node);
  settingState_ = false;
  prerequisites_.insert(key, node);
  return node;
}

void DependencyTree::setNodeChecked(QTreeWidgetItem *node, bool checked) {
  if (!node)
    return;
  const Qt::CheckState state = checked ? Qt::Checked : Qt::Unchecked;
  settingState_ = true;
  node->setCheckState(0, state);
  // Stored together with the box; if it lagged behind, the next unrelated change of the node would
  // pass for a click.
  node->setData(0, kKnownState, int(state));
  settingState_ = false;
}

void DependencyTree::itemChangedHere(QTreeWidgetItem *item) {
  if (settingState_ || !item)
    return;
  const int state = int(item->checkState(0));
  // itemChanged also fires for text and other data, which leave the check state equal to the
  // stored one.
  if (item->data(0, kKnownState).toInt() == state)
    return; // some other change of the node
  // Storing the state fires itemChanged again, so the guard stops a re-entry. It is lifted before
  // the signal, when the node is already consistent and receivers may call setNodeChecked.
  settingState_ = true;
  item->setData(0, kKnownState, state);
  settingState_ = false;
  emit nodeCheckedByUser(item);
}
