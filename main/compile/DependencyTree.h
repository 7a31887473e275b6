#pragma once
// The tree of the dependency check: a check box on every node, topic nodes at
// the root with their missing prerequisites below them.
//
// Each node has a key unique within the tree: a topic node its topic's name,
// a prerequisite node the pair of its topic's name and its own, so that no
// two different prerequisites can ever share a key (topic "AB" needing "C"
// and topic "A" needing "BC" are both kept).
//
// nodeCheckedByUser() is raised only for a person's own change of a check
// box; states set through setNodeChecked() raise nothing.

#include <QHash>
#include <QPair>
#include <QString>
#include <QTreeWidget>

class DependencyTree : public QTreeWidget {
  Q_OBJECT

public:
  explicit DependencyTree(QWidget *parent = nullptr);

  // Removes every node.
  void clearNodes();
  // Adds a topic node after all topic nodes, unchecked and expanded; null
  // when a topic node of that name is already in the tree.
  QTreeWidgetItem *addTopicNode(const QString &topic);
  // Adds a prerequisite node as the last child of the topic's node,
  // unchecked; null when there is no such topic node or the pair is already
  // in the tree.
  QTreeWidgetItem *addPrerequisiteNode(const QString &topic, const QString &prerequisite);

  QTreeWidgetItem *topicNode(const QString &topic) const { return topics_.value(topic); }
  QTreeWidgetItem *prerequisiteNode(const QString &topic, const QString &prerequisite) const {
    return prerequisites_.value({topic, prerequisite});
  }
  static bool isTopicNode(const QTreeWidgetItem *node) { return node && !node->parent(); }

  static bool isNodeChecked(const QTreeWidgetItem *node) { return node && node->checkState(0) == Qt::Checked; }
  // Sets a node's check box without raising nodeCheckedByUser().
  void setNodeChecked(QTreeWidgetItem *node, bool checked);

signals:
  // A person changed the node's check box; the new state is already set.
  void nodeCheckedByUser(QTreeWidgetItem *node);

private:
  void itemChangedHere(QTreeWidgetItem *item);

  QHash<QString, QTreeWidgetItem *> topics_;
  QHash<QPair<QString, QString>, QTreeWidgetItem *> prerequisites_;
  bool settingState_ = false;
};
