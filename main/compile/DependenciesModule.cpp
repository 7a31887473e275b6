/*
 * Works out which prerequisites the ticked topics lack and lists them in the dependency window's
 * tree. CheckDependencies empties the tree, gathers the ticked names and passes them to
 * CheckTopicDependencies, which joins the Product's two tables by row position and then by number.
 * The outcome is left in the tree and in DependenciesFound, which the window reads to decide
 * whether to wait or go straight on.
 */
#include "main/compile/DependenciesModule.h"

#include "main/compile/DependenciesWindow.h"
#include "main/compile/DependencyTree.h"
#include "main/compile/TopicOrderWindow.h"
#include "main/shell/MainWindow.h"
#include "main/shell/TopicData.h"
#include "settings/Settings.h"
#include "settings/SettingsTree.h"

namespace DependenciesModule {

bool DependenciesFound = false;

void CheckDependencies() {
  using MainWindowViewModule::TopicData;
  DependenciesWindow::instance().TreeView1->clearNodes();
  QStringList tickedNames;
  for (int k = 0; k < TopicData.size() && k < TopicData.ticked.size(); ++k)
    if (TopicData.ticked[k] == 1)
      tickedNames << TopicData.names[k];
  const MainWindow *main = MainWindow::instance();
  CheckTopicDependencies(tickedNames, main ? main->CurProduct : 0);
  TopicOrderWindow::instance().HideDepends = false;
}

void CheckTopicDependencies(const QStringList &tickedNames, int productIndex) {
  // Reset before the early returns, so a Product without a path or a matrix counts as having
  // nothing missing.
  DependenciesFound = false;
  const QString path = RegistryModule::Lists.productKeyPath(productIndex);
  if (path.isEmpty())
    return;
  const SettingsTable matrix = GetAllMachineSettings(tree::kApp, path + QLatin1Char('\\') + tree::kMatrix);
  const SettingsTable index = GetAllMachineSettings(tree::kApp, path + QLatin1Char('\\') + tree::kIndexTable);
  if (matrix.isEmpty())
    return;

  DependencyTree *tree = DependenciesWindow::instance().TreeView1;
  QStringList added; // topics given a node in this check
  for (const QString &topic : tickedNames) {
    // Row k of the matrix holds the prerequisites of the topic in row k of
    // the index table.
    for (int k = 0; k < matrix.size(); ++k) {
      if (k >= index.size() || index[k].first != topic || matrix[k].second.isEmpty())
        continue;
      // With "2 3" in the matrix row of ticked topic A, the index rows numbered 2 and 3 give B and
      // C; if B is ticked, only C goes below A.
      const QStringList numbers = matrix[k].second.split(QLatin1Char(' '));
      for (const QString &number : numbers) {
        if (number.isEmpty())
          continue; // two blanks in a row
        for (const auto &row : index) {
          if (row.second != number)
            continue;
          const QString &prerequisite = row.first;
          if (tickedNames.contains(prerequisite))
            continue;
          // The topic node waits for the first missing prerequisite, so a topic that lacks nothing
          // never appears, and it must exist before addPrerequisiteNode can hang a child on it.
          if (!added.contains(topic)) {
            added << topic;
            tree->addTopicNode(topic);
            DependenciesFound = true;
          }
          tree->addPrerequisiteNode(topic, prerequisite);
        }
      }
    }
  }
}

} // namespace DependenciesModule
