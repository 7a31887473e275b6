#pragma once
// The dependency check of a Build: for every ticked topic, the prerequisites
// that are not ticked, read from the Product's dependency tables
// (Dependencies\IndexTable: topic name -> number; Dependencies\Matrix, row
// by row alongside it: the numbers of that topic's prerequisites separated by
// blanks). The findings go into the tree of DependenciesWindow.

#include <QString>
#include <QStringList>

namespace DependenciesModule {

// True once the last check added a topic node to the tree.
extern bool DependenciesFound;

// Empties the tree and fills it for the ticked topics of TopicData and the
// loaded Product (MainWindow::CurProduct).
void CheckDependencies();

// Fills the tree for `tickedNames` and the Product at list position
// `productIndex`, and sets DependenciesFound.
void CheckTopicDependencies(const QStringList &tickedNames, int productIndex);

} // namespace DependenciesModule
